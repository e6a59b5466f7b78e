/*
 * Queues log bytes in memory and lets a thread of its own pass them in batches to the rotating
 * files. write() appends under the queue mutex and then returns, wakes the thread, waits for room
 * or flushes itself, depending on delivery and fill level. The thread, flush() and close() all
 * drain through drainLocked(). Where both mutexes are held, the file mutex is taken first; the
 * reverse order could deadlock.
 */
#include "logfilewriter.h"

#include "log.h"

#include <chrono>
#include <limits>
#include <pthread.h>

LogFileWriter::Delivery LogFileWriter::deliveryFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Deferred;
    case QtCriticalMsg:
    case QtFatalMsg:
        return Immediate;
    default:
        return Prompt;
    }
}

LogFileWriter::LogFileWriter(const QString &stem, Clock clock)
    : m_files(stem, std::move(clock))
{
}

LogFileWriter::~LogFileWriter()
{
    close();
}

bool LogFileWriter::open(const QString &directory)
{
    std::lock_guard<std::mutex> files(m_fileMutex);
    m_files.maxBytes = maxBytes.load();
    if (!m_files.open(directory))
        return false;
    {
        // Writes that raced with the last close() belong to no file.
        std::lock_guard<std::mutex> queue(m_queueMutex);
        m_pending.clear();
        m_pendingEnds.clear();
        // Cleared before the thread starts, since run() would otherwise leave its loop at once
        // after an earlier close().
        m_stopping = false;
    }
    // Set only after the queue was cleared, so a write that sees the open state is not thrown away
    // by that clearing.
    m_open.store(true, std::memory_order_release);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    return true;
}

void LogFileWriter::setMaxFiles(int count)
{
    std::lock_guard<std::mutex> files(m_fileMutex);
    m_files.setMaxFiles(count);
}

int LogFileWriter::maxFiles() const
{
    std::lock_guard<std::mutex> files(m_fileMutex);
    return m_files.maxFiles();
}

QString LogFileWriter::currentFileName() const
{
    std::lock_guard<std::mutex> files(m_fileMutex);
    return m_files.currentFileName();
}

QStringList LogFileWriter::files() const
{
    std::lock_guard<std::mutex> files(m_fileMutex);
    return m_files.files();
}

void LogFileWriter::write(const QByteArray &bytes, Delivery delivery)
{
    if (!isOpen())
        return;
    bool wake = false;
    bool full = false;
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        // Copied, never shared: the caller's array stays its own.
        m_pending.append(bytes.constData(), bytes.size());
        // The end offsets keep the write boundaries inside the joined bytes: writes of 10 and 5
        // bytes leave 10 and 15, and a rotation can fall between them.
        m_pendingEnds.push_back(m_pending.size());
        // One wake-up serves every prompt write until the thread takes the
        // queue; none is needed while it gathers, as it looks again then.
        if ((delivery == Prompt || m_pending.size() >= wakeBytes) && !m_promptDue) {
            m_promptDue = true;
            wake = !m_gathering;
        }
        full = m_pending.size() >= bufferBytes;
    }
    if (delivery == Immediate)
        flush();
    else if (full)
        waitForRoom();
    else if (wake)
        m_wake.notify_one();
}

void LogFileWriter::writeLine(const QByteArray &bytes, Delivery delivery)
{
    QByteArray line;
    line.reserve(bytes.size() + 1);
    line += bytes;
    line += '\n';
    write(line, delivery);
}

void LogFileWriter::waitForRoom()
{
    {
        std::unique_lock<std::mutex> queue(m_queueMutex);
        // The thread itself (a diagnostic of the files) and a writer being
        // closed have no one to wait for.
        if (!m_stopping && m_threadId != std::thread::id()
            && m_threadId != std::this_thread::get_id()) {
            // The flag must be set as well as the notification sent: the thread's wait checks it
            // and would otherwise sleep on until its interval ends.
            m_promptDue = true;
            m_wake.notify_one();
            m_roomMade.wait(queue, [this] {
                return m_stopping || m_pending.size() < bufferBytes;
            });
            return;
        }
    }
    // Reached only after the queue lock is released, because drainLocked() takes that same
    // non-recursive mutex.
    flush();
}

void LogFileWriter::flush()
{
    std::lock_guard<std::mutex> files(m_fileMutex);
    drainLocked();
}

void LogFileWriter::drainLocked()
{
    // The queue is taken under the file lock, so batches reach the file in
    // the order they were queued, whichever thread writes them.
    QByteArray &batch = m_spare;
    std::vector<qsizetype> &ends = m_spareEnds;
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        // The spare is empty here, so the swap leaves an empty queue with room to grow into. Only
        // the swap needs the queue lock; writers can append while the batch goes to disk.
        batch.swap(m_pending);
        ends.swap(m_pendingEnds);
        m_promptDue = false;
    }
    m_roomMade.notify_all();
    if (!ends.empty()) {
        m_files.maxBytes = maxBytes.load();
        m_files.writeBatch(batch, ends);
    }
    // A queue made long by one huge line does not keep that room.
    if (batch.capacity() > 2 * bufferBytes)
        batch = QByteArray();
    else
        batch.resize(0);
    // Both spares must end up empty, as the next swap makes them the live queue and its offsets
    // count from zero.
    ends.clear();
}

qsizetype LogFileWriter::queueRoom()
{
    std::lock_guard<std::mutex> queue(m_queueMutex);
    return m_pending.capacity();
}

void LogFileWriter::run()
{
    pthread_setname_np(pthread_self(), "tarvo-log");
    std::unique_lock<std::mutex> queue(m_queueMutex);
    m_threadId = std::this_thread::get_id();
    while (!m_stopping) {
        // A timeout is not told apart from a wake-up: either way the queue is drained if it holds
        // anything, which is how deferred writes get out.
        m_wake.wait_for(queue, std::chrono::milliseconds(flushIntervalMilliseconds),
                        [this] { return m_stopping || m_promptDue; });
        if (m_pendingEnds.empty())
            continue;
        // flush() locks the file mutex and then this one, so the queue lock cannot be kept across
        // it.
        queue.unlock();
        flush();
        queue.lock();
        m_gathering = true;
        // Only stopping ends this wait early. A prompt write arriving meanwhile sets m_promptDue,
        // and the next wait at the loop's top returns at once.
        m_wake.wait_for(queue, std::chrono::milliseconds(gatherMilliseconds),
                        [this] { return m_stopping; });
        m_gathering = false;
    }
    // With the id cleared, a caller that finds the queue full flushes it itself and does not wait
    // for a thread that has ended.
    m_threadId = std::thread::id();
}

void LogFileWriter::close()
{
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        // Set under the mutex so the thread cannot miss it between checking its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_roomMade.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Taken only after the join: the thread may still be in flush() and need this mutex to finish.
    std::lock_guard<std::mutex> files(m_fileMutex);
    drainLocked();
    m_open.store(false, std::memory_order_release);
    m_files.close();
}

int LogFileWriter::byteLimit(int kilobytes)
{
    // For example, 3000000 kilobytes are 3072000000 bytes, beyond a 32-bit int, and give
    // 2147483647.
    const qint64 bytes = qint64(kilobytes) * 1024;
    if (bytes < 1)
        return -1;
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void LogFileWriter::writeMessage(QtMsgType type, const char *category, const QString &text)
{
    if (!isOpen())
        return;
    const QByteArray line = Log::formatLine(type, category, Log::currentTime(), text.toUtf8());
    if (!line.isEmpty())
        write(line, deliveryFor(type));
}
