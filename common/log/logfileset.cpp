#include "logfileset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Two files opened within one second get a counter behind the time stamp
// ("240305T140709.001-TarvoManSvr.log"); "." sorts after "-", so names keep
// sorting in creation order.
constexpr int maxSameSecondFiles = 999;

} // namespace

LogFileSet::LogFileSet(const QString &stem, Clock clock)
    : m_stem(stem)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

LogFileSet::~LogFileSet()
{
    close();
}

QString LogFileSet::currentFileName() const
{
    return m_file ? m_file->fileName() : QString();
}

bool LogFileSet::open(const QString &directory)
{
    if (m_file)
        return false;
    if (!QDir().mkpath(directory))
        return false;
    m_directory = directory;
    scanDirectory(directory);
    m_file = createFile(directory);
    m_sinceFailedRotation.invalidate();
    return m_file != nullptr;
}

void LogFileSet::scanDirectory(const QString &directory)
{
    m_files.clear();
    const QString tail = QLatin1Char('-') + m_stem + QLatin1String(".log");
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Links are never ours to count or delete, whatever their name.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (entry.fileName().endsWith(tail, Qt::CaseSensitive))
            m_files.append(entry.absoluteFilePath());
    }
    m_files.sort(Qt::CaseSensitive);
}

std::unique_ptr<QFile> LogFileSet::createFile(const QString &directory)
{
    const QString stamp = m_clock().toString(QStringLiteral("yyMMdd'T'hhmmss"));
    const QString tail = QLatin1Char('-') + m_stem + QLatin1String(".log");
    const QString base = QDir(directory).absolutePath() + QLatin1Char('/') + stamp;

    for (int counter = 0; counter <= maxSameSecondFiles; ++counter) {
        const QString name = counter == 0
            ? base + tail
            : base + QLatin1Char('.') + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')) + tail;
        if (m_files.contains(name))
            continue;
        auto file = std::make_unique<QFile>(name);
        // NewOnly never truncates an existing file and never follows a link.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text
                       | QIODevice::Unbuffered)) {
            m_files.append(name);
            removeOldFiles();
            return file;
        }
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return nullptr; // not a name clash: the directory refuses the file
    }
    return nullptr;
}

void LogFileSet::rotate()
{
    if (m_sinceFailedRotation.isValid()
        && m_sinceFailedRotation.elapsed() < rotationRetryMilliseconds) {
        return;
    }
    // The new file is opened before the current one is let go: a directory
    // gone or a full disk must not end logging until the next start.
    std::unique_ptr<QFile> next = createFile(m_directory);
    if (!next) {
        m_sinceFailedRotation.start();
        return;
    }
    m_sinceFailedRotation.invalidate();
    m_file = std::move(next);
}

void LogFileSet::removeOldFiles()
{
    // The current file is always the last name in the list, so the file being
    // written is never taken, even when the clock was set back and older
    // names sort behind it.
    while (m_maxFiles >= 1 && m_files.size() > m_maxFiles)
        QFile::remove(m_files.takeFirst());
}

void LogFileSet::setMaxFiles(int count)
{
    if (count == m_maxFiles)
        return;
    if (count <= 0) {
        m_maxFiles = -1;
        return;
    }
    m_maxFiles = count;
    if (m_file)
        removeOldFiles();
}

void LogFileSet::write(const QByteArray &bytes)
{
    writeBatch(bytes, {bytes.size()});
}

void LogFileSet::writeBatch(const QByteArray &bytes, const std::vector<qsizetype> &ends)
{
    // Writes that fit the current file are gathered into one system call;
    // one that does not fit ends the gathering and goes alone.
    const char *data = bytes.constData();
    qsizetype gathered = 0; // first byte not yet written
    qsizetype start = 0;
    qint64 filled = m_file ? m_file->pos() : 0;
    for (const qsizetype end : ends) {
        if (!m_file)
            return;
        const qsizetype size = end - start;
        if (maxBytes < 1 || filled + size <= maxBytes) {
            filled += size;
        } else {
            writeRaw(data + gathered, start - gathered);
            writeBeyondLimit(data + start, size);
            gathered = end;
            filled = m_file ? m_file->pos() : 0;
        }
        start = end;
    }
    writeRaw(data + gathered, start - gathered);
}

void LogFileSet::writeRaw(const char *data, qsizetype size)
{
    if (m_file && size > 0)
        m_file->write(data, size);
}

void LogFileSet::writeBeyondLimit(const char *data, qsizetype size)
{
    // Every file starts empty, so the write position is its size; size()
    // would ask the file system once per log line.
    if (m_file->pos() > 0)
        rotate();
    // A rotation that failed (or waits for its next try) leaves a full
    // file: the write is lost rather than taking the file beyond its limit.
    if (m_file->pos() > 0)
        return;
    if (size <= maxBytes) {
        writeRaw(data, size);
        return;
    }
    // Longer than a whole file: its start, still ending its line, and cut
    // where no UTF-8 sequence is split.
    const bool endsLine = data[size - 1] == '\n';
    qsizetype keep = endsLine ? maxBytes - 1 : maxBytes;
    while (keep > 0 && (uchar(data[keep]) & 0xC0) == 0x80)
        --keep;
    writeRaw(data, keep);
    if (endsLine)
        writeRaw("\n", 1);
}

void LogFileSet::writeLine(const QByteArray &bytes)
{
    QByteArray line;
    line.reserve(bytes.size() + 1);
    line += bytes;
    line += '\n';
    write(line);
}

void LogFileSet::close()
{
    m_files.clear();
    m_file.reset();
}
