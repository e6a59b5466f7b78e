#include "storefile.h"

#include "log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

bool isForbidden(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D;
}

} // namespace

StoreFile::StoreFile(const char *ownerName)
    : owner(ownerName)
{
}

void StoreFile::logError(const char *operation, const QString &fileName,
                         const QString &text) const
{
    Log::error(QStringLiteral("%1::%2(filename=%3) %4")
                   .arg(QLatin1String(owner), QLatin1String(operation), fileName, text));
}

StoreFile::ReadStart StoreFile::beginRead(const QString &fileName, QFile &file,
                                          QXmlStreamReader &xml)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) {
        // A file that is gone now no longer needs its original kept.
        backupPending.clear();
        return NoFile;
    }
    // Whatever stops this read early, the file exists and was not read whole.
    backupPending = fileName;
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        logError("read", fileName,
                 QStringLiteral("failed to open file with error %1").arg(file.errorString()));
        return ReadFailed;
    }
    xml.setDevice(&file);
    if (!xml.readNextStartElement()) {
        if (xml.hasError())
            endRead(fileName, xml);
        return ReadFailed;
    }
    if (xml.name() != QLatin1String("settings"))
        return ReadFailed;
    if (xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        logError("read", fileName, QStringLiteral("wrong version number"));
        return ReadFailed;
    }
    return ReadReady;
}

bool StoreFile::endRead(const QString &fileName, const QXmlStreamReader &xml)
{
    if (xml.hasError()) {
        logError("read", fileName,
                 QStringLiteral("XML error at line %1, column %2: %3")
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber())
                     .arg(xml.errorString()));
        backupPending = fileName;
        return false;
    }
    backupPending.clear();
    return true;
}

bool StoreFile::read(const QString &fileName, bool *partial,
                     const std::function<void(QXmlStreamReader &)> &readElements)
{
    if (partial)
        *partial = false;
    QFile input;
    QXmlStreamReader xml;
    switch (beginRead(fileName, input, xml)) {
    case NoFile:
        return true;
    case ReadFailed:
        return false;
    case ReadReady:
        break;
    }
    readElements(xml);
    const bool whole = endRead(fileName, xml);
    if (partial)
        *partial = !whole;
    return true;
}

bool StoreFile::write(const QString &fileName, const QByteArray &document)
{
    if (!prepareWrite(fileName))
        return false;
    QString error;
    if (!replace(fileName, document, &error)) {
        logWriteError(fileName, error);
        return false;
    }
    return true;
}

bool StoreFile::prepareWrite(const QString &fileName)
{
    if (fileName.isEmpty()) {
        logWriteError(fileName, QStringLiteral("No file name specified"));
        return false;
    }
    if (!backupPending.isEmpty() && backupPending == fileName && QFileInfo::exists(fileName)) {
        const QString backup = fileName + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::copy(fileName, backup)) {
            logError("write", fileName,
                     QStringLiteral("failed to keep the unread file as %1").arg(backup));
            return false;
        }
        logError("write", fileName,
                 QStringLiteral("kept the file that was not read whole as %1").arg(backup));
    }
    backupPending.clear();
    return true;
}

bool StoreFile::replace(const QString &fileName, const QByteArray &document, QString *error)
{
    QSaveFile file(fileName);
    // Nothing replaces the old file unless every byte reached the new one.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void StoreFile::logWriteError(const QString &fileName, const QString &error) const
{
    logError("write", fileName, QStringLiteral("failed to write file with error %1").arg(error));
}

QByteArray StoreFile::document(const std::function<void(QXmlStreamWriter &)> &writeElements)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("settings"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    writeElements(xml);
    // Not writeEndDocument(), which would add a line break after the root.
    xml.writeEndElement();

    // Qt 6 writes a declaration without an encoding to a string; ours names
    // the encoding that the bytes below have.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    if (lineEnd >= 0)
        bytes += QStringView(text).mid(lineEnd).toLatin1();
    return bytes;
}

QString StoreFile::cleanText(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (isForbidden(c))
            c = QLatin1Char('?');
    }
    return result;
}

QString StoreFile::latin1Text(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (isForbidden(c) || c.unicode() > 0xFF)
            c = QLatin1Char('?');
    }
    return result;
}
