/*
 * Drives a real server through loopback sockets and checks which source addresses get an operator
 * link and which local addresses it listens on. Each configured case goes through startWith, which
 * writes a small XML file, has the server read it and starts it on a free port; the test then
 * connects and compares the answer, the client list, the refusal counter and the recorded log
 * lines. The recorder must exist before the server starts, because many checks count its messages.
 * The rate limit of refusal lines is also tested without sockets, with times passed in as
 * milliseconds.
 */
#include "messagerecorder.h"
#include "rawoperator.h"
#include "refusallog.h"
#include "serveroptions.h"
#include "tarvoserver.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// Who may open an operator link: the listening address and the allow-list
// of the configuration, checked on real sockets from chosen source
// addresses on loopback.
class TestOperatorAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Qt Test calls allowList once for each row of this table, with init and cleanup around each
    // row, so log and refusal counts start from zero every time.
    void allowList_data();
    void allowList();
    void listeningAddress_data();
    void listeningAddress();
    void refusalLogIsRateLimited();
    void refusalFloodLogsOnce();

private:
    // Reads a configuration whose <server> element carries attributes, and
    // starts the server on a free port.
    void startWith(const QByteArray &attributes);
    static bool hasIPv6Loopback();

    // Holds the configuration file of the current test; init replaces it, which removes the
    // directory of the test before.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<TarvoServer> server;
};

void TestOperatorAccess::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    log = std::make_unique<MessageRecorder>();
    server = std::make_unique<TarvoServer>();
}

// The server goes first and its deferred deletions are carried out by hand, since no event loop
// runs between tests to do it. The recorder goes last, so it is still there while the server is
// torn down.
void TestOperatorAccess::cleanup()
{
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.reset();
}

// The attributes go into the XML as they are, so they must already be quoted and well formed; an
// empty array leaves a <server> element without any.
void TestOperatorAccess::startWith(const QByteArray &attributes)
{
    QFile file(dir->filePath(QStringLiteral("c.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><settings version=\"1\"><server " + attributes
               + "/></settings>");
    // Closing flushes the buffered text to disk before the server opens the file by name.
    file.close();
    ServerOptions options;
    server->readConfiguration(file.fileName(), options);
    // Set after the configuration is read, so that nothing in it can replace the 0. The system
    // then picks a free port, which the tests get from serverPort().
    server->listeningPort = 0;
    server->start();
}

// Binding a UDP socket to ::1 succeeds only where that address exists. The probe leaves nothing
// behind, as the socket closes on return.
bool TestOperatorAccess::hasIPv6Loopback()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHostIPv6, 0);
}

void TestOperatorAccess::allowList_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("malformed");

    QTest::newRow("no list: every address") << QByteArray() << "127.0.0.2" << true << 0;
    QTest::newRow("address itself") << QByteArray("allowedOperators=\"127.0.0.1\"") << "127.0.0.1"
                                    << true << 0;
    QTest::newRow("another address") << QByteArray("allowedOperators=\"127.0.0.1\"")
                                     << "127.0.0.2" << false << 0;
    QTest::newRow("in the network")
        << QByteArray("allowedOperators=\"10.1.2.3, 127.0.0.0/30\"") << "127.0.0.2" << true << 0;
    QTest::newRow("outside the network")
        << QByteArray("allowedOperators=\"127.0.0.0/31\"") << "127.0.0.2" << false << 0;
    QTest::newRow("network written with host bits")
        << QByteArray("allowedOperators=\"127.0.0.3/31\"") << "127.0.0.2" << true << 0;
    QTest::newRow("IPv4 in mapped form")
        << QByteArray("allowedOperators=\"::ffff:127.0.0.2\"") << "127.0.0.2" << true << 0;
    QTest::newRow("IPv6 address") << QByteArray("allowedOperators=\"127.0.0.1,::1\"") << "::1"
                                  << true << 0;
    QTest::newRow("IPv4 list, IPv6 operator")
        << QByteArray("allowedOperators=\"127.0.0.1\"") << "::1" << false << 0;
    QTest::newRow("IPv6 list, IPv4 operator")
        << QByteArray("allowedOperators=\"::1/128\"") << "127.0.0.1" << false << 0;
    // "127.1" and "127.0.0.0/33" read loosely would let 127.0.0.1 in.
    QTest::newRow("malformed entries never widen")
        << QByteArray("allowedOperators=\"127.1, 127.0.0.0/33, studio-pc, ::1/129, fe80::1%lo, "
                      "127.0.0.2,\"")
        << "127.0.0.1" << false << 5;
    QTest::newRow("malformed entries, the rest kept")
        << QByteArray("allowedOperators=\"127.0.0.256, 127.0.0.1\"") << "127.0.0.1" << true << 1;
    // A list that is set but has no usable entry refuses everyone; it must not fall back to the
    // behaviour of no list at all.
    QTest::newRow("nothing valid: nobody") << QByteArray("allowedOperators=\"localhost\"")
                                           << "127.0.0.1" << false << 1;
}

