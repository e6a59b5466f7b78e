#include "slicedwork.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Holds the loop as a step that builds a panel does.
void busyFor(qint64 milliseconds)
{
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < milliseconds) {
    }
}

// Runs the loop as the program does (not a test's waits, which pass timers
// at another priority) until every step posted so far has run.
bool runUntilDone(SlicedWork &work)
{
    QEventLoop loop;
    work.post(&loop, [&loop] { loop.quit(); });
    QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0 && work.isIdle();
}

} // namespace

// The window's work a slice at a time: steps in order, none for an object
// that is gone, and never more in one pass of the loop than its time allows,
// whatever else keeps the loop busy.
class TestSlicedWork : public QObject
{
    Q_OBJECT

private slots:
    void stepsRunInOrderWithoutGoneContexts();
    void passesStayShort();
    void stepsGoOnWhilePostedWorkFloods();
    void stepInOwnLoopHoldsNoneOfTheOthers();
};

void TestSlicedWork::stepsRunInOrderWithoutGoneContexts()
{
    SlicedWork work;
    QObject kept;
    auto gone = std::make_unique<QObject>();
    QList<int> ran;
    for (int i = 0; i < 6; ++i)
        work.post(i % 2 ? gone.get() : &kept, [&ran, i] { ran.append(i); });
    gone.reset();
    QVERIFY(!work.isIdle());
    QVERIFY(runUntilDone(work));
    QCOMPARE(ran, QList<int>({0, 2, 4}));
}

// A timer of the loop fires between slices: the steps it sees run between
// two of its ticks are one slice, bounded by the slice's time.
void TestSlicedWork::passesStayShort()
{
    constexpr qint64 stepMs = 3;
    SlicedWork work;
    int sinceTick = 0;
    int mostBetweenTicks = 0;
    for (int i = 0; i < 60; ++i)
        work.post(&work, [&] {
            busyFor(stepMs);
            mostBetweenTicks = qMax(mostBetweenTicks, ++sinceTick);
        });
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { sinceTick = 0; });
    tick.start(0);
    QVERIFY(runUntilDone(work));
    // Each step takes at least stepMs, and the slice ends once its time is
    // spent: a slice can never hold more steps than this.
    const int bound = int((SlicedWork::millisecondsPerPass + stepMs - 1) / stepMs);
    QVERIFY2(mostBetweenTicks <= bound, qPrintable(QStringLiteral("%1 > %2").arg(mostBetweenTicks).arg(bound)));
}

// Work that posts itself again at every pass, as a flood of datagrams read a
// batch at a time does, never starves the steps.
void TestSlicedWork::stepsGoOnWhilePostedWorkFloods()
{
    SlicedWork work;
    int done = 0;
    for (int i = 0; i < 50; ++i)
        work.post(&work, [&done] {
            busyFor(1);
            ++done;
        });
    bool flooding = true;
    std::function<void()> flood = [&] {
        busyFor(1);
        if (flooding)
            QMetaObject::invokeMethod(&work, flood, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&work, flood, Qt::QueuedConnection);
    QVERIFY(runUntilDone(work));
    QCOMPARE(done, 50);
    flooding = false;
}

void TestSlicedWork::stepInOwnLoopHoldsNoneOfTheOthers()
{
    SlicedWork work;
    QList<int> ran;
    work.post(&work, [&] {
        // As a modal box would: its own loop until the later steps are done.
        QEventLoop own;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &own, [&] {
            if (ran.size() == 2)
                own.quit();
        });
        poll.start(1);
        own.exec();
        ran.append(0);
    });
    work.post(&work, [&ran] { ran.append(1); });
    work.post(&work, [&ran] { ran.append(2); });
    QVERIFY(runUntilDone(work));
    QCOMPARE(ran, QList<int>({1, 2, 0}));
}

QTEST_MAIN(TestSlicedWork)
#include "tst_slicedwork.moc"
