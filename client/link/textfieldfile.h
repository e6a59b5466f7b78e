#ifndef TARVO_CLIENT_TEXTFIELDFILE_H
#define TARVO_CLIENT_TEXTFIELDFILE_H

#include <QByteArray>
#include <QMap>
#include <QString>

// The client's own file of the panels' free texts, for the "local" text
// persistence: per device id the texts of codec 1 and codec 2, UTF-8, with
// real line breaks. Widget-free: the window collects and applies the texts.
class TextFieldFile
{
public:
    struct Texts
    {
        QString codec1;
        QString codec2;
    };
    using DeviceTexts = QMap<unsigned, Texts>;

    // Beside the configuration, named after it: "site.main.xml" gives
    // "site.TextFields.main.xml".
    static QString pathFor(const QString &configPath);
    // Devices whose two texts are empty are left out, and empty texts too.
    static QByteArray document(const DeviceTexts &texts);
    // Atomically replaces the file; the old file stays when that fails.
    static bool write(const QString &path, const DeviceTexts &texts, QString *error = nullptr);
    // Ids below 1 and codec indexes other than 1 and 2 are skipped; a codec
    // element absent from the file gives no entry for it (see has1/has2).
    struct Read
    {
        Texts texts;
        bool has1 = false;
        bool has2 = false;
    };
    static QMap<unsigned, Read> read(const QString &path);
};

#endif // TARVO_CLIENT_TEXTFIELDFILE_H
