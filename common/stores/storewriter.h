#ifndef TARVO_STOREWRITER_H
#define TARVO_STOREWRITER_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class StoreFile;

// Writes a store's file without holding up the event loop. A change only
// marks the file as due; at the end of the event-loop pass the owner takes
// a snapshot of its contents (cheap: implicitly shared copies), and a thread
// of the writer's own builds the document from it and does the disk work
// (temporary file, sync, rename). While that write is on its way, further
// changes wait and then share one snapshot: a burst of changes costs one
// write, and the file never goes back to an older state.
class StoreWriter : public QObject
{
    Q_OBJECT

public:
    // Builds a document from a snapshot; runs on the writer's thread (or in
    // the owner's, for a write that cannot wait).
    using Document = std::function<QByteArray()>;
    // Called in the owner's thread when a write is due: the snapshot of
    // what the file is to hold, as a function that builds the document.
    using Snapshot = std::function<Document()>;

    StoreWriter(StoreFile &file, Snapshot snapshot, QObject *parent = nullptr);
    // Writes what is still due before it goes: nothing changed is lost when
    // the store ends.
    ~StoreWriter() override;

    // The store changed: write fileName soon.
    void schedule(const QString &fileName);
    // A write that failed is tried again, at most once in this time.
    static constexpr int retryMs = 1000;
    // The least time from the start of one write to the start of the next,
    // so that a store changing all the time is written a few times a second
    // rather than without pause. 0 (the default): no spacing.
    void setMinimumSpacing(int milliseconds) { spacingMs = milliseconds; }
    // Waits for the write on its way and writes what is due now, in this
    // thread. True when every write succeeded.
    bool finish();
    // Waits for the write on its way and forgets what is due: for a caller
    // that is about to write the whole file itself. True when a write was
    // due, so that the caller can schedule it again if its own write fails.
    bool cancel();
    // Neither due nor on its way.
    bool isIdle() const { return !due && !running; }

signals:
    // After each write, in the owner's thread.
    void fileWritten(bool ok);

private:
    void startDue();
    void startTimer();
    void keepDue(const QString &fileName);
    // Takes over a write the thread has finished; false when none was.
    bool collect(bool *ok);
    void waitForThread();
    void work();

    StoreFile &file;
    Snapshot snapshot;
    QTimer passEnd;
    QElapsedTimer sinceLastStart;
    int spacingMs = 0;
    bool due = false;
    bool lastFailed = false;
    bool running = false; // handed to the thread, not yet collected
    QString dueFileName;

    // Shared with the thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool jobWaiting = false;
    bool jobDone = false;
    bool jobOk = false;
    bool stopping = false;
    QString jobFileName;
    Document jobDocument;
    QString jobError;
    std::thread thread;
};

#endif // TARVO_STOREWRITER_H
