/*
 * Keeps the texts of devices in one file and sees that a damaged file loses nothing to a save.
 * Loading notes whether the file was read whole and, if not, holds on to the texts that could be
 * read. Saving relies on that note, so the load comes first: it backs up the damaged file, lays
 * the shown texts over the held ones and replaces the file.
 */
#include "textfieldfile.h"

#include "log.h"
#include "storefile.h"

#include <QDir>
#include <QFileInfo>

QString TextFieldFile::pathFor(const QString &configPath, const QString &directory)
{
    const QFileInfo info(configPath);
    // The name is split at its first dot, so a name without one, "site", gives "site.TextFields."
    // with an empty suffix.
    return QStringLiteral("%1/%2.TextFields.%3")
        .arg(directory.isEmpty() ? info.absoluteDir().absolutePath() : directory,
             info.baseName(), info.completeSuffix());
}

QByteArray TextFieldFile::document(const DeviceTexts &texts)
{
    return TextFieldsDocument::document(texts, TextFieldsDocument::ForbiddenCharacters::Replaced,
                                        TextFieldsDocument::FinalLineBreak::Without);
}

bool TextFieldFile::write(const QString &path, const DeviceTexts &texts, QString *error)
{
    return StoreFile::replace(path, document(texts), error);
}

QMap<unsigned, TextFieldFile::Read> TextFieldFile::read(const QString &path,
                                                        TextFieldsDocument::Report *report)
{
    return TextFieldsDocument::read(path, report);
}

QMap<unsigned, TextFieldFile::Read> TextFieldFile::load(const QString &path)
{
    TextFieldsDocument::Report report;
    const QMap<unsigned, Read> entries = read(path, &report);
    backupDue = !report.whole;
    if (!report.whole) {
        Log::warning(QStringLiteral("Client::readTextFields(filename=%1) XML error at line %2, "
                                    "column %3: %4")
                         .arg(path)
                         .arg(report.line)
                         .arg(report.column)
                         .arg(report.error));
    }
    // A sound file is rewritten with the window's panels alone. A damaged
    // one loses nothing to a save: texts of devices without a panel are
    // carried over.
    carried.clear();
    if (!report.whole) {
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            carried.insert(entry.key(), entry.value().texts);
    }
    return entries;
}

bool TextFieldFile::save(const QString &path, const DeviceTexts &shown)
{
    QString error;
    // A file that is gone by now leaves nothing to back up, and must not block the save.
    bool ok = true;
    // What was not read whole is kept once, before anything replaces it.
    if (backupDue && !QFileInfo::exists(path))
        backupDue = false;
    if (backupDue) {
        // When the backup fails nothing is written, and backupDue stays set, so the next save
        // tries again.
        ok = StoreFile::keepBackup(path, &error);
        if (ok) {
            backupDue = false;
            Log::info(QStringLiteral("Client::writeTextFields(filename=%1) kept the file that was "
                                     "not read whole as %2")
                          .arg(path, StoreFile::backupName(path)));
        }
    }
    if (ok) {
        DeviceTexts texts = carried;
        // A shown device replaces its carried entry whole: with 1 and 2 carried and 2 and 3 shown,
        // 1 is written as carried, 2 and 3 as shown.
        for (auto entry = shown.cbegin(); entry != shown.cend(); ++entry)
            texts.insert(entry.key(), entry.value());
        ok = write(path, texts, &error);
        if (ok)
            carried = texts;
    }
    // True only when the outcome differs from the last save's: a first failure, or a success while
    // failing is set.
    if (ok != !failing) {
        if (ok)
            Log::info(QStringLiteral("Client::writeTextFields(filename=%1) written again").arg(path));
        else
            Log::warning(
                QStringLiteral("Client::writeTextFields(filename=%1, error=%2)").arg(path, error));
    }
    failing = !ok;
    return ok;
}
