#include "logfilewriter.h"

#include "log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <limits>

namespace {

// Two files opened within one second get a counter behind the time stamp
// ("240305T140709.001-TarvoManSvr.log"); "." sorts after "-", so names keep
// sorting in creation order.
constexpr int maxSameSecondFiles = 999;

} // namespace

LogFileWriter::LogFileWriter(const QString &stem, Clock clock)
    : m_stem(stem)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

LogFileWriter::~LogFileWriter()
{
    close();
}

QString LogFileWriter::currentFileName() const
{
    return m_file ? m_file->fileName() : QString();
}

bool LogFileWriter::open(const QString &directory)
{
    if (m_file)
        return false;
    if (!QDir().mkpath(directory))
        return false;
    m_directory = directory;
    scanDirectory(directory);
    return openNewFile(directory);
}

void LogFileWriter::scanDirectory(const QString &directory)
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

bool LogFileWriter::openNewFile(const QString &directory)
{
    if (m_file)
        return false;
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
            m_file = std::move(file);
            m_files.append(name);
            removeOldFiles();
            return true;
        }
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return false; // not a name clash: the directory refuses the file
    }
    return false;
}

void LogFileWriter::removeOldFiles()
{
    // The current file is always the last name in the list, so the file being
    // written is never taken, even when the clock was set back and older
    // names sort behind it.
    while (m_maxFiles >= 1 && m_files.size() > m_maxFiles)
        QFile::remove(m_files.takeFirst());
}

void LogFileWriter::setMaxFiles(int count)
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

void LogFileWriter::write(const QByteArray &bytes)
{
    if (!m_file)
        return;
    m_file->write(bytes);
    // Every file starts empty, so the write position is its size; size()
    // would ask the file system once per log line.
    if (maxBytes >= 1 && m_file->pos() > maxBytes) {
        m_file.reset();
        openNewFile(m_directory);
    }
}

void LogFileWriter::writeLine(const QByteArray &bytes)
{
    QByteArray line;
    line.reserve(bytes.size() + 1);
    line += bytes;
    line += '\n';
    write(line);
}

void LogFileWriter::close()
{
    m_files.clear();
    m_file.reset();
}

int LogFileWriter::byteLimit(int kilobytes)
{
    const qint64 bytes = qint64(kilobytes) * 1024;
    if (bytes < 1)
        return -1;
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void LogFileWriter::writeMessage(QtMsgType type, const QString &text)
{
    if (!isOpen())
        return;
    const QByteArray line = Log::formatLine(type, QTime::currentTime(), text.toUtf8());
    if (!line.isEmpty())
        write(line);
}
