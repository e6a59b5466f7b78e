/*
 * Drives a TarvoClient against a FakeServer on the loopback interface and compares what goes over
 * the wire, what the client's signals report and what the log shows. Most checks connect first,
 * then start a signal spy or a log recorder, so that the messages of connecting don't count. To
 * show that something was dropped, they send a good message behind it: once that one arrives, the
 * earlier one has been handled. Datagrams take a second way in, through a UDP socket that lives
 * from connect() to disconnect(). The flood checks add a sending thread, and the frame checks
 * write broken or oversized data to see the link dropped and, for broken frames, set up again.
 */
#include "fakeserver.h"
#include "messagerecorder.h"
#include "rpcasynccalldata.h"
#include "rpcasynccallwatcher.h"
#include "tarvoclient.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Shortens the link's tick for one test and restores it however the test ends.
struct ShortTicks
{
    // The interval is set through a static function and so belongs to no single link. The object
    // is declared ahead of the client, which then starts with the short ticks.
    explicit ShortTicks(int milliseconds) { RpcConnection::setTickIntervalForTesting(milliseconds); }
    ~ShortTicks() { RpcConnection::setTickIntervalForTesting(1000); }
};

// Binding to port 0 lets the system pick a free port. The probe closes on return, which leaves the
// port for the client to bind. A failed bind gives 0, and callers check for it, because a client
// with datagramPort 0 opens no socket.
quint16 freeDatagramPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

// One datagram sent to a port on this host as fast as a thread sends it,
// from the given IPv4 address (any of this host's by default), until
// stopped or for at most limitMs.
class DatagramFlood
{
public:
    // The thread starts here and works on its own copies of the arguments, so the caller's
    // datagram may go away while it sends.
    DatagramFlood(const QByteArray &datagram, quint16 port, qint64 limitMs, quint32 fromAddress = INADDR_ANY)
        : sender([this, datagram, port, limitMs, fromAddress] { run(datagram, port, limitMs, fromAddress); })
    {
    }
    // A check that fails returns from the test at once; joining here keeps std::thread from ending
    // the program, as it does when destroyed while still joinable.
    ~DatagramFlood() { stop(); }

    // May be called again, as the destructor does after an explicit stop: once joined, the thread
    // is no longer joinable and the second call does nothing more.
    void stop()
    {
        stopped.store(true);
        if (sender.joinable())
            sender.join();
    }

private:
    void run(const QByteArray &datagram, quint16 port, qint64 limitMs, quint32 fromAddress)
    {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor < 0)
            return;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        // The address arrives in host byte order: 0x7f000002 is 127.0.0.2. The port stays 0, so
        // the system picks the sender's port.
        from.sin_addr.s_addr = htonl(fromAddress);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        if (::bind(descriptor, reinterpret_cast<sockaddr *>(&from), sizeof(from)) == 0) {
            QElapsedTimer running;
            running.start();
            // Results of sendto() are ignored, as a datagram lost to a full buffer doesn't matter
            // to a flood. The time limit ends the loop even when nobody calls stop().
            while (!stopped.load() && running.elapsed() < limitMs)
                ::sendto(descriptor, datagram.constData(), size_t(datagram.size()), 0,
                         reinterpret_cast<sockaddr *>(&to), sizeof(to));
        }
        ::close(descriptor);
    }

    // Must stay declared ahead of the thread: members are initialised in this order, and the
    // thread reads this flag as soon as it runs.
    std::atomic<bool> stopped{false};
    std::thread sender;
};

} // namespace

// The client's link against a fake server with a codec of its own.
class TestTarvoClient : public QObject
{
    Q_OBJECT

private slots:
    void refusedAtOnce();
    void requestTextOnTheWire();
    void builtRequest();
    void serverRequestRefused();
    void signalsNeverDeferred();
    void overlongSignalFields_data();
    void overlongSignalFields();
    void datagrams_data();
    void datagrams();
    void datagramBurstFromElsewhere();
    void datagramsOverIPv6();
    void datagramSocketFollowsConnectAndDisconnect();
    void passwordsNeverLogged_data();
    void passwordsNeverLogged();
    void timeoutAndCancelReported();
    void foreignFloodLeavesTheLoopRunning();
    void floodReadsNeverPileUp();
    void frameErrorDropsTheLinkAtOnce_data();
    void frameErrorDropsTheLinkAtOnce();
    void replyPiecesBounded_data();
    void replyPiecesBounded();

private:
    void connectLink(TarvoClient &client, FakeServer &server);
};

