#ifndef TARVO_CLIENT_TEXTFIELDFILE_H
#define TARVO_CLIENT_TEXTFIELDFILE_H

#include "textfieldsdocument.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// The client's own file of the panels' free texts, for the "local" text
// persistence: a TextFieldsDocument beside the configuration, in which a
// character XML cannot hold becomes "?", without a final line break.
// Widget-free: the window collects and applies the texts.
class TextFieldFile
{
public:
    using Texts = TextFieldsDocument::Texts;
    using DeviceTexts = TextFieldsDocument::DeviceTexts;
    using Read = TextFieldsDocument::Read;

    // Named after the configuration: "site.main.xml" gives
    // "site.TextFields.main.xml", in directory, or beside the configuration
    // when directory is empty.
    static QString pathFor(const QString &configPath, const QString &directory = QString());
    // Devices whose two texts are empty are left out, and empty texts too.
    static QByteArray document(const DeviceTexts &texts);
    // Atomically replaces the file; the old file stays when that fails.
    static bool write(const QString &path, const DeviceTexts &texts, QString *error = nullptr);
    // See TextFieldsDocument::read.
    static QMap<unsigned, Read> read(const QString &path,
                                     TextFieldsDocument::Report *report = nullptr);

    // The window's read: an unreadable part is logged as a warning with its
    // line and column, and the file is then kept as "<path>.bak" before the
    // next save replaces it; the texts of every device of such a file are
    // kept, so that the saves carry over those the window has no panel for.
    QMap<unsigned, Read> load(const QString &path);
    // The window's write: the shown texts, by device, over the carried ones.
    // A failure is logged as a warning when the last save did not fail
    // (and a success after failures once too), not at every try.
    bool save(const QString &path, const DeviceTexts &shown);
    // The last save failed.
    bool isFailing() const { return failing; }

private:
    DeviceTexts carried;
    bool backupDue = false;
    bool failing = false;
};

#endif // TARVO_CLIENT_TEXTFIELDFILE_H
