#ifndef TARVO_TEXTFIELDSDOCUMENT_H
#define TARVO_TEXTFIELDSDOCUMENT_H

#include <QByteArray>
#include <QMap>
#include <QString>

// The file of the devices' free texts that the server and the client both
// keep: root "settings" version "1", per device id the texts of codec 1
// and codec 2, UTF-8, with real line breaks. The two programs' files differ
// in two details their readers and stored files rely on, so both are
// chosen by the caller.
class TextFieldsDocument
{
public:
    struct Texts
    {
        QString codec1;
        QString codec2;
    };
    using DeviceTexts = QMap<unsigned, Texts>;

    // What becomes of a character XML 1.0 cannot hold (C0 controls other
    // than tab and line breaks).
    enum class ForbiddenCharacters {
        Replaced, // by "?"
        LeftOut,  // by the writer, which then reports an error
    };
    enum class FinalLineBreak { Without, With };

    // Devices whose two texts are empty are left out, and empty texts too.
    // leftOut, when given, tells whether a character was left out.
    static QByteArray document(const DeviceTexts &texts, ForbiddenCharacters forbidden,
                               FinalLineBreak finalLineBreak, bool *leftOut = nullptr);

    // Ids below 1 and codec indexes other than 1 and 2 are skipped; a codec
    // element absent from the file gives no entry for it (see has1/has2).
    // A missing or unreadable file reads as empty.
    struct Read
    {
        Texts texts;
        bool has1 = false;
        bool has2 = false;
    };
    // Where a file stopped being readable. A damaged part (an unescaped "&",
    // a byte that is not UTF-8) does not cost the texts behind it: those
    // are read again from a mended copy (the byte as Latin-1, the "&" as
    // "&amp;"), and whole stays false so that the caller keeps the file.
    struct Report
    {
        bool whole = true;
        qint64 line = 0;
        qint64 column = 0;
        QString error;
    };
    static QMap<unsigned, Read> read(const QString &path, Report *report = nullptr);
};

#endif // TARVO_TEXTFIELDSDOCUMENT_H
