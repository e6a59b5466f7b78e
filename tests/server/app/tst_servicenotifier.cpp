/*
 * Checks the messages a ServiceNotifier sends: readiness, status, stop and watchdog pings. Before
 * each test a receiving socket is opened in a fresh temporary directory and named in
 * NOTIFY_SOCKET; a test sets further variables before it makes its notifier, then reads what
 * arrived. The environment belongs to the whole process, so the variables are cleared before and
 * after each test.
 */
#include "notifysocket.h"
#include "servicenotifier.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

// What the server tells a service manager, received on a socket of the
// test's own as NOTIFY_SOCKET names it.
class TestServiceNotifier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readyStatusAndStopping();
    void watchdogPingsFromTheEventLoop_data();
    void watchdogPingsFromTheEventLoop();
    void silentWithoutNotifySocket();

private:
    // Declared before the socket, so that the socket goes first on destruction while its directory
    // still exists. cleanup() keeps the same order.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<NotifySocket> socket;
};

namespace {

// Cleared around each test, so that values inherited from the caller cannot reach the notifier.
const char *const variables[] = {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"};

} // namespace

void TestServiceNotifier::init()
{
    dir = std::make_unique<QTemporaryDir>();
    socket = std::make_unique<NotifySocket>(dir->path());
    QVERIFY(socket->isOpen());
    for (const char *name : variables)
        qunsetenv(name);
    // Set after the loop, which clears this variable too.
    qputenv("NOTIFY_SOCKET", QFile::encodeName(socket->path()));
}

void TestServiceNotifier::cleanup()
{
    for (const char *name : variables)
        qunsetenv(name);
    socket.reset();
    dir.reset();
}

void TestServiceNotifier::readyStatusAndStopping()
{
    ServiceNotifier notifier;
    QVERIFY(ServiceNotifier::isWanted());
    QCOMPARE(notifier.pingInterval(), 0);
    notifier.ready(QStringLiteral("Operators can connect on port 7000"));
    notifier.setStatus(QStringLiteral("Operators can connect on port 7000")); // unchanged: not sent
    notifier.setStatus(QStringLiteral("two\nlines"));
    notifier.stopping();
    notifier.stopping();
    notifier.setStatus(QStringLiteral("after the stop"));
    // Three of the six calls send: the repeated status, the second stopping() and the status after
    // the stop are dropped. The line break inside a status becomes a space, because line breaks
    // separate the entries of a message.
    QTRY_COMPARE(socket->messages().size(), 3);
    QCOMPARE(socket->messages(),
             (QList<QByteArray>{"READY=1\nSTATUS=Operators can connect on port 7000",
                                "STATUS=two lines", "STOPPING=1\nSTATUS=Stopping"}));
    // Nothing more was on its way: the socket received every message sent.
    notifier.setStatus(QStringLiteral("late"));
    QCOMPARE(socket->messages().size(), 3);
}

void TestServiceNotifier::watchdogPingsFromTheEventLoop_data()
{
    QTest::addColumn<QByteArray>("microseconds");
    QTest::addColumn<QByteArray>("pid"); // empty: not set
    QTest::addColumn<int>("interval");

    const QByteArray self = QByteArray::number(qint64(::getpid()));
    // The interval is half the time asked for, in milliseconds: 60000 microseconds are 60 ms,
    // which gives a ping every 30 ms.
    QTest::newRow("asked for this process") << QByteArray("60000") << self << 30;
    QTest::newRow("asked, no process named") << QByteArray("60000") << QByteArray() << 30;
    // The parent's process id is sure to differ from this one's, so the request is not meant for
    // this process.
    QTest::newRow("asked for another process")
        << QByteArray("60000") << QByteArray::number(qint64(::getppid())) << 0;
    QTest::newRow("not asked") << QByteArray() << QByteArray() << 0;
}

void TestServiceNotifier::watchdogPingsFromTheEventLoop()
{
    QFETCH(QByteArray, microseconds);
    QFETCH(QByteArray, pid);
    QFETCH(int, interval);

    // An empty value leaves the variable unset, as init() left it, rather than set to an empty
    // text.
    if (!microseconds.isEmpty())
        qputenv("WATCHDOG_USEC", microseconds);
    if (!pid.isEmpty())
        qputenv("WATCHDOG_PID", pid);
    ServiceNotifier notifier;
    QCOMPARE(notifier.pingInterval(), interval);
    notifier.ready(QStringLiteral("ready"));
    if (interval > 0) {
        QVERIFY(socket->waitFor("WATCHDOG=1"));
        // Sent from the event loop, after the readiness.
        QCOMPARE(socket->messages().first(), QByteArray("READY=1\nSTATUS=ready"));
    } else {
        QVERIFY(socket->waitFor("READY=1"));
    }
}

void TestServiceNotifier::silentWithoutNotifySocket()
{
    qunsetenv("NOTIFY_SOCKET");
    // Asking for a watchdog is not enough: without a socket to ping, the interval stays 0.
    qputenv("WATCHDOG_USEC", "60000");
    ServiceNotifier notifier;
    QVERIFY(!ServiceNotifier::isWanted());
    QCOMPARE(notifier.pingInterval(), 0);
    notifier.ready(QStringLiteral("not sent"));
    // With the socket named again, the next message is the first to come.
    qputenv("NOTIFY_SOCKET", QFile::encodeName(socket->path()));
    // The same notifier sends now, so the variable counts at the time of sending, and the earlier
    // message was dropped rather than queued.
    notifier.setStatus(QStringLiteral("sent"));
    QTRY_COMPARE(socket->messages().size(), 1);
    QCOMPARE(socket->messages().first(), QByteArray("STATUS=sent"));
}

// No widgets are needed, but the pings need the event loop of a QCoreApplication.
QTEST_GUILESS_MAIN(TestServiceNotifier)
#include "tst_servicenotifier.moc"
