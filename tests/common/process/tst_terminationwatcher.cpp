/*
 * Raises real signals in the test process and checks that a TerminationWatcher turns them into
 * terminationRequested, emitted once the event loop runs. The watcher changes process-wide signal
 * handlers while it lives and puts the old ones back when it goes, so tests keep each watcher in a
 * scope and compare handlers around it. A test that installs its own handler resets it to the
 * default at the end.
 */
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
    void ignoredSignalStaysIgnored();
    void previousHandlerComesBack();
};

namespace {

// This is the type a signal handler may portably write to.
volatile std::sig_atomic_t ownHandlerCalls = 0;

extern "C" void ownHandler(int)
{
    ownHandlerCalls = ownHandlerCalls + 1;
}

bool handlerIs(int signalNumber, void (*handler)(int))
{
    // Passing no new action makes sigaction only report the current one.
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == handler;
}

} // namespace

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
    // Runs the event loop, which delivers the request.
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
        // Handlers belong to the whole process, so a second watcher stays inactive while the first
        // lives.
        QVERIFY(!second.isWatching());
    }
    // Gone, the first makes room for a new one.
    TerminationWatcher again;
    QVERIFY(again.isWatching());
    QSignalSpy requested(&again, &TerminationWatcher::terminationRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(requested.wait());
}

void TestTerminationWatcher::ignoredSignalStaysIgnored()
{
    // As a program started by nohup finds SIGHUP.
    ::signal(SIGHUP, SIG_IGN);
    struct sigaction before {};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        TerminationWatcher watcher;
        QVERIFY(handlerIs(SIGHUP, SIG_IGN));
        // Shows that the watcher did install itself for SIGTERM and left out only the ignored
        // signal.
        QVERIFY(!handlerIs(SIGTERM, before.sa_handler));
    }
    QVERIFY(handlerIs(SIGHUP, SIG_IGN));
    QVERIFY(handlerIs(SIGTERM, before.sa_handler));
    ::signal(SIGHUP, SIG_DFL);
}

void TestTerminationWatcher::previousHandlerComesBack()
{
    ::signal(SIGTERM, ownHandler);
    ownHandlerCalls = 0;
    {
        TerminationWatcher watcher;
        QSignalSpy requested(&watcher, &TerminationWatcher::terminationRequested);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(requested.wait());
        // The first signal goes to the watcher alone and is not passed on to the earlier handler.
        QCOMPARE(ownHandlerCalls, 0);
        // Asked once: the second signal does what it did before.
        QCOMPARE(::raise(SIGTERM), 0);
        // No waiting is needed, since raise() returns only after the handler has run.
        QCOMPARE(ownHandlerCalls, 1);
        QCOMPARE(requested.size(), 1);
    }
    QVERIFY(handlerIs(SIGTERM, ownHandler));
    ::signal(SIGTERM, SIG_DFL);
}

QTEST_GUILESS_MAIN(TestTerminationWatcher)
#include "tst_terminationwatcher.moc"