// Waits for both ends. The client's state alone doesn't show that the server has accepted, and the
// server needs its connection before it can send frames.
void TestTarvoClient::connectLink(TarvoClient &client, FakeServer &server)
{
    client.address = QStringLiteral("127.0.0.1");
    client.port = server.port();
    client.connect();
    QTRY_COMPARE(client.state(), int(RpcConnection::ConnectedState));
    QVERIFY(server.waitForConnections(1));
}

void TestTarvoClient::refusedAtOnce()
{
    FakeServer server;
    TarvoClient client;
    // Watches from the start, so the single response at the end also proves that the refused
    // requests reported nothing.
    QSignalSpy responses(&client, &TarvoClient::handleResponse);

    QCOMPARE(client.sendRequest(QStringLiteral("PARAM;target:general;"), 5).errorCode(), -3);
    client.address = QStringLiteral("127.0.0.1");
    client.port = server.port();
    // Returns before the connection stands. The event loop doesn't run before the next two checks,
    // so the link is still connecting when they are made.
    client.connect();
    // Still connecting.
    QCOMPARE(client.state(), int(RpcConnection::ConnectingState));
    QCOMPARE(client.sendRequest(QStringLiteral("PARAM;target:general;"), 5).errorCode(), -3);
    QTRY_COMPARE(client.state(), int(RpcConnection::ConnectedState));
    // Not a command of the language.
    QCOMPARE(client.sendRequest(QStringLiteral("HELLO;target:general;"), 5).errorCode(), -7);
    QCOMPARE(client.sendRequest(CommandMessage(), 5).errorCode(), -7);

    // Nothing reached the wire, nothing was reported.
    QVERIFY(server.waitForConnections(1));
    // The good request marks the end: frames arrive in the order sent, so a refused request that
    // had gone out would be in the list ahead of it.
    QCOMPARE(client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 5).errorCode(), 0);
    QVERIFY(server.waitForFrames(1));
    QCOMPARE(server.frames.size(), 1);
    QCOMPARE(server.frames.first().body, QByteArray("PARAM;GET:heartbeat;"));
    QTRY_COMPARE(responses.size(), 1);
}

void TestTarvoClient::requestTextOnTheWire()
{
    FakeServer server;
    TarvoClient client;
    connectLink(client, server);

    MessageRecorder log;
    const QString text = QStringLiteral("PARAM;target:general;datagramPort:5;name:caf\u00e9 \u20ac;");
    const RpcAsyncCall call = client.sendRequest(text, 5);
    QCOMPARE(call.errorCode(), 0);
    QVERIFY(server.waitForFrames(1));
    // The parsed message goes out, in key order, as Latin-1 with "?" for
    // what Latin-1 lacks.
    QCOMPARE(server.frames.first().body,
             QByteArray("PARAM;datagramPort:5;name:caf\xe9 ?;target:general;"));
    QCOMPARE(server.frames.first().type, 1u);
    // The log shows the caller's text.
    QCOMPARE(log.matching(QStringLiteral("Client::sendRequest")),
             QStringList() << QStringLiteral("\"Client::sendRequest(message=PARAM;target:general;"
                                             "datagramPort:5;name:caf\u00e9 ?;)\" "));
    // A call that fails is finished too, so isCompleted() is asked as well.
    QTRY_VERIFY(call.isFinished());
    QVERIFY(call.isCompleted());
}

void TestTarvoClient::builtRequest()
{
    FakeServer server;
    // The answer is tied to a piece of the request's text and set up before the request is sent.
    server.reply("LIST:device", "PARAM;device:device.3;return:OK;");
    TarvoClient client;
    connectLink(client, server);
    QSignalSpy responses(&client, &TarvoClient::handleResponse);

    CommandMessage body(CommandMessage::ParamKind);
    body.setField("target", "general");
    body.addList("device");
    const RpcAsyncCall call = client.sendRequest(body, 5);
    QCOMPARE(call.errorCode(), 0);
    // Made after sending without missing the reply, because the reply can be read only once the
    // event loop runs, in the wait below.
    RpcAsyncCallWatcher watcher(call);
    QSignalSpy finished(&watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished));
    QVERIFY(finished.wait());
    // A built message keeps the field ahead of the list, and addList("device") goes out as
    // "LIST:device".
    QCOMPARE(server.frames.first().body, QByteArray("PARAM;target:general;LIST:device;"));
    // The watcher first, then the link's own report.
    QCOMPARE(responses.size(), 1);
    const RpcMessage reply = responses.first().first().value<RpcMessage>();
    QCOMPARE(reply.type, RpcMessage::ResponseMessage);
    QCOMPARE(reply.body.value("device"), std::string_view("device.3"));
}