void TestOperatorAccess::allowList()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, source);
    QFETCH(bool, allowed);
    QFETCH(int, malformed);

    const QHostAddress from(source);
    if (from.protocol() == QAbstractSocket::IPv6Protocol && !hasIPv6Loopback())
        QSKIP("No IPv6 loopback on this machine");
    startWith(attributes);
    QVERIFY(server->listener.isListening());
    QCOMPARE(log->count(QStringLiteral("is not a numeric address or network; ignored")), malformed);
    QCOMPARE(log->count(QStringLiteral("allowedOperators not set")),
             attributes.isEmpty() ? 1 : 0);

    // The link goes to the same address it comes from, which keeps both ends in one address family
    // for the IPv6 rows.
    RawOperator link(from, server->listener.serverPort(), from);
    // Holds for refused sources too: the system completes the TCP handshake before the server sees
    // the link, so a refusal shows as a close and not as a failed connect.
    QVERIFY(link.isConnected());
    if (allowed) {
        QCOMPARE(link.call("PARAM;target:general;GET:heartbeat;"),
                 QByteArray("PARAM;heartbeat:alive;return:OK;"));
        QCOMPARE(server->clients.size(), 1);
        QCOMPARE(server->listener.refusedCount(), quint64(0));
    } else {
        // Closed before a byte is read or answered, and never an operator.
        QVERIFY(link.closedUnanswered());
        QCOMPARE(server->listener.refusedCount(), quint64(1));
        QVERIFY(server->clients.isEmpty());
        QCOMPARE(log->count(QStringLiteral("Server::acceptClient(address=%1) not an allowed "
                                           "operator: 1 link(s) refused")
                                .arg(source)),
                 1);
    }
}

void TestOperatorAccess::listeningAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("other");   // an address nothing may listen on; empty: none
    QTest::addColumn<bool>("listens");
    // An address the machine may still get is tried again; a name never works.
    QTest::addColumn<ListenerKeeper::State>("state");

    QTest::newRow("one loopback address") << "127.0.0.2" << "127.0.0.1" << true
                                          << ListenerKeeper::Listening;
    QTest::newRow("IPv6 loopback") << "::1" << "127.0.0.1" << true << ListenerKeeper::Listening;
    // This address is reserved for documentation, so no machine should own it. It is numeric all
    // the same, hence Retrying and not Unusable.
    QTest::newRow("not an address of this machine")
        << "203.0.113.7" << QString() << false << ListenerKeeper::Retrying;
    QTest::newRow("a name") << "localhost" << QString() << false << ListenerKeeper::Unusable;
    QTest::newRow("loose IPv4") << "127.1" << QString() << false << ListenerKeeper::Unusable;
}

void TestOperatorAccess::listeningAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, other);
    QFETCH(bool, listens);
    QFETCH(ListenerKeeper::State, state);

    const QHostAddress chosen(address);
    if (chosen.protocol() == QAbstractSocket::IPv6Protocol && !hasIPv6Loopback())
        QSKIP("No IPv6 loopback on this machine");
    startWith("listeningAddress=\"" + address.toUtf8() + "\"");
    QCOMPARE(server->listener.isListening(), listens);
    QCOMPARE(server->listening.state(), state);
    if (!listens) {
        QCOMPARE(log->count(QStringLiteral("listeningAddress \"%1\" is not a numeric address of "
                                           "this machine; not listening")
                                .arg(address)),
                 1);
        // The address message stands in for the general listen failure, so one cause does not give
        // two lines.
        QCOMPARE(log->count(QStringLiteral("failed to listen")), 0);
        return;
    }
    const quint16 port = server->listener.serverPort();
    RawOperator link(chosen, port);
    QCOMPARE(link.call("PARAM;target:general;GET:heartbeat;"),
             QByteArray("PARAM;heartbeat:alive;return:OK;"));
    // Nothing listens on the other address at that port when this test may
    // take it itself; tests running beside it may hold the port there, and
    // then this server must still not be the one that takes the link.
    QTcpServer probe;
    // Taking the port here proves that the server left this address alone.
    if (probe.listen(QHostAddress(other), port))
        return;
    RawOperator elsewhere(QHostAddress(other), port);
    if (elsewhere.isConnected()) {
        QTest::qWait(200);
        // The one client is the link opened above, which must stay open until here; a second would
        // mean the server also took this connection. The wait before gives it time to do so.
        QCOMPARE(server->clients.size(), 1);
    }
}

