#ifndef TARVO_LOGBACKLOG_H
#define TARVO_LOGBACKLOG_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>

class LogFileWriter;

// The log lines of a program while its log file is not open (before it
// opens, or when it cannot be opened): each is kept, up to capacityBytes,
// to be written first into the log once it opens, and those fit for a
// terminal (Log::forTerminal) go to standard error at once. Lines beyond
// the bound are counted, and the count is written in their place.
// Thread-safe.
class LogBacklog
{
public:
    static constexpr qsizetype capacityBytes = 256 * 1024;

    // The program's one backlog, used by its message handler.
    static LogBacklog &shared();

    // One diagnostic (category: its logging category, or null) as a log
    // line stamped with the time of day; nothing for a type without a level
    // word.
    void keep(QtMsgType type, const char *category, const QString &text);
    // The kept lines, and a line for those that did not fit, in order; the
    // backlog is empty afterwards.
    QByteArray take();
    // Writes what take() gives into the writer, which should be open, line
    // by line.
    void handTo(LogFileWriter &writer);
    bool isEmpty() const { return m_empty.load(std::memory_order_acquire); }

private:
    std::mutex m_mutex;
    QByteArray m_lines;
    qint64 m_droppedLines = 0;
    std::atomic<bool> m_empty{true};
};

#endif // TARVO_LOGBACKLOG_H