void TestTarvoClient::serverRequestRefused()
{
    FakeServer server;
    TarvoClient client;
    connectLink(client, server);
    QSignalSpy responses(&client, &TarvoClient::handleResponse);
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);

    // The arguments are id, type, error code and body: a request, type 1, with an id of the
    // server's own.
    server.sendFrame(77, 1, 0, "PARAM;target:general;GET:heartbeat;");
    // Waits for the client's answer, which carries the same id 77. Once it is here the request has
    // been dealt with, so the empty spies below are final.
    QVERIFY(server.waitForFrames(1));
    QCOMPARE(server.frames.first().type, 3u);
    QCOMPARE(server.frames.first().id, 77);
    QCOMPARE(server.frames.first().errorCode, -2);
    QCOMPARE(responses.size(), 0);
    QCOMPARE(signalSpy.size(), 0);
}

void TestTarvoClient::signalsNeverDeferred()
{
    FakeServer server;
    // Leaves the request unanswered, so that the call is still pending when the signal comes.
    server.ignore("GET:heartbeat");
    TarvoClient client;
    connectLink(client, server);
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);

    // A call is pending; the signal is handed on all the same.
    const RpcAsyncCall call = client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 5);
    QVERIFY(server.waitForFrames(1));
    MessageRecorder log;
    server.sendSignal("EVENT;eventType:deviceStatus;source:device.1;");
    QVERIFY(signalSpy.wait());
    QVERIFY(!call.isFinished());
    QCOMPARE(signalSpy.first().first().value<RpcMessage>().body.value("source"),
             std::string_view("device.1"));
    QCOMPARE(log.matching(QStringLiteral("Client::messageReceived")).size(), 1);
}

void TestTarvoClient::overlongSignalFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("keys");

    const QByteArray longValue(4000, '7');
    // The expected keys of the rows are in alphabetical order, the order in which the received
    // fields are walked, and not in the order sent.
    const QByteArray base = "EVENT;eventType:commStatus;source:device.1;";
    QTest::newRow("short fields pass") << base + "id:7;network:eth.0;"
                                       << QStringList{"eventType", "id", "network", "source"};
    QTest::newRow("long number dropped") << base + "id:" + longValue + ";network:eth.0;"
                                         << QStringList{"eventType", "network", "source"};
    QTest::newRow("long name dropped") << base + "callerName:" + QByteArray(4000, 'n') + ";"
                                       << QStringList{"eventType", "source"};
    QTest::newRow("long key dropped") << base + QByteArray(4000, 'k') + ":1;"
                                      << QStringList{"eventType", "source"};
    // Lists and free texts are bounded where they are read.
    QTest::newRow("long network list kept")
        << base + "availableNetworks:" + longValue + ";"
        << QStringList{"availableNetworks", "eventType", "source"};
    QTest::newRow("long text field kept") << base + "textField:" + longValue + ";"
                                          << QStringList{"eventType", "source", "textField"};
    QByteArray manyKeys = base;
    // Adds k0 to k299 to the two fields of the base, 302 in all. Each field is short, so only
    // their number can be the reason for refusal.
    for (int i = 0; i < 300; ++i)
        manyKeys += "k" + QByteArray::number(i) + ":1;";
    QTest::newRow("too many fields: signal ignored") << manyKeys << QStringList();
}

// Fields that are short by nature never reach the window long.
void TestTarvoClient::overlongSignalFields()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, keys);

    FakeServer server;
    TarvoClient client;
    connectLink(client, server);
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);
    server.sendSignal(body);
    // A last, plain signal shows that the one before was handled.
    server.sendSignal("EVENT;eventType:deviceStatus;source:device.9;");
    QTRY_VERIFY(!signalSpy.isEmpty()
                && signalSpy.last().first().value<RpcMessage>().body.value("source")
                       == std::string_view("device.9"));
    // An empty key list stands for a signal dropped whole: then only the closing signal arrives.
    // Otherwise the one under test comes first and the closing one second.
    QCOMPARE(signalSpy.size(), keys.isEmpty() ? 1 : 2);
    if (keys.isEmpty())
        return;
    QStringList received;
    for (const auto &field : signalSpy.first().first().value<RpcMessage>().body.fields)
        received.append(QString::fromStdString(field.first));
    QCOMPARE(received, keys);
}

