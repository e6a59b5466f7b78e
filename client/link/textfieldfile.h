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

    // Beside the configuration, named after it: "site.main.xml" gives
    // "site.TextFields.main.xml".
    static QString pathFor(const QString &configPath);
    // Devices whose two texts are empty are left out, and empty texts too.
    static QByteArray document(const DeviceTexts &texts);
    // Atomically replaces the file; the old file stays when that fails.
    static bool write(const QString &path, const DeviceTexts &texts, QString *error = nullptr);
    // See TextFieldsDocument::read.
    static QMap<unsigned, Read> read(const QString &path);
};

#endif // TARVO_CLIENT_TEXTFIELDFILE_H
