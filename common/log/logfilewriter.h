#ifndef TARVO_LOGFILEWRITER_H
#define TARVO_LOGFILEWRITER_H

#include "logfileset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A program's log: the rotating files of LogFileSet, written by a thread of
// the writer's own so that the caller never waits on the disk. Writes are
// queued in order and reach the files within flushIntervalMilliseconds, at
// once for a prompt write, and before the call returns for an immediate one
// (and for everything queued before it). A caller that finds bufferBytes
// queued waits until the thread has taken the queue (never for the disk
// writes themselves, unless the thread is gone): memory stays bounded and
// nothing is dropped.
// Thread-safe; the files, names and bytes are those of LogFileSet.
class LogFileWriter
{
public:
    using Clock = LogFileSet::Clock;

    enum Delivery {
        Deferred,  // within flushIntervalMilliseconds
        Prompt,    // the writer's thread is woken at once (within gatherMilliseconds)
        Immediate, // on disk when write() returns
    };

    static constexpr int flushIntervalMilliseconds = 100;
    // After each write the thread lets a prompt write wait this long at
    // most, so that a stream of them costs one wake-up per interval, not
    // one per write.
    static constexpr int gatherMilliseconds = 1;
    // Queued bytes that wake the writer's thread before its time.
    static constexpr qsizetype wakeBytes = 64 * 1024;
    static constexpr qsizetype bufferBytes = 1024 * 1024;

    // Debug messages are deferred, warnings prompt, critical and fatal
    // messages immediate: the line that explains a crash is on disk first.
    static Delivery deliveryFor(QtMsgType type);

    // The clock gives the local time used in file names; tests inject one.
    // It is called on the writer's thread.
    explicit LogFileWriter(const QString &stem, Clock clock = Clock());
    // Writes what is queued, then closes.
    ~LogFileWriter();

    LogFileWriter(const LogFileWriter &) = delete;
    LogFileWriter &operator=(const LogFileWriter &) = delete;

    bool open(const QString &directory);
    void setMaxFiles(int count);
    int maxFiles() const;
    // Dropped while no file is open.
    void write(const QByteArray &bytes, Delivery delivery = Prompt);
    void writeLine(const QByteArray &bytes, Delivery delivery = Prompt);
    // One diagnostic as a log line stamped with the time of day, delivered
    // as its type asks; nothing while no file is open or for a type without
    // a level word.
    void writeMessage(QtMsgType type, const char *category, const QString &text);
    // Everything written so far is in the files when it returns.
    void flush();
    // Flushes, stops the thread and closes the file.
    void close();

    bool isOpen() const { return m_open.load(std::memory_order_acquire); }
    // The bytes the queue takes before it has to grow.
    qsizetype queueRoom();
    QString currentFileName() const;
    QStringList files() const;

    // Size limit of one file in bytes; below 1 means no limit. Applies from
    // the next write that reaches the file.
    std::atomic<int> maxBytes{-1};

    // The maxBytes for a limit configured in kilobytes: -1 (none) below 1,
    // computed in 64 bits and clamped to the largest 32-bit value.
    static int byteLimit(int kilobytes);

private:
    void run();
    // Writes the queue; the caller holds m_fileMutex.
    void drainLocked();
    // A full queue: the thread is woken and the caller waits until it has
    // taken the queue, or writes it itself where no thread can.
    void waitForRoom();

    // The files, used under m_fileMutex by whichever thread writes.
    mutable std::mutex m_fileMutex;
    LogFileSet m_files;
    // The queue before last, emptied, under m_fileMutex: it becomes the
    // queue at the next drain with the room it had, so a busy log neither
    // grows its queue from nothing nor hands it back to the system for
    // every batch (which costs the writers page faults each time).
    QByteArray m_spare;
    std::vector<qsizetype> m_spareEnds;
    std::atomic<bool> m_open{false};

    // The queue, shared with the thread.
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::condition_variable m_roomMade; // the thread took the queue
    QByteArray m_pending;
    std::vector<qsizetype> m_pendingEnds;
    bool m_promptDue = false;
    bool m_gathering = false; // the thread sleeps its gather interval: no wake-up needed
    bool m_stopping = false;
    std::thread::id m_threadId; // while the thread runs
    std::thread m_thread;
};

#endif // TARVO_LOGFILEWRITER_H