void TestTarvoClient::datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("taken");

    // The second argument of frame() is the type: 4 for a signal, 2 for a response, 1 for a
    // request. Rows with the same body and another type show that the body alone doesn't get a
    // datagram accepted.
    const QByteArray levels = "EVENT;eventType:audioLevels;source:device.2;rxLeft:10;";
    QTest::newRow("audio levels from the server") << FakeServer::frame(0, 4, 0, levels)
                                                  << "127.0.0.1" << true;
    QTest::newRow("audio levels from another address") << FakeServer::frame(0, 4, 0, levels)
                                                       << "127.0.0.2" << false;
    QTest::newRow("another event from the server")
        << FakeServer::frame(0, 4, 0, "EVENT;eventType:commStatus;source:device.2;") << "127.0.0.1"
        << false;
    QTest::newRow("audio levels as INFO")
        << FakeServer::frame(0, 4, 0, "INFO;eventType:audioLevels;source:device.2;")
        << "127.0.0.1" << false;
    QTest::newRow("a response") << FakeServer::frame(4, 2, 0, levels) << "127.0.0.1" << false;
    QTest::newRow("a request") << FakeServer::frame(4, 1, 0, levels) << "127.0.0.1" << false;
    QTest::newRow("empty") << QByteArray() << "127.0.0.1" << false;
    // The body alone has 54 bytes, so 30 bytes can't hold the whole frame.
    QTest::newRow("a frame cut short") << FakeServer::frame(0, 4, 0, levels).left(30)
                                       << "127.0.0.1" << false;
    QTest::newRow("no frame at all") << QByteArray(60000, 'x') << "127.0.0.1" << false;
    // Whole, valid frames from the server's address, but far larger than any
    // level datagram: a forged source would make the link decode them.
    const QByteArray padding(2000, 'p');
    QTest::newRow("audio levels of 2 KB") << FakeServer::frame(0, 4, 0, levels + "pad:" + padding + ";")
                                          << "127.0.0.1" << false;
    // The padding of 55000 bytes keeps the frame below 65507 bytes, the most one UDP datagram
    // carries over IPv4, so it can really be sent.
    QTest::newRow("audio levels of 55 KB")
        << FakeServer::frame(0, 4, 0, levels + "pad:" + QByteArray(55000, 'p') + ";") << "127.0.0.1"
        << false;
}

void TestTarvoClient::datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, from);
    QFETCH(bool, taken);

    FakeServer server;
    TarvoClient client;
    // The probe lives in a block of its own, so its port is released before the client binds it on
    // connecting.
    client.datagramPort = 0;
    {
        // A free port for the client's datagrams.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        client.datagramPort = probe.localPort();
    }
    connectLink(client, server);
    QVERIFY(client.udpSocket);
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);
    MessageRecorder log;

    QVERIFY(FakeServer::sendDatagram(datagram, client.datagramPort, QHostAddress(from)));
    // A last, good datagram shows that the one before was handled.
    const QByteArray last = "EVENT;eventType:audioLevels;source:device.9;";
    // Goes to the same socket behind the datagram under test, so its arrival means that the
    // earlier one has been read and either passed on or dropped.
    QVERIFY(FakeServer::sendDatagram(FakeServer::frame(0, 4, 0, last), client.datagramPort));
    QTRY_VERIFY(!signalSpy.isEmpty()
                && signalSpy.last().first().value<RpcMessage>().body.value("source")
                       == std::string_view("device.9"));
    QCOMPARE(signalSpy.size(), taken ? 2 : 1);
    if (taken) {
        const RpcMessage message = signalSpy.first().first().value<RpcMessage>();
        QCOMPARE(message.body.value("rxLeft"), std::string_view("10"));
    }
    // No line per datagram.
    QCOMPARE(log.texts(), QStringList());
}

void TestTarvoClient::datagramsOverIPv6()
{
    // Serves twice: it shows whether the machine has an IPv6 loopback at all, and it finds a free
    // port, read before the probe is closed.
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHostIPv6, 0))
        QSKIP("No IPv6 loopback on this machine");
    FakeServer server(QHostAddress::LocalHostIPv6);
    TarvoClient client;
    client.datagramPort = probe.localPort();
    probe.close();
    client.address = QStringLiteral("::1");
    client.port = server.port();
    client.connect();
    QTRY_COMPARE(client.state(), int(RpcConnection::ConnectedState));
    QVERIFY(client.udpSocket);

    // The server sends from its own address, the one the link connects to.
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);
    QUdpSocket sender;
    // Binding fixes the source address to ::1, the address the client connected to, which the
    // client compares with the sender's.
    QVERIFY(sender.bind(QHostAddress::LocalHostIPv6, 0));
    const QByteArray levels = "EVENT;eventType:audioLevels;source:device.2;rxLeft:10;";
    sender.writeDatagram(FakeServer::frame(0, 4, 0, levels), QHostAddress::LocalHostIPv6,
                         client.datagramPort);
    QTRY_COMPARE(signalSpy.size(), 1);
    QCOMPARE(signalSpy.first().first().value<RpcMessage>().body.value("rxLeft"),
             std::string_view("10"));
}

