#include "storefile.h"

#include "log.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The step of a replacement that failed and why, for the log.
QString failure(const char *step, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step), qt_error_string(error));
}

// Every byte, or false with errno set: a short write is continued, so a
// full disk shows as an error (ENOSPC, EFBIG), never as a silent stop.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 20)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// A new file beside target, created exclusively with the permissions the
// replaced file has (or the usual ones, less the umask, for a new file).
int createTemporary(const QByteArray &target, const struct stat *old, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (old && ::fchmod(fd, old->st_mode & 07777) != 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(name.constData());
                errno = error;
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Makes the rename itself durable; a failure here no longer changes which
// file the name holds, so it is not reported.
void syncDirectory(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray directory = slash < 0    ? QByteArray(".")
                                 : slash == 0 ? QByteArray("/")
                                              : target.left(slash);
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// The file a name stands for: a link is followed, also one whose file does
// not exist yet (a fresh install whose store links point at files still to
// be written), so that the link stays and the file it names is what changes.
// A loop of links ends after a few steps at a name that then fails to open.
QString followLinks(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int step = 0; step < 16 && info.isSymLink(); ++step)
        info = QFileInfo(info.symLinkTarget());
    return info.filePath();
}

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
        QString error;
        if (!keepBackup(fileName, &error)) {
            logError("write", fileName,
                     QStringLiteral("failed to keep the unread file as %1 (%2)")
                         .arg(backupName(fileName), error));
            return false;
        }
        logError("write", fileName,
                 QStringLiteral("kept the file that was not read whole as %1")
                     .arg(backupName(fileName)));
    }
    backupPending.clear();
    return true;
}

bool StoreFile::replace(const QString &fileName, const QByteArray &document, QString *error)
{
    // Every step is checked, and the new file takes the old one's name only
    // once it is whole on disk: a full disk, a failed sync or close leaves
    // the old file byte for byte as it was.
    const QByteArray target = QFile::encodeName(followLinks(fileName));
    const auto fail = [error](const char *step, int code) {
        if (error)
            *error = failure(step, code);
        return false;
    };

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail("open", EISDIR);
    // A file made read-only stays as it is.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail("open", errno);
    QByteArray temporary;
    const int fd = createTemporary(target, exists ? &old : nullptr, temporary);
    if (fd < 0)
        return fail("create", errno);

    const char *step = nullptr;
    int code = 0;
    if (!writeAll(fd, document.constData(), document.size()))
        step = "write";
    else if (::fsync(fd) != 0)
        step = "sync";
    if (step)
        code = errno;
    // close() may report a write that failed late (network file systems,
    // quotas): it counts too.
    if (::close(fd) != 0 && !step) {
        step = "close";
        code = errno;
    }
    if (!step && ::rename(temporary.constData(), target.constData()) != 0) {
        step = "rename";
        code = errno;
    }
    if (step) {
        ::unlink(temporary.constData());
        return fail(step, code);
    }
    syncDirectory(target);
    return true;
}

QString StoreFile::backupName(const QString &fileName)
{
    // Beside the file itself, not beside a link to it, whose directory may
    // be read-only.
    return followLinks(fileName) + QStringLiteral(".bak");
}

bool StoreFile::keepBackup(const QString &fileName, QString *error)
{
    QFile original(fileName);
    if (!original.open(QIODevice::ReadOnly)) {
        if (error)
            *error = original.errorString();
        return false;
    }
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError) {
        if (error)
            *error = original.errorString();
        return false;
    }
    // The copy is checked like any other file: a half backup is no backup.
    return replace(backupName(fileName), bytes, error);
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
