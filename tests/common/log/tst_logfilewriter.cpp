/*
 * Exercises LogFileWriter, which queues lines from several threads and writes them to rotating
 * files, mostly on a thread of its own. The delivery chosen for a line decides whether write() may
 * return before the line is on disk. The tests build lines with a thread and a sequence number,
 * keep a copy of what they sent and compare it with the joined files. Queued lines are certain to
 * be on disk only after an Immediate line, flush() or close(), so each test reaches one of these
 * or polls before it reads.
 */
#include "logfilewriter.h"

#include <QtTest>

#include <limits>
#include <thread>

namespace {

const QString stem = QStringLiteral("Stem");

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// All the writer's files of a directory, oldest first, one after the other.
QByteArray allContent(const QString &directory)
{
    QByteArray all;
    // Name order stands in for age here: joining the files gives back the sent bytes only if a
    // later file has a name that sorts later.
    const QStringList names = QDir(directory).entryList(
        {QStringLiteral("*-Stem.log")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        all += contentOf(QDir(directory).filePath(name));
    return all;
}

// The fields are separated by single spaces, so after a split word 1 is the thread and word 3 the
// number. The filler makes queues and files fill up with fewer lines. A line grows with the digits
// of its number, so number 0 gives the shortest.
QByteArray numberedLine(int thread, int number)
{
    return "thread " + QByteArray::number(thread) + " line " + QByteArray::number(number)
        + " ................................................................\n";
}

} // namespace

class TestLogFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void deliveryForMessageTypes();
    void everyLineInOrderAfterClose_data();
    void everyLineInOrderAfterClose();
    void promptAndDeferredLinesArriveUnasked_data();
    void promptAndDeferredLinesArriveUnasked();
    void immediateLineIsOnDiskAtReturn();
    void linesFromSeveralThreadsKeepTheirOrder();
    void droppedWhileClosed();
    void fullQueueIsWrittenByTheThread();
    void drainedQueueKeepsItsRoom();
    void byteLimit_data();
    void byteLimit();
};

// The mapping weighs speed against loss. A fatal message normally ends the process once it is
// handled, so its line cannot be left waiting in a queue.
void TestLogFileWriter::deliveryForMessageTypes()
{
    QCOMPARE(LogFileWriter::deliveryFor(QtDebugMsg), LogFileWriter::Deferred);
    QCOMPARE(LogFileWriter::deliveryFor(QtInfoMsg), LogFileWriter::Prompt);
    QCOMPARE(LogFileWriter::deliveryFor(QtWarningMsg), LogFileWriter::Prompt);
    QCOMPARE(LogFileWriter::deliveryFor(QtCriticalMsg), LogFileWriter::Immediate);
    QCOMPARE(LogFileWriter::deliveryFor(QtFatalMsg), LogFileWriter::Immediate);
}

void TestLogFileWriter::everyLineInOrderAfterClose_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("maxBytes");
    QTest::newRow("a few lines") << 10 << -1;
    // About three times the queue's limit, so the caller writes some itself.
    QTest::newRow("burst beyond the buffer")
        << int(3 * LogFileWriter::bufferBytes / numberedLine(0, 0).size()) << -1;
    QTest::newRow("burst beyond the buffer, rotating")
        << int(3 * LogFileWriter::bufferBytes / numberedLine(0, 0).size()) << 256 * 1024;
}

// The comparison covers loss, duplication and order at once, since the files joined together must
// equal the sent bytes exactly.
void TestLogFileWriter::everyLineInOrderAfterClose()
{
    QFETCH(int, lines);
    QFETCH(int, maxBytes);

    QTemporaryDir dir;
    QByteArray expected;
    {
        LogFileWriter writer(stem);
        writer.maxBytes = maxBytes;
        QVERIFY(writer.open(dir.path()));
        for (int i = 0; i < lines; ++i) {
            const QByteArray line = numberedLine(0, i);
            expected += line;
            writer.write(line, LogFileWriter::Deferred);
        }
    } // the normal stop: destruction writes what is queued
    QCOMPARE(allContent(dir.path()), expected);
    if (maxBytes < 1)
        return;
    // Rotation as with single writes: each file is filled up to the line
    // that would take it beyond the limit.
    const QStringList names =
        QDir(dir.path()).entryList({QStringLiteral("*-Stem.log")}, QDir::Files, QDir::Name);
    QVERIFY(names.size() > 1);
    const qsizetype lineSize = numberedLine(0, lines - 1).size(); // the longest
    // The last file is left out because it may be filled to any level.
    for (int i = 0; i < names.size() - 1; ++i) {
        const qint64 size = QFileInfo(QDir(dir.path()).filePath(names.at(i))).size();
        QVERIFY(size <= maxBytes);
        // The line that opened the next file was at most lineSize long. If even the longest line
        // still fitted here, the rotation came too early.
        QVERIFY(size + lineSize > maxBytes);
    }
}