// Puts 100 foreign datagrams in front of one from the server. The first signal to arrive must
// already be the server's, device.9; a foreign one let through would have come earlier as
// device.2.
void TestTarvoClient::datagramBurstFromElsewhere()
{
    FakeServer server;
    TarvoClient client;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        client.datagramPort = probe.localPort();
    }
    connectLink(client, server);
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);

    const QByteArray forged =
        FakeServer::frame(0, 4, 0, "EVENT;eventType:audioLevels;source:device.2;");
    QUdpSocket attacker;
    QVERIFY(attacker.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    for (int i = 0; i < 100; ++i)
        attacker.writeDatagram(forged, QHostAddress::LocalHost, client.datagramPort);
    QVERIFY(FakeServer::sendDatagram(
        FakeServer::frame(0, 4, 0, "EVENT;eventType:audioLevels;source:device.9;"),
        client.datagramPort));
    QVERIFY(signalSpy.wait());
    QCOMPARE(signalSpy.size(), 1);
    QCOMPARE(signalSpy.first().first().value<RpcMessage>().body.value("source"),
             std::string_view("device.9"));
}

void TestTarvoClient::datagramSocketFollowsConnectAndDisconnect()
{
    FakeServer server;
    TarvoClient client;
    MessageRecorder log;
    // Stopping a link that never started says nothing.
    client.disconnect();
    QVERIFY(log.texts().isEmpty());

    // Port 0 means that no datagrams are wanted: the link connects and opens no UDP socket.
    client.datagramPort = 0;
    connectLink(client, server);
    QVERIFY(!client.udpSocket);
    // A second connect() on a started link does nothing, which the single log line shows.
    client.connect();
    QCOMPARE(log.matching(QStringLiteral("Client::connect()")).size(), 1);
    client.disconnect();
    QVERIFY(!client.isActive());
    QCOMPARE(log.matching(QStringLiteral("Client::disconnect()")).size(), 1);

    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    client.datagramPort = probe.localPort();
    probe.close();
    client.connect();
    QVERIFY(client.udpSocket);
    QCOMPARE(client.udpSocket->localPort(), client.datagramPort);
    // The socket stays bound while the server is away.
    QVERIFY(server.waitForConnections(2));
    server.closeConnection();
    QTRY_COMPARE(client.state(), int(RpcConnection::UnconnectedState));
    // Started and connected are different things: after the server closes, the state is
    // unconnected while the link stays active and keeps its socket. Only disconnect() ends both.
    QVERIFY(client.isActive());
    QVERIFY(client.udpSocket);
    client.disconnect();
    QVERIFY(!client.udpSocket);
    QCOMPARE(log.matching(QStringLiteral("Client::connectionChanged(state=")).isEmpty(), false);
}

void TestTarvoClient::passwordsNeverLogged_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("escaped");

    // The passwords all contain "secret", so one search over the log covers the rows. With
    // "a\;bsecret", a mask that stopped at the first semicolon would leave "bsecret" readable;
    // with "secret\\" the semicolon behind the doubled backslash does end the field.
    QTest::newRow("plain") << "secret" << "secret";
    QTest::newRow("semicolon") << "a;bsecret" << "a\\;bsecret";
    QTest::newRow("backslash") << "x\\secret" << "x\\\\secret";
    QTest::newRow("trailing backslash") << "secret\\" << "secret\\\\";
    QTest::newRow("colon") << "pass:secret" << "pass:secret";
}

