#ifndef TARVO_LOGFILESET_H
#define TARVO_LOGFILESET_H

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFile;

// The rotating log files of one program in one directory. Each file is named
// after the moment it was opened ("yyMMddThhmmss-<stem>.log"); a new file is
// opened at every start and before a write that would take the current file
// beyond maxBytes, and the oldest files beyond maxFiles are deleted. No file
// ever grows beyond maxBytes: a write longer than a whole file is cut (a line
// keeps its line end), and while a rotation fails the writes that do not fit
// are lost. A failed rotation is tried again with a later write, at most once
// per rotationRetryMilliseconds. It writes at
// once and knows nothing of the content; LogFileWriter does the buffering
// and the message handler formats the lines. Not thread-safe.
class LogFileSet
{
public:
    using Clock = std::function<QDateTime()>;

    // The clock gives the local time used in file names; tests inject one.
    explicit LogFileSet(const QString &stem, Clock clock = Clock());
    ~LogFileSet();

    LogFileSet(const LogFileSet &) = delete;
    LogFileSet &operator=(const LogFileSet &) = delete;

    bool open(const QString &directory);
    void setMaxFiles(int count);
    int maxFiles() const { return m_maxFiles; }
    void write(const QByteArray &bytes);
    void writeLine(const QByteArray &bytes);
    // The writes whose bytes end at the given offsets of bytes (the last
    // offset ends them), in order, as that many write() calls would make
    // them (same rotation points), in as few system calls as the rotations
    // allow.
    void writeBatch(const QByteArray &bytes, const std::vector<qsizetype> &ends);
    void close();

    bool isOpen() const { return m_file != nullptr; }
    QString currentFileName() const;
    // The log files known to the writer, oldest first; the current file last.
    QStringList files() const { return m_files; }

    // Size limit of one file in bytes; below 1 means no limit.
    int maxBytes = -1;
    // Least time between two tries of a rotation that failed.
    int rotationRetryMilliseconds = 1000;

private:
    void scanDirectory(const QString &directory);
    std::unique_ptr<QFile> createFile(const QString &directory);
    void rotate();
    void removeOldFiles();
    void writeRaw(const char *data, qsizetype size);
    // A write that does not fit the current file.
    void writeBeyondLimit(const char *data, qsizetype size);

    int m_maxFiles = -1;
    std::unique_ptr<QFile> m_file;
    QString m_stem;
    QString m_directory;
    QStringList m_files;
    Clock m_clock;
    QElapsedTimer m_sinceFailedRotation; // valid while a rotation is overdue
};

#endif // TARVO_LOGFILESET_H