void TestLogFileWriter::promptAndDeferredLinesArriveUnasked_data()
{
    QTest::addColumn<int>("delivery");
    QTest::newRow("deferred") << int(LogFileWriter::Deferred);
    QTest::newRow("prompt") << int(LogFileWriter::Prompt);
}

// Delivery travels through the data table as a plain int and is cast back for the calls.
void TestLogFileWriter::promptAndDeferredLinesArriveUnasked()
{
    QFETCH(int, delivery);
    QTemporaryDir dir;
    LogFileWriter writer(stem);
    QVERIFY(writer.open(dir.path()));
    writer.writeLine("first", LogFileWriter::Delivery(delivery));
    writer.writeLine("second", LogFileWriter::Delivery(delivery));
    // No flush, no close: the writer's own thread writes them.
    QTRY_COMPARE(contentOf(writer.currentFileName()), QByteArray("first\nsecond\n"));
}

void TestLogFileWriter::immediateLineIsOnDiskAtReturn()
{
    QTemporaryDir dir;
    LogFileWriter writer(stem);
    QVERIFY(writer.open(dir.path()));
    QByteArray expected;
    for (int i = 0; i < 1000; ++i) {
        expected += numberedLine(0, i);
        // Deferred lines are the ones most likely to be still queued when the critical line
        // arrives, so they show whether it overtakes them.
        writer.write(numberedLine(0, i), LogFileWriter::Deferred);
    }
    writer.writeLine("critical", LogFileWriter::Immediate);
    // Everything queued before it is there too, in order.
    QCOMPARE(contentOf(writer.currentFileName()), expected + "critical\n");
}

// Only the order within one thread is promised; lines of different threads may mix freely. Line
// counts and sequence numbers together show that nothing is lost, doubled or torn, also across
// rotations.
void TestLogFileWriter::linesFromSeveralThreadsKeepTheirOrder()
{
    constexpr int threads = 4;
    constexpr int perThread = 5000;
    QTemporaryDir dir;
    LogFileWriter writer(stem);
    writer.maxBytes = 200 * 1024;
    QVERIFY(writer.open(dir.path()));
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The loop variable is copied into the thread because it changes while the thread runs;
        // the writer is shared by reference.
        writers.emplace_back([&writer, t] {
            for (int i = 0; i < perThread; ++i) {
                // Cycles through the enum values 0, 1 and 2, so that quick and slow deliveries
                // alternate within a thread and could overtake one another.
                const auto delivery = LogFileWriter::Delivery(i % 3);
                writer.write(numberedLine(t, i), delivery);
            }
        });
    }
    // Reading the writer's state while it writes.
    for (int i = 0; i < 100; ++i) {
        QVERIFY(!writer.currentFileName().isEmpty());
        QVERIFY(!writer.files().isEmpty());
    }
    for (std::thread &thread : writers)
        thread.join();
    // Joining ends the callers, not the writer's thread: their last lines may still be queued.
    writer.flush();

    const QList<QByteArray> lines = allContent(dir.path()).split('\n');
    QCOMPARE(lines.size(), threads * perThread + 1); // the last split is empty
    int next[threads] = {};
    for (int i = 0; i < lines.size() - 1; ++i) {
        const QList<QByteArray> words = lines.at(i).split(' ');
        QVERIFY(words.size() > 3);
        const int thread = words.at(1).toInt();
        // next[thread] is the number expected from that thread. A gap, a repeat or a swap makes
        // the comparison fail at the first wrong line.
        QCOMPARE(words.at(3).toInt(), next[thread]);
        ++next[thread];
    }
}

// A caller that fills the queue while the disk is slow waits for the
// writer's thread to take it and never writes the files itself. The clock
// names each new file on the thread that writes; the thread's first one
// holds it until the caller has queued past the bound (or a second passed).
void TestLogFileWriter::fullQueueIsWrittenByTheThread()
{
    QTemporaryDir dir;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> recording{false};
    std::atomic<bool> callerNamedAFile{false};
    std::atomic<bool> released{false};
    // The clock refers to the local flags, which are declared before the writer and so still exist
    // while it is destroyed.
    LogFileWriter writer(stem, [&] {
        if (recording && std::this_thread::get_id() == caller)
            callerNamedAFile = true;
        // The hold ends after one second even if released stays false. Without that bound the two
        // threads could wait for each other: the caller for room in the queue, this one for the
        // caller to move on.
        if (recording && std::this_thread::get_id() != caller) {
            QElapsedTimer held;
            held.start();
            while (!released && held.elapsed() < 1000)
                std::this_thread::yield();
        }
        return QDateTime::currentDateTime();
    });
    // A small limit forces many rotations. Without them the clock would not be asked after
    // opening, and nothing would show which thread writes.
    writer.maxBytes = 64 * 1024;
    QVERIFY(writer.open(dir.path()));
    // Set only after open(), so a file named by the caller while opening does not count.
    recording = true;
    QByteArray expected;
    const int lines = int(3 * LogFileWriter::bufferBytes / numberedLine(0, 0).size());
    for (int i = 0; i < lines; ++i) {
        expected += numberedLine(0, i);
        writer.write(numberedLine(0, i), LogFileWriter::Deferred);
        // The shortest line length is used, so the real amount sent is at least this product.
        if (i * numberedLine(0, 0).size() > 2 * LogFileWriter::bufferBytes)
            released = true;
    }
    released = true;
    QVERIFY(!callerNamedAFile);
    // Recording ends before close(), so files named while closing are not held against the caller.
    recording = false;
    writer.close();
    QCOMPARE(allContent(dir.path()), expected);
}

