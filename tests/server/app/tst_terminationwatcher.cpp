#include "terminationwatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// Stop signals reach the event loop instead of ending the process.
class TestTerminationWatcher : public QObject
{
    Q_OBJECT

private slots:
    void signalReachesEventLoop_data();
    void signalReachesEventLoop();
    void oneWatcherAtATime();
};

void TestTerminationWatcher::signalReachesEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTerminationWatcher::signalReachesEventLoop()
{
    QFETCH(int, signalNumber);
    TerminationWatcher watcher;
    QVERIFY(watcher.isWatching());
    QSignalSpy requested(&watcher, &TerminationWatcher::terminationRequested);
    // Without the watcher this would end the test program.
    QCOMPARE(::raise(signalNumber), 0);
    QVERIFY(requested.wait());
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().toInt(), signalNumber);
}

void TestTerminationWatcher::oneWatcherAtATime()
{
    {
        TerminationWatcher first;
        QVERIFY(first.isWatching());
        TerminationWatcher second;
        QVERIFY(!second.isWatching());
    }
    // Gone, the first makes room for a new one.
    TerminationWatcher again;
    QVERIFY(again.isWatching());
    QSignalSpy requested(&again, &TerminationWatcher::terminationRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(requested.wait());
}

QTEST_GUILESS_MAIN(TestTerminationWatcher)
#include "tst_terminationwatcher.moc"