void TestTarvoClient::passwordsNeverLogged()
{
    QFETCH(QString, password);
    QFETCH(QString, escaped);

    FakeServer server;
    TarvoClient client;
    connectLink(client, server);

    // The server refuses and echoes the request, password and all, in its
    // reply and in a signal.
    const QByteArray echoed = "DO;action:rebootDevice;cause:100-wrong password;password:"
                              + escaped.toLatin1() + ";return:ERROR;target:device.1;";
    // The first request is answered with its own password in the reply, so the lines about
    // received messages are put to the test as well as those about sent ones.
    server.reply("rebootDevice", echoed);

    MessageRecorder log;
    const QString text =
        QStringLiteral("DO;action:rebootDevice;target:device.1;password:%1;").arg(escaped);
    const RpcAsyncCall call = client.sendRequest(text, 5);
    QCOMPARE(call.errorCode(), 0);
    QTRY_VERIFY(call.isFinished());
    server.sendSignal(echoed);
    QTRY_COMPARE(log.matching(QStringLiteral("Client::messageReceived")).size(), 1);

    // The same request built from fields instead of text. setField() is given the plain password,
    // whereas the text above needed the escaped one.
    CommandMessage built(CommandMessage::DoKind);
    built.setField("action", "rebootDevice");
    built.setField("password", password.toStdString());
    QCOMPARE(client.sendRequest(built, 5).errorCode(), 0);
    // One completion for each of the two requests. Waiting for both makes sure that their lines
    // are in the log before it is searched.
    QTRY_COMPARE(log.matching(QStringLiteral("Client::messageCompleted")).size(), 2);

    // The value went out whole.
    QVERIFY(server.frames.first().body.contains(escaped.toLatin1()));
    const QStringList lines = log.texts();
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QLatin1String("secret")), qPrintable(line));
    // The request lines keep the key with nothing behind it.
    const QStringList sent = log.matching(QStringLiteral("Client::sendRequest"));
    QCOMPARE(sent.size(), 2);
    for (const QString &line : sent)
        QVERIFY2(line.contains(QLatin1String("password:;")), qPrintable(line));
}

void TestTarvoClient::timeoutAndCancelReported()
{
    // Ticks of 50 ms instead of a second, set before the link exists, bring the timeout well
    // within the spy's default wait of five seconds.
    RpcConnection::setTickIntervalForTesting(50);
    FakeServer server;
    server.ignore("GET");
    TarvoClient client;
    connectLink(client, server);
    QSignalSpy responses(&client, &TarvoClient::handleResponse);
    MessageRecorder log;

    QCOMPARE(client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 1).errorCode(), 0);
    QVERIFY(responses.wait());
    QCOMPARE(responses.first().first().value<RpcMessage>().errorCode, -5);
    QCOMPARE(log.matching(QStringLiteral("Client::messageCompleted(error=-5)")).size(), 1);

    QCOMPARE(client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 5).errorCode(), 0);
    // Ends the pending call with -6, where a timeout gives -5. The count is checked right after
    // with no wait, so the report must be made before disconnect() returns.
    client.disconnect();
    QCOMPARE(responses.size(), 2);
    QCOMPARE(responses.last().first().value<RpcMessage>().errorCode, -6);
    RpcConnection::setTickIntervalForTesting(1000);
}

void TestTarvoClient::foreignFloodLeavesTheLoopRunning()
{
    FakeServer server;
    TarvoClient client;
    client.datagramPort = freeDatagramPort();
    QVERIFY(client.datagramPort != 0);
    connectLink(client, server);
    QSignalSpy signalSpy(&client, &TarvoClient::handleSignal);

    // Forged audio levels of thousands of fields from another address, as
    // fast as one thread sends them: each would cost a full decoding if the
    // sender were not looked at first, far more than its sending costs.
    QByteArray fields = "EVENT;eventType:audioLevels;source:device.2;";
    // The fields k0 to k5999 come to 46890 bytes, which with the 44 in front still fits in one
    // datagram.
    for (int i = 0; i < 6000; ++i)
        fields += "k" + QByteArray::number(i) + ":1;";
    const QByteArray forged = FakeServer::frame(0, 4, 0, fields);
    // The limit of ten seconds outlasts the two measured below, so the flood is still running when
    // they end.
    DatagramFlood flood(forged, client.datagramPort, 10000, 0x7f000002); // from 127.0.0.2

    // While it floods, a timer keeps its pace and the server is answered.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // Keeps the longest pause between two ticks: ticks at 10, 20 and 350 ms would give 330. A loop
    // held up by reading datagrams shows as a long gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    const RpcAsyncCall call = client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 5);
    QTimer end;
    end.setSingleShot(true);
    QSignalSpy ended(&end, &QTimer::timeout);
    end.start(2000);
    // Waits far longer than the two seconds of the timer, so that a slow loop is measured as a
    // late end below instead of just failing this wait.
    QVERIFY(ended.wait(30000));
    const qint64 floodEnded = clock.elapsed();
    flood.stop();
    ticker.stop();

    QVERIFY2(floodEnded < 4000, qPrintable(QString::number(floodEnded)));
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
    QVERIFY(call.isCompleted());
    QCOMPARE(client.state(), int(RpcConnection::ConnectedState));
    // Not one forged datagram got through; the server's own still do, once
    // the flood has left room for them in the socket.
    QTRY_VERIFY_WITH_TIMEOUT(!client.udpSocket->hasPendingDatagrams(), 20000);
    QVERIFY(FakeServer::sendDatagram(
        FakeServer::frame(0, 4, 0, "EVENT;eventType:audioLevels;source:device.9;"),
        client.datagramPort));
    QTRY_VERIFY_WITH_TIMEOUT(!signalSpy.isEmpty(), 20000);
    // Goes through the signals one by one: a single device.2 among them would mean that a foreign
    // datagram was passed on.
    for (const QList<QVariant> &arguments : std::as_const(signalSpy))
        QCOMPARE(arguments.first().value<RpcMessage>().body.value("source"),
                 std::string_view("device.9"));
}