void TestLogFileWriter::drainedQueueKeepsItsRoom()
{
    // Lines written and drained over and over: the queue keeps the room of
    // an earlier batch instead of growing from nothing each time; the room
    // one huge line took is given back.
    QTemporaryDir dir;
    LogFileWriter writer(stem);
    QVERIFY(writer.open(dir.path()));
    const QByteArray line = QByteArray(1023, 'x') + '\n';
    // Each round fills and empties the queue once, so the room seen afterwards is what a drained
    // queue has kept.
    for (int round = 0; round < 3; ++round) {
        writer.write(line, LogFileWriter::Deferred);
        writer.flush();
    }
    QVERIFY2(writer.queueRoom() >= line.size(), qPrintable(QString::number(writer.queueRoom())));

    // This line alone is three times bufferBytes, so a queue that kept all its room would stay
    // above the bound of twice bufferBytes checked below.
    writer.write(QByteArray(3 * LogFileWriter::bufferBytes, 'y') + '\n', LogFileWriter::Deferred);
    for (int round = 0; round < 3; ++round) {
        writer.flush();
        QVERIFY2(writer.queueRoom() <= 2 * LogFileWriter::bufferBytes,
                 qPrintable(QString::number(writer.queueRoom())));
        writer.write(line, LogFileWriter::Deferred);
    }
    writer.close();
    // Three short lines before the huge one and three after it make six. The sum matches only if
    // the huge line is not cut, which relies on the limit as it stands when maxBytes is not set.
    QCOMPARE(allContent(dir.path()).size(),
             4 * line.size() + 3 * LogFileWriter::bufferBytes + 1 + 2 * line.size());
}

void TestLogFileWriter::droppedWhileClosed()
{
    QTemporaryDir dir;
    LogFileWriter writer(stem);
    // Even Immediate does not keep a line for a later open(): the file compared below starts with
    // "kept".
    writer.writeLine("before open", LogFileWriter::Immediate);
    QVERIFY(!writer.isOpen());
    QVERIFY(writer.open(dir.path()));
    // Remembered now because the writer gives up its list of files on closing.
    const QString file = writer.currentFileName();
    writer.writeLine("kept", LogFileWriter::Deferred);
    writer.close();
    QVERIFY(!writer.isOpen());
    QVERIFY(writer.files().isEmpty());
    writer.writeLine("after close");
    QCOMPARE(contentOf(file), QByteArray("kept\n"));
    // Opened again, it writes again, into a new file.
    QVERIFY(writer.open(dir.path()));
    // Both opens may fall in the same second of the real clock, and the names must still differ.
    QVERIFY(writer.currentFileName() != file);
    writer.writeLine("again", LogFileWriter::Immediate);
    QCOMPARE(contentOf(writer.currentFileName()), QByteArray("again\n"));
}

// Converts a limit in kilobytes to bytes that fit an int. Zero and negative values become -1, no
// limit, and large ones are clamped. 2097151 * 1024 = 2147482624 still fits, while one kilobyte
// more gives 2147483648, one above the largest 32-bit int.
void TestLogFileWriter::byteLimit_data()
{
    QTest::addColumn<int>("kilobytes");
    QTest::addColumn<int>("bytes");

    const int largest = std::numeric_limits<int>::max();
    QTest::newRow("default") << 512 << 524288;
    QTest::newRow("1") << 1 << 1024;
    QTest::newRow("0: no limit") << 0 << -1;
    QTest::newRow("negative: no limit") << -5 << -1;
    QTest::newRow("largest exact") << 2097151 << 2147482624;
    QTest::newRow("beyond 32 bits: clamped") << 2097152 << largest;
    QTest::newRow("largest int") << largest << largest;
    QTest::newRow("smallest int") << std::numeric_limits<int>::min() << -1;
}

void TestLogFileWriter::byteLimit()
{
    QFETCH(int, kilobytes);
    QFETCH(int, bytes);
    QCOMPARE(LogFileWriter::byteLimit(kilobytes), bytes);
}

QTEST_GUILESS_MAIN(TestLogFileWriter)
#include "tst_logfilewriter.moc"