void TestOperatorAccess::refusalLogIsRateLimited()
{
    const QHostAddress first(QStringLiteral("10.0.0.1"));
    const QHostAddress second(QStringLiteral("fd00::7"));
    const QString line = QStringLiteral("Server::acceptClient(address=%1) not an allowed operator: %2 link(s)");
    RefusalLog refusals;

    // The first refusal of an address is logged at once with a count of 1. The five that follow,
    // at 1000 to 5000 ms, are only counted.
    refusals.refused(first, 0);
    for (int i = 1; i <= 5; ++i)
        refusals.refused(first, i * 1000);
    refusals.refused(second, 2000);
    // One millisecond before the minute of the first address ends, so nothing new comes out.
    refusals.flush(59999);
    QCOMPARE(log->count(line.arg(first.toString()).arg(1)), 1);
    QCOMPARE(log->count(line.arg(second.toString()).arg(1)), 1);
    QCOMPARE(log->count(QStringLiteral("not an allowed operator")), 2);

    // Once its minute is over, the count comes out by itself...
    refusals.flush(60000);
    QCOMPARE(log->count(line.arg(first.toString()).arg(5)), 1);
    // ...or with the next refusal a minute after the last line.
    refusals.refused(first, 70000);
    refusals.refused(first, 119999);
    // The last line came at 60000, so this refusal is exactly a minute later and prints 3: those
    // at 70000, 119999 and 120000.
    refusals.refused(first, 120000);
    QCOMPARE(log->count(line.arg(first.toString()).arg(3)), 1);
    QCOMPARE(log->count(QStringLiteral("not an allowed operator")), 4);
    // Quiet addresses are forgotten.
    refusals.flush(200000);
    refusals.flush(200000);
    QCOMPARE(refusals.trackedAddresses(), 0);

    // Past the bound of addresses, the rest share one line.
    for (quint32 i = 0; i < quint32(RefusalLog::maxAddresses) + 10; ++i)
        refusals.refused(QHostAddress(0x0a010000u + i), 300000);
    // The ten addresses beyond the bound share a single extra entry, hence the one on top of
    // maxAddresses.
    QCOMPARE(refusals.trackedAddresses(), RefusalLog::maxAddresses + 1);
    QCOMPARE(log->count(QStringLiteral("Server::acceptClient(address=other addresses)")), 1);
}

void TestOperatorAccess::refusalFloodLogsOnce()
{
    startWith("allowedOperators=\"127.0.0.1\"");
    const quint16 port = server->listener.serverPort();
    const QHostAddress stranger(QStringLiteral("127.0.0.3"));
    for (int i = 0; i < 50; ++i) {
        RawOperator link(QHostAddress::LocalHost, port, stranger);
        QVERIFY(link.isConnected());
        QVERIFY(link.closedUnanswered());
    }
    // The counter takes in every refusal, while the log shows just the first; the other 49 wait
    // for the minute to end, so the loop has to finish within it.
    QCOMPARE(server->listener.refusedCount(), quint64(50));
    QCOMPARE(log->count(QStringLiteral("not an allowed operator")), 1);
    // Allowed operators are served all along.
    RawOperator allowed(QHostAddress::LocalHost, port);
    QCOMPARE(allowed.call("PARAM;target:general;GET:heartbeat;"),
             QByteArray("PARAM;heartbeat:alive;return:OK;"));
}

// Runs the tests with a QCoreApplication, which sockets need for their events, and without a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestOperatorAccess)
#include "tst_operatoraccess.moc"