// A flood faster than the client takes it keeps the socket full: each pass
// of the loop reads a batch when the socket says it has data and one more
// batch queued behind the loop's other work, never a growing pile of queued
// reads. Counted in level signals (from the server's own address, so that
// each is passed on) between two ticks of a zero timer, under a slow
// receiver, so that the sender always stays ahead.
void TestTarvoClient::floodReadsNeverPileUp()
{
    FakeServer server;
    TarvoClient client;
    client.datagramPort = freeDatagramPort();
    QVERIFY(client.datagramPort != 0);
    connectLink(client, server);

    int sinceTick = 0;
    int mostBetweenTicks = 0;
    qint64 received = 0;
    connect(&client, &TarvoClient::handleSignal, this, [&](const RpcMessage &) {
        QElapsedTimer slow;
        slow.start();
        // Spins for 50 microseconds per signal. Sleeping or returning to the loop here would
        // change the very passes being counted.
        while (slow.nsecsElapsed() < 50000) {
        }
        ++received;
        mostBetweenTicks = qMax(mostBetweenTicks, ++sinceTick);
    });
    QTimer tick;
    // A timer of 0 ms fires once in a pass of the event loop, so the count starts again with each
    // pass and its highest value is the most signals handled in one.
    connect(&tick, &QTimer::timeout, this, [&] { sinceTick = 0; });
    tick.start(0);

    const QByteArray levels = FakeServer::frame(0, 4, 0, "EVENT;eventType:audioLevels;source:device.1;");
    DatagramFlood flood(levels, client.datagramPort, 30000);
    // The program's own loop, not a test's waits, which run timers apart.
    QTimer end;
    end.setSingleShot(true);
    QSignalSpy ended(&end, &QTimer::timeout);
    end.start(1500);
    // Kept in a variable instead of checked at once, so that the flood and the timer are stopped
    // before a check can leave the test.
    const bool endedInTime = ended.wait(30000);
    flood.stop();
    tick.stop();

    QVERIFY(endedInTime);
    // With nothing received the bound below would hold without meaning anything.
    QVERIFY(received > 0);
    // One batch for the socket's notice and one queued: never more.
    QVERIFY2(mostBetweenTicks <= 2 * TarvoClient::datagramBatch,
             qPrintable(QStringLiteral("%1 signals in one pass, %2 in all").arg(mostBetweenTicks).arg(received)));
}

void TestTarvoClient::frameErrorDropsTheLinkAtOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good =
        FakeServer::frame(0, 4, 0, "EVENT;eventType:deviceStatus;source:device.1;");
    QTest::newRow("bad magic") << QByteArray(64, 'z');
    // Puts 0x01000001, or 16777217, into the four length bytes at offset 8: one more than 16 MiB,
    // and the same number in either byte order. The size 4 is given because the literal contains
    // zero bytes.
    QTest::newRow("length over 16 MiB")
        << FakeServer::frame(0, 4, 0, QByteArray()).replace(8, 4, QByteArray("\x01\x00\x00\x01", 4));
    // The cut frame takes the start of the next as its own; what follows
    // is out of step.
    QTest::newRow("truncated frame followed by more data")
        << FakeServer::frame(0, 4, 0, "EVENT;eventType:deviceStatus;source:device.1;text:"
                                          + QByteArray(40, 'a') + ";")
                   .left(44)
               + good + good + good;
}

