#ifndef TARVO_LOGFILEWRITER_H
#define TARVO_LOGFILEWRITER_H

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class QFile;

// The rotating log files of one program in one directory. Each file is named
// after the moment it was opened ("yyMMddThhmmss-<stem>.log"); a new file is
// opened at every start and after a write that takes the current file beyond
// maxBytes, and the oldest files beyond maxFiles are deleted. The writer
// knows nothing of the content: the message handler formats the lines.
class LogFileWriter
{
public:
    using Clock = std::function<QDateTime()>;

    // The clock gives the local time used in file names; tests inject one.
    explicit LogFileWriter(const QString &stem, Clock clock = Clock());
    ~LogFileWriter();

    LogFileWriter(const LogFileWriter &) = delete;
    LogFileWriter &operator=(const LogFileWriter &) = delete;

    bool open(const QString &directory);
    void setMaxFiles(int count);
    int maxFiles() const { return m_maxFiles; }
    void write(const QByteArray &bytes);
    void writeLine(const QByteArray &bytes);
    // One diagnostic as a log line stamped with the time of day; nothing
    // while no file is open or for a type without a level word.
    void writeMessage(QtMsgType type, const QString &text);
    void close();

    bool isOpen() const { return m_file != nullptr; }
    QString currentFileName() const;
    // The log files known to the writer, oldest first; the current file last.
    QStringList files() const { return m_files; }

    // Size limit of one file in bytes; below 1 means no limit.
    int maxBytes = -1;

    // The maxBytes for a limit configured in kilobytes: -1 (none) below 1,
    // computed in 64 bits and clamped to the largest 32-bit value.
    static int byteLimit(int kilobytes);

private:
    void scanDirectory(const QString &directory);
    bool openNewFile(const QString &directory);
    void removeOldFiles();

    int m_maxFiles = -1;
    std::unique_ptr<QFile> m_file;
    QString m_stem;
    QString m_directory;
    QStringList m_files;
    Clock m_clock;
};

#endif // TARVO_LOGFILEWRITER_H
