#include "storewriter.h"

#include "storefile.h"

#include <utility>

StoreWriter::StoreWriter(StoreFile &storeFile, Snapshot takeSnapshot, QObject *parent)
    : QObject(parent)
    , file(storeFile)
    , snapshot(std::move(takeSnapshot))
{
    passEnd.setSingleShot(true);
    passEnd.setTimerType(Qt::PreciseTimer);
    QObject::connect(&passEnd, &QTimer::timeout, this, &StoreWriter::startDue);
}

StoreWriter::~StoreWriter()
{
    finish();
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
}

void StoreWriter::schedule(const QString &fileName)
{
    due = true;
    dueFileName = fileName;
    if (!running && !passEnd.isActive())
        startTimer();
}

void StoreWriter::startTimer()
{
    // After a failure the disk is given a second before the next try, so a
    // full disk costs one log line a second rather than one a pass.
    const int spacing = lastFailed ? qMax(spacingMs, retryMs) : spacingMs;
    qint64 wait = 0;
    if (spacing > 0 && sinceLastStart.isValid())
        wait = qMax<qint64>(0, spacing - sinceLastStart.elapsed());
    passEnd.start(int(wait));
}

void StoreWriter::keepDue(const QString &fileName)
{
    // A write that failed stays due: what it was to hold is still only in
    // memory. A newer change that is due already names the file to write.
    lastFailed = true;
    if (!due) {
        due = true;
        dueFileName = fileName;
    }
}

void StoreWriter::startDue()
{
    if (!due || running)
        return;
    due = false;
    sinceLastStart.start();
    if (!file.prepareWrite(dueFileName)) {
        keepDue(dueFileName);
        emit fileWritten(false);
        startTimer();
        return;
    }
    Document contents = snapshot();
    if (!thread.joinable())
        thread = std::thread([this] { work(); });
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobFileName = dueFileName;
        jobDocument = std::move(contents);
        jobWaiting = true;
    }
    running = true;
    changed.notify_all();
}

void StoreWriter::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return jobWaiting || stopping; });
        if (!jobWaiting)
            return;
        jobWaiting = false;
        const QString fileName = jobFileName;
        const Document contents = std::exchange(jobDocument, Document());
        lock.unlock();
        QString error;
        const bool ok = StoreFile::replace(fileName, contents(), &error);
        lock.lock();
        jobOk = ok;
        jobError = error;
        jobDone = true;
        changed.notify_all();
        // Posted before the owner can be destroyed: its destructor joins
        // this thread first, and a posted call dies with its receiver.
        QMetaObject::invokeMethod(
            this,
            [this] {
                bool ok = false;
                if (collect(&ok) && due)
                    startTimer();
            },
            Qt::QueuedConnection);
    }
}

bool StoreWriter::collect(bool *ok)
{
    QString fileName;
    QString error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!jobDone)
            return false;
        jobDone = false;
        *ok = jobOk;
        fileName = jobFileName;
        error = jobError;
    }
    running = false;
    if (*ok) {
        lastFailed = false;
    } else {
        file.logWriteError(fileName, error);
        keepDue(fileName);
    }
    emit fileWritten(*ok);
    return true;
}

void StoreWriter::waitForThread()
{
    if (!running)
        return;
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return jobDone; });
}

bool StoreWriter::finish()
{
    waitForThread();
    bool ok = true;
    (void)collect(&ok);
    passEnd.stop();
    if (!due)
        return ok;
    due = false;
    const bool written = file.write(dueFileName, snapshot()());
    lastFailed = !written;
    emit fileWritten(written);
    return ok && written;
}

bool StoreWriter::cancel()
{
    waitForThread();
    bool ok = true;
    (void)collect(&ok);
    passEnd.stop();
    return std::exchange(due, false);
}