void TestTarvoClient::frameErrorDropsTheLinkAtOnce()
{
    QFETCH(QByteArray, bytes);

    // At 100 ms a tick, the ten ticks before a new connection take about one second instead of
    // ten.
    const ShortTicks ticks(100);
    FakeServer server;
    TarvoClient client;
    connectLink(client, server);
    MessageRecorder log;

    // Read from the server's own clock, the one its close and connect times are compared with
    // below.
    const qint64 writtenAt = server.clock.elapsed();
    server.write(bytes);
    // Closed by the client at once (the window's heartbeat would take 16 s).
    QVERIFY(server.waitForCloses(1, 5000));
    QVERIFY2(server.closeTimes.first() - writtenAt < 4000,
             qPrintable(QString::number(server.closeTimes.first() - writtenAt)));
    QTRY_COMPARE(client.state(), int(RpcConnection::UnconnectedState));
    QVERIFY(!log.matching(QStringLiteral("Client::connectionError(error=-8)")).isEmpty());
    // The link stays started and connects again after its usual 10 ticks.
    QVERIFY(client.isActive());
    QVERIFY(server.waitForConnections(2, 20000));
    // Measured from the close to the next connection. The ten ticks make 1000 ms, and the limit of
    // 800 leaves room for timer tolerance while still catching a link that reconnects at once.
    const qint64 pause = server.connectTimes.at(1) - server.closeTimes.first();
    QVERIFY2(pause >= 800, qPrintable(QString::number(pause)));
    QTRY_COMPARE(client.state(), int(RpcConnection::ConnectedState));
    // The new link is clean: a request is answered.
    const RpcAsyncCall call = client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 5);
    QTRY_VERIFY(call.isFinished());
    QVERIFY(call.isCompleted());
}

void TestTarvoClient::replyPiecesBounded_data()
{
    QTest::addColumn<int>("pieces"); // of one MiB each
    QTest::addColumn<bool>("dropped");

    // The two rows lie on either side of 16 MiB: 15 pieces stay below it even with the closing
    // piece, 17 go beyond it.
    QTest::newRow("within the bound") << 15 << false;
    QTest::newRow("beyond the bound") << 17 << true;
}

void TestTarvoClient::replyPiecesBounded()
{
    QFETCH(int, pieces);
    QFETCH(bool, dropped);

    FakeServer server;
    // The server keeps quiet by itself, so the test can send the reply piece by piece under the
    // request's id.
    server.ignore("LIST:device");
    TarvoClient client;
    connectLink(client, server);
    MessageRecorder log;

    // The long timeout of 120 keeps the call from running out while many megabytes are on their
    // way.
    const RpcAsyncCall call =
        client.sendRequest(QStringLiteral("PARAM;target:general;LIST:device;"), 120);
    QCOMPARE(call.errorCode(), 0);
    QVERIFY(server.waitForFrames(1));
    const qint32 id = server.requests("LIST:device").first().id;
    // "return:PROGRESS" tells the client that more pieces follow under the same id, and the
    // "return:OK" of the last one completes the call.
    const QByteArray piece = "PARAM;device:" + QByteArray(1024 * 1024, 'x') + ";return:PROGRESS;";
    for (int i = 0; i < pieces; ++i)
        server.sendFrame(id, 2, 0, piece);
    server.sendFrame(id, 2, 0, "PARAM;device:last;return:OK;");
    QTRY_VERIFY_WITH_TIMEOUT(call.isFinished(), 60000);

    if (!dropped) {
        QVERIFY(call.isCompleted());
        // Strictly more than the sum of the pieces, because the closing piece adds its "last" to
        // the same field.
        QVERIFY(call.data()->response.value("device").size() > std::size_t(pieces) * 1024 * 1024);
        QVERIFY(server.closeTimes.isEmpty());
        QCOMPARE(client.state(), int(RpcConnection::ConnectedState));
        return;
    }
    // The call isn't left to its timeout: dropping the link ends it with the frame error, so its
    // owner learns the reason.
    QVERIFY(call.isFailed());
    QCOMPARE(call.errorCode(), int(RpcConnection::FrameError));
    QVERIFY(server.waitForCloses(1));
    // The number is 16 * 1024 * 1024. One line is expected, although more pieces were sent after
    // the bound was crossed.
    QCOMPARE(log.matching(QStringLiteral("beyond 16777216 bytes, link dropped")).size(), 1);
    // At most the bound of it was gathered.
    QVERIFY(call.data()->response.value("device").size() <= std::size_t(16 * 1024 * 1024));
    QVERIFY(client.isActive());
}

QTEST_MAIN(TestTarvoClient)
#include "tst_tarvoclient.moc"
