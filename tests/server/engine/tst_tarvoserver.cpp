#include "allocationcounter.h"
#include "fakedevice.h"
#include "filesizelimit.h"
#include "messagerecorder.h"
#include "operatorlink.h"
#include "phonebook.h"
#include "rpcconnection.h"
#include "tarvoclient.h"
#include "tarvodataconnection.h"
#include "tarvoserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

// Holds the process at its limit of open files: the soft limit is lowered
// close to what is open now and the rest is filled with copies of one file.
// Everything is given back when it goes.
class DescriptorExhaustion
{
public:
    DescriptorExhaustion()
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(spare) + 16;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int i = 0; i < 64; ++i) {
            const int copy = ::fcntl(spare, F_DUPFD_CLOEXEC, 0);
            if (copy < 0)
                break;
            fillers.push_back(copy);
        }
    }
    ~DescriptorExhaustion()
    {
        for (int fd : fillers)
            ::close(fd);
        if (spare >= 0)
            ::close(spare);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    bool full() const { return ::fcntl(spare, F_DUPFD_CLOEXEC, 0) < 0 && errno == EMFILE; }
    // Frees one descriptor.
    void release()
    {
        if (!fillers.empty()) {
            ::close(fillers.back());
            fillers.pop_back();
        }
    }

private:
    rlimit saved {};
    int spare = -1;
    std::vector<int> fillers;
};

// Output bounds for one test; the defaults come back when the result goes.
auto outputBoundsForTest(qint64 soft, qint64 hard)
{
    RpcConnection::setOutputBoundsForTesting(soft, hard);
    return qScopeGuard([] {
        RpcConnection::setOutputBoundsForTesting(RpcConnection::defaultSoftOutputBound,
                                                 RpcConnection::defaultHardOutputBound);
    });
}

// Two hundred contacts "Contributor <n><suffix>".
void addContributors(PhoneBook &book, const QString &suffix)
{
    for (int i = 0; i < 200; ++i) {
        PhoneBookEntry entry;
        entry.name = QStringLiteral("Contributor %1").arg(i) + suffix;
        book.add(entry);
    }
}

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Reads one whole frame from a raw socket: header fields and body.
struct Frame
{
    RpcFrameHeader header;
    QByteArray body;
};

bool readFrame(QTcpSocket &socket, Frame &frame)
{
    if (!QTest::qWaitFor([&] { return socket.bytesAvailable() >= rpcFrameHeaderSize; }, 5000))
        return false;
    const QByteArray head = socket.peek(rpcFrameHeaderSize);
    frame.header = RpcFrameHeader::read(head.constData());
    const qint64 length = frame.header.length;
    if (!QTest::qWaitFor([&] { return socket.bytesAvailable() >= length; }, 5000))
        return false;
    frame.body = socket.read(length).mid(rpcFrameHeaderSize);
    return true;
}

QByteArray frameBytes(qint32 id, quint32 type, const std::string &body)
{
    QByteArray bytes;
    rpcAppendFrame(bytes, id, type, 0, body);
    return bytes;
}

} // namespace

class TestTarvoServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void acceptAndLeave();
    void rawRequestsAndSignals();
    void frameErrorClosesTheConnection();
    void broadcastReachesConnectedOperators();
    void broadcastDatagramOnlyToRegisteredPorts();
    void operatorThatDoesNotReadIsDropped();
    void readingOperatorKeepsItsLinkThroughABurst();
    void levelPortFreedWithTheServer();
    void startAndStop();
    void listensOnceThePortFrees();
    void acceptsAgainAfterAcceptError();
    void noSpinAtTheDescriptorLimit();
    void codecLinksAgainAtTheDescriptorLimit();
    void idleOperatorLinksKeepNoTimer();
    void deferredAnswer_data();
    void deferredAnswer();
    void operatorLeavesWhileAnswerPending();
    void passwordMaskedInLog();
    void requestItemsCollectedUpToTheBound_data();
    void requestItemsCollectedUpToTheBound();
    void phoneBookImportAndExport();

private:
    quint16 startServer();

    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<TarvoServer> server;
};

void TestTarvoServer::init()
{
    log = std::make_unique<MessageRecorder>();
    server = std::make_unique<TarvoServer>();
    server->listeningPort = 0;
}

void TestTarvoServer::cleanup()
{
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.reset();
}

quint16 TestTarvoServer::startServer()
{
    server->start();
    return server->listener.serverPort();
}

void TestTarvoServer::acceptAndLeave()
{
    QList<bool> inClients;
    QPointer<TarvoClient> seen;
    connect(server.get(), &TarvoServer::clientChanged, this, [&](const TarvoClient &client) {
        auto *object = const_cast<TarvoClient *>(&client);
        inClients.append(server->clients.contains(object));
        seen = object;
    });
    auto link = std::make_unique<OperatorLink>(startServer());
    QVERIFY(link->isConnected());

    // The first signal comes while the link comes up, before the object is known.
    QTRY_COMPARE(inClients, (QList<bool>{false, true}));
    QCOMPARE(server->clients.size(), 1);
    QVERIFY(seen);
    // An IPv4 operator is named in IPv4 text, not as a mapped IPv6 address.
    QCOMPARE(seen->connection.address, QStringLiteral("127.0.0.1"));
    QCOMPARE(log->count(QStringLiteral("Client(127.0.0.1:%1)::connectionChanged(state=3)")
                            .arg(seen->connection.port)),
             1);

    // Closing, then gone: the last signal comes once the object has left.
    link.reset();
    QTRY_VERIFY(inClients.size() > 2 && !inClients.last());
    QVERIFY(server->clients.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!seen);
}

void TestTarvoServer::rawRequestsAndSignals()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, startServer());
    QVERIFY(socket.waitForConnected(5000));

    // A request is answered under its own id with exactly the reply body.
    socket.write(frameBytes(42, RpcMessage::RequestMessage, "PARAM;target:general;GET:heartbeat;"));
    Frame frame;
    QVERIFY(readFrame(socket, frame));
    QCOMPARE(frame.header.id, 42);
    QCOMPARE(frame.header.type, quint32(RpcMessage::ResponseMessage));
    QCOMPARE(frame.header.errorCode, 0);
    QCOMPARE(frame.body, QByteArray("PARAM;heartbeat:alive;return:OK;"));

    // An operator may only send requests.
    socket.write(frameBytes(77, RpcMessage::SignalMessage, "EVENT;eventType:x;"));
    QVERIFY(readFrame(socket, frame));
    QCOMPARE(frame.header.id, 77);
    QCOMPARE(frame.header.type, quint32(RpcMessage::ErrorMessage));
    QCOMPARE(frame.header.errorCode, int(RpcConnection::UnexpectedMessageError));
    QCOMPARE(frame.header.length, quint32(rpcFrameHeaderSize));
    QVERIFY(frame.body.isEmpty());
}

void TestTarvoServer::frameErrorClosesTheConnection()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, startServer());
    QVERIFY(socket.waitForConnected(5000));
    QTRY_COMPARE(server->clients.size(), 1);

    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.write(QByteArray(rpcFrameHeaderSize, 'x'));
    QVERIFY(closed.wait(5000));
    QTRY_VERIFY(server->clients.isEmpty());
    QVERIFY(log->count(QStringLiteral("::connectionError(error=-8, broken frame: link closed)")) == 1);
}

void TestTarvoServer::broadcastReachesConnectedOperators()
{
    const quint16 port = startServer();
    OperatorLink first(port);
    OperatorLink second(port);
    QTRY_COMPARE(server->clients.size(), 2);

    CommandMessage body(CommandMessage::EventKind);
    body.setField("eventType", "deviceStatus");
    server->broadcast(RpcMessage::createSignal(body));
    QTRY_COMPARE(first.signalMessages.size(), 1);
    QTRY_COMPARE(second.signalMessages.size(), 1);
    QCOMPARE(first.signalMessages.first().body, body);
}

void TestTarvoServer::operatorThatDoesNotReadIsDropped()
{
    // One operator asks for the phone book over and over and reads nothing;
    // events keep coming. The server holds back its requests, keeps what it
    // owes it within the bound, then drops it; the other operator gets every
    // event and its answers.
    constexpr qint64 hard = 2 * 1024 * 1024;
    const auto restore = outputBoundsForTest(64 * 1024, hard);
    addContributors(server->phoneBook, QString());
    const quint16 port = startServer();
    OperatorLink other(port);
    QTcpSocket stalled;
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(stalled.waitForConnected(5000));
    QTRY_COMPARE(server->clients.size(), 2);
    QByteArray requests;
    for (int i = 1; i <= 500; ++i)
        requests += frameBytes(i, RpcMessage::RequestMessage, "PARAM;target:directory;LIST:bookEntry;");
    stalled.write(requests);

    CommandMessage body(CommandMessage::EventKind);
    body.setField("eventType", "textField");
    body.setField("text", std::string(16 * 1024, 'x'));
    int sent = 0;
    for (; sent < 2000 && server->clients.size() == 2; ++sent) {
        server->broadcast(RpcMessage::createSignal(body));
        for (TarvoClient *client : server->clients.keys())
            QVERIFY(client->connection.unsentBytes() <= hard + 64 * 1024);
        QCoreApplication::processEvents();
    }
    QCOMPARE(server->clients.size(), 1);
    QCOMPARE(log->count(QStringLiteral("peer does not read")), 1);
    QTRY_COMPARE(other.signalMessages.size(), sent);
    QCOMPARE(other.call("PARAM;target:general;GET:heartbeat;").body.value("heartbeat"),
             std::string_view("alive"));
}

void TestTarvoServer::broadcastDatagramOnlyToRegisteredPorts()
{
    const quint16 port = startServer();
    QUdpSocket registered;
    QUdpSocket switchedOff;
    QVERIFY(registered.bind(QHostAddress::LocalHost, 0));
    QVERIFY(switchedOff.bind(QHostAddress::LocalHost, 0));

    OperatorLink first(port);
    OperatorLink second(port);
    OperatorLink silent(port);
    const QByteArray setFirst =
        "PARAM;datagramPort:" + QByteArray::number(registered.localPort()) + ";target:general;";
    const QByteArray setSecond =
        "PARAM;datagramPort:" + QByteArray::number(switchedOff.localPort()) + ";target:general;";
    QCOMPARE(first.call(setFirst.constData()).type, RpcMessage::ResponseMessage);
    QCOMPARE(second.call(setSecond.constData()).type, RpcMessage::ResponseMessage);
    QCOMPARE(second.call("PARAM;datagramPort:0;target:general;").type,
             RpcMessage::ResponseMessage);

    CommandMessage body(CommandMessage::EventKind);
    body.setField("eventType", "audioLevels");
    body.setField("txL", "-12");
    const RpcMessage message = RpcMessage::createSignal(7, body);
    server->broadcastDatagram(message);

    QTRY_VERIFY(registered.hasPendingDatagrams());
    const QNetworkDatagram datagram = registered.receiveDatagram();
    QCOMPARE(datagram.data(), message.toByteArray());
    QVERIFY(!registered.hasPendingDatagrams());
    // Both datagrams would have left in the same call, over loopback.
    QVERIFY(!switchedOff.hasPendingDatagrams());
}

void TestTarvoServer::readingOperatorKeepsItsLinkThroughABurst()
{
    // An operator writes a hundred phone-book requests at once and reads
    // every answer. Their answers together are far beyond the hard bound,
    // but each is written only once the peer has taken most of those before.
    constexpr qint64 hard = 256 * 1024;
    const auto restore = outputBoundsForTest(64 * 1024, hard);
    addContributors(server->phoneBook, QStringLiteral(" ") + QString(200, QLatin1Char('x')));
    OperatorLink reader(startServer());
    QTRY_COMPARE(server->clients.size(), 1);
    // No time-out: a sanitizer build on a busy machine takes seconds over a
    // hundred answers, which is no fault of the link's.
    const RpcMessage request = RpcMessage::createRequest(
        CommandMessage(std::string_view("PARAM;target:directory;LIST:bookEntry;")));
    QList<RpcAsyncCall> calls;
    for (int i = 0; i < 100; ++i)
        calls << reader.connection.asyncCall(request, 0);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(calls.cbegin(), calls.cend(),
                                         [](const RpcAsyncCall &c) { return c.isFinished(); }),
                             30000);
    qint64 answered = 0;
    for (const RpcAsyncCall &call : std::as_const(calls)) {
        const RpcMessage answer = RpcMessage::fromAsyncCall(call);
        QVERIFY2(answer.type == RpcMessage::ResponseMessage,
                 qPrintable(QString::number(answer.errorCode)));
        answered += qint64(answer.body.textSize());
    }
    QVERIFY2(answered > 2 * hard, qPrintable(QString::number(answered)));
    QCOMPARE(server->clients.size(), 1);
    QCOMPARE(log->count(QStringLiteral("peer does not read")), 0);
}

void TestTarvoServer::levelPortFreedWithTheServer()
{
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 levelPort = probe.localPort();
    probe.close();
    {
        TarvoServer owner;
        // A child of the server left out of its map: its socket, held by the
        // server's relay, goes with the server all the same.
        auto *device = new TarvoDevice(5, &owner);
        device->setDatagramPort(levelPort);
        device->connect();
        QVERIFY(device->relaySource() != 0);
    }
    QUdpSocket again;
    QVERIFY(again.bind(QHostAddress::AnyIPv4, levelPort));
}

void TestTarvoServer::startAndStop()
{
    server->stop(); // before start: nothing
    QVERIFY(!server->started);

    QTcpServer codec;
    QVERIFY(codec.listen(QHostAddress::LocalHost, 0));
    auto *device = new FakeDevice(1, server.get());
    device->setPort(codec.serverPort());

    const quint16 port = startServer();
    server->start();
    QCOMPARE(server->listener.serverPort(), port);
    QVERIFY(codec.waitForNewConnection(5000));
    QTcpSocket *codecSide = codec.nextPendingConnection();
    QTRY_COMPARE(device->connectionState(), int(RpcConnection::ConnectedState));
    QVERIFY(!codec.hasPendingConnections());

    OperatorLink link(port);
    QTRY_COMPARE(server->clients.size(), 1);
    QPointer<TarvoClient> client = server->clients.firstKey();
    int changes = 0;
    connect(server.get(), &TarvoServer::clientChanged, this, [&] { ++changes; });

    QSignalSpy codecClosed(codecSide, &QTcpSocket::disconnected);
    server->stop();
    QVERIFY(!client);
    QVERIFY(server->clients.isEmpty());
    QCOMPARE(changes, 0);
    QVERIFY(!server->listener.isListening());
    QVERIFY(codecClosed.wait(5000));
    QTRY_VERIFY(!link.isConnected());
    // Devices stay configured; only their links are closed.
    QCOMPARE(server->devices.size(), 1);
}

void TestTarvoServer::listensOnceThePortFrees()
{
    // The port is taken: the engine runs on (the codec links), says why
    // operators cannot connect, and listens once the port is free again.
    auto occupant = std::make_unique<QTcpServer>();
    QVERIFY(occupant->listen(QHostAddress::AnyIPv4, 0));
    const quint16 port = occupant->serverPort();
    QTcpServer codec;
    QVERIFY(codec.listen(QHostAddress::LocalHost, 0));
    auto *device = new FakeDevice(1, server.get());
    device->setPort(codec.serverPort());
    server->listeningPort = port;
    server->listening.setRetryMilliseconds(20);
    QSignalSpy changes(server.get(), &TarvoServer::operatorListeningChanged);

    server->start();
    QVERIFY(!server->listener.isListening());
    QCOMPARE(server->listening.state(), ListenerKeeper::Retrying);
    QCOMPARE(changes.count(), 1);
    QVERIFY(server->listening.description().startsWith(
        QStringLiteral("Operators cannot connect on port %1: ").arg(port)));
    QVERIFY(server->listening.description().endsWith(QStringLiteral("; trying again every 20 ms")));
    QVERIFY(codec.waitForNewConnection(5000));
    QTRY_COMPARE(device->connectionState(), int(RpcConnection::ConnectedState));

    // Several tries fail; the log says so once, and the state stays.
    QTRY_VERIFY(server->listening.attempts() >= 4);
    QCOMPARE(log->count(QStringLiteral("Server::start(port=%1) failed to listen: ").arg(port)), 1);
    QCOMPARE(log->count(QStringLiteral("trying again every 20 ms")), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(log->count(QStringLiteral("device restart disabled")), 1);

    occupant.reset();
    QVERIFY(changes.wait(5000));
    QVERIFY(server->listener.isListening());
    QCOMPARE(server->listening.state(), ListenerKeeper::Listening);
    QCOMPARE(server->listening.description(),
             QStringLiteral("Operators can connect on port %1").arg(port));
    QCOMPARE(log->count(QStringLiteral("Server::listen(port=%1) listening for operators on every "
                                       "address again after ")
                            .arg(port)),
             1);
    OperatorLink link(port);
    QTRY_COMPARE(server->clients.size(), 1);

    // Stopped, it neither listens nor tries again.
    server->stop();
    QCOMPARE(server->listening.state(), ListenerKeeper::Closed);
    QVERIFY(!server->listener.isListening());
}

void TestTarvoServer::acceptsAgainAfterAcceptError()
{
    const quint16 port = startServer();
    // What Qt does when the process runs out of file descriptors.
    server->listener.pauseAccepting();
    emit server->listener.acceptError(QAbstractSocket::SocketResourceError);
    QCOMPARE(log->count(QStringLiteral("Server::acceptError(error=")), 1);

    OperatorLink link(port);
    QTRY_COMPARE_WITH_TIMEOUT(server->clients.size(), 1, 5000);
}

void TestTarvoServer::noSpinAtTheDescriptorLimit()
{
    const quint16 port = startServer();
    // One operator in first: the listener has accepted before (and found
    // its backlog empty), as it has in a server that runs for a while.
    OperatorLink first(port);
    QTRY_COMPARE(server->clients.size(), 1);
    int accepted = 0;
    connect(server.get(), &TarvoServer::clientChanged, this, [&] { ++accepted; });

    // An operator connects while the process has no descriptor left to
    // take its socket: the connection waits in the listener's backlog.
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(waiting >= 0);
    const auto closeWaiting = qScopeGuard([waiting] { ::close(waiting); });
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QCOMPARE(::connect(waiting, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    {
        DescriptorExhaustion exhaustion;
        QVERIFY(exhaustion.full());

        // Over a second of the event loop the server neither spins on the
        // listener nor repeats itself in the log.
        const quint64 attemptsBefore = server->listener.acceptAttempts();
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer window;
        window.start();
        QTest::qWait(1500);
        const double cpuShare = (processCpuSeconds() - cpuBefore) / (window.elapsed() / 1000.0);
        QVERIFY2(cpuShare < 0.3, qPrintable(QStringLiteral("cpu share %1").arg(cpuShare)));
        // A retry a second at most while no descriptor frees.
        QVERIFY(server->listener.acceptAttempts() - attemptsBefore <= 4);
        QVERIFY(server->listener.isWaitingForDescriptor());
        QCOMPARE(log->count(QStringLiteral("Server::acceptError(")), 1);
        QCOMPARE(first.call("PARAM;target:general;GET:heartbeat;").type,
                 RpcMessage::ResponseMessage);
        QCOMPARE(accepted, 0);

        // One descriptor frees: the waiting operator is taken.
        exhaustion.release();
        QTRY_VERIFY_WITH_TIMEOUT(accepted > 0, 10000);
    }
    QCOMPARE(server->clients.size(), 2);
}

void TestTarvoServer::codecLinksAgainAtTheDescriptorLimit()
{
    // A codec on a plain listening socket: the system completes its links
    // without this process taking a descriptor for them.
    const int codecListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(codecListener >= 0);
    const auto closeListener = qScopeGuard([codecListener] { ::close(codecListener); });
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(::bind(codecListener, reinterpret_cast<const sockaddr *>(&address), length), 0);
    QCOMPARE(::listen(codecListener, 8), 0);
    QCOMPARE(::getsockname(codecListener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // The codec link retries after 10 ticks, well after the listener's
    // retry of once a second.
    RpcConnection::setTickIntervalForTesting(300);
    const auto restoreTicks = qScopeGuard([] { RpcConnection::setTickIntervalForTesting(0); });
    auto *device = new FakeDevice(1, server.get());
    device->setPort(ntohs(address.sin_port));
    const quint16 port = startServer();
    QTRY_COMPARE(device->connectionState(), int(RpcConnection::ConnectedState));
    const int codecSide = ::accept4(codecListener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(codecSide >= 0);
    const auto closeCodecSide = qScopeGuard([codecSide] { ::close(codecSide); });

    // An operator waits for a descriptor, as a crowd of them would.
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(waiting >= 0);
    const auto closeWaiting = qScopeGuard([waiting] { ::close(waiting); });
    address.sin_port = htons(port);
    QCOMPARE(::connect(waiting, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    DescriptorExhaustion exhaustion;
    QVERIFY(exhaustion.full());
    QTRY_VERIFY(server->listener.isWaitingForDescriptor());

    // The codec's link closes: the descriptor it frees is the codec's to
    // link again, not the waiting operator's.
    QCOMPARE(::shutdown(codecSide, SHUT_RDWR), 0);
    QTRY_VERIFY(device->connectionState() != int(RpcConnection::ConnectedState));
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionState(), int(RpcConnection::ConnectedState), 20000);
    QVERIFY(server->clients.isEmpty());
    QVERIFY(server->listener.isWaitingForDescriptor());
}

void TestTarvoServer::idleOperatorLinksKeepNoTimer()
{
    // Every timer started or stopped costs the event loop time in proportion
    // to all timers: thousands of operator links that each kept one made
    // their coming and going cost the square of their number.
    const quint16 port = startServer();
    OperatorLink first(port);
    OperatorLink second(port);
    QTRY_COMPARE(server->clients.size(), 2);
    QCOMPARE(first.call("PARAM;target:general;GET:heartbeat;").type, RpcMessage::ResponseMessage);
    for (const TarvoClient *client : std::as_const(server->clients)) {
        const QList<QTimer *> timers =
            client->connection.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QVERIFY(!timers.first()->isActive());
    }
}

void TestTarvoServer::deferredAnswer_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("command answers") << true;
    QTest::newRow("codec times out") << false;
}

void TestTarvoServer::deferredAnswer()
{
    QFETCH(bool, succeeds);
    auto *device = new FakeDevice(3, server.get());
    device->mode = FakeCommand::Wait;
    OperatorLink link(startServer());

    const RpcAsyncCall call = link.send("PARAM;target:device.3;GET:deviceState;");
    QTRY_COMPARE(device->commands.size(), 1);
    // Nothing comes back while the command waits in the device: a later
    // request on the same link is answered, this one is not.
    QCOMPARE(link.call("PARAM;target:general;GET:heartbeat;").type, RpcMessage::ResponseMessage);
    QVERIFY(!call.isFinished());

    if (succeeds)
        device->commands.first()->answer();
    else
        device->commands.first()->failWith(RpcConnection::TimeoutError);
    // The operator's link matches the answer to its request by id.
    const RpcMessage answer = OperatorLink::wait(call);
    if (succeeds) {
        QCOMPARE(answer.type, RpcMessage::ResponseMessage);
        QCOMPARE(answer.body.value("return"), std::string_view("OK"));
        QCOMPARE(answer.body.value("target"), std::string_view("device.3"));
    } else {
        QCOMPARE(answer.type, RpcMessage::ErrorMessage);
        QCOMPARE(answer.errorCode, int(RpcConnection::TimeoutError));
    }
}

void TestTarvoServer::operatorLeavesWhileAnswerPending()
{
    auto *device = new FakeDevice(3, server.get());
    device->mode = FakeCommand::Wait;
    auto link = std::make_unique<OperatorLink>(startServer());
    link->send("DO;action:hangupCall;id:4;target:device.3;");
    QTRY_COMPARE(device->commands.size(), 1);

    link.reset();
    QTRY_VERIFY(server->clients.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The command still runs to its end; its answer goes nowhere.
    QPointer<FakeCommand> command = device->commands.first();
    command->answer();
    QVERIFY(command->isCompleted());
    QCOMPARE(log->count(QStringLiteral("::messageCompleted(")), 0);
}

void TestTarvoServer::requestItemsCollectedUpToTheBound_data()
{
    QTest::addColumn<int>("gets");
    QTest::addColumn<int>("lists");
    QTest::addColumn<bool>("refused");

    // Under 512 KiB a body is parsed at once, above in slices.
    QTest::newRow("at the bound") << TarvoServer::maxRequestItems << 0 << false;
    QTest::newRow("one over, parsed at once") << 600 << 401 << true;
    QTest::newRow("1.4 M gets, parsed in slices") << 1400000 << 0 << true;
    QTest::newRow("1.4 M lists after gets, in slices") << 500 << 1400000 << true;
}

// An operator's request of far more items than the server answers is
// refused as one just over the bound, without first collecting every item:
// no block near the size of millions of item strings is ever allocated.
void TestTarvoServer::requestItemsCollectedUpToTheBound()
{
    QFETCH(int, gets);
    QFETCH(int, lists);
    QFETCH(bool, refused);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, startServer());
    QVERIFY(socket.waitForConnected(5000));
    QTRY_COMPARE(server->clients.size(), 1);

    std::string body = "PARAM;target:general;";
    body.reserve(std::size_t(gets + lists) * 7 + 64);
    // Short items, so that 1.4 M of them fit in one frame.
    for (int i = 0; i < gets; ++i)
        body += i == 0 ? "GET:heartbeat;" : "GET:h;";
    for (int i = 0; i < lists; ++i)
        body += "LIST:x;";
    body += "tail:kept;";
    const QByteArray frame = frameBytes(9, RpcMessage::RequestMessage, body);
    body = std::string();

    AllocationCounter::start();
    auto stopCounting = qScopeGuard([] { AllocationCounter::stop(); });
    socket.write(frame);
    Frame answer;
    QVERIFY(QTest::qWaitFor([&] { return socket.bytesAvailable() >= rpcFrameHeaderSize; },
                            60000));
    QVERIFY(readFrame(socket, answer));
    AllocationCounter::stop();

    QCOMPARE(answer.header.id, 9);
    QCOMPARE(answer.header.type, quint32(RpcMessage::ResponseMessage));
    if (refused) {
        // The same answer however far over the bound: fields after the
        // dropped items were read, the items are not echoed.
        QCOMPARE(answer.body, QByteArray("PARAM;cause:105-invalid value;return:ERROR;"
                                         "tail:kept;target:general;"));
    } else {
        QCOMPARE(answer.body,
                 QByteArray("PARAM;h:102-unknown parameter;heartbeat:alive;return:OK;"));
    }
    // Collecting the items would take a vector of 1.4 M strings (tens of
    // MiB in one block); the bounded parse needs none above 1 MiB.
    QVERIFY2(AllocationCounter::largestBlock() < std::size_t(1024 * 1024),
             qPrintable(QString::number(AllocationCounter::largestBlock())));

    // The link goes on serving.
    socket.write(frameBytes(10, RpcMessage::RequestMessage, "PARAM;target:general;GET:heartbeat;"));
    QVERIFY(readFrame(socket, answer));
    QCOMPARE(answer.header.id, 10);
    QCOMPARE(answer.body, QByteArray("PARAM;heartbeat:alive;return:OK;"));
}

void TestTarvoServer::passwordMaskedInLog()
{
    const QString secret = QStringLiteral("s3cr;e\\t");
    server->password = secret;
    auto *device = new FakeDevice(1, server.get());
    device->mode = FakeCommand::Wait;
    OperatorLink link(startServer());

    CommandMessage wrong(CommandMessage::DoKind);
    wrong.setField("action", "rebootDevice");
    wrong.setField("target", "device.1");
    wrong.setField("password", "gu;ess\\");
    const RpcAsyncCall refused =
        link.connection.asyncCall(RpcMessage::createRequest(wrong), rpcDefaultTimeout);
    const RpcMessage refusal = OperatorLink::wait(refused);
    QCOMPARE(refusal.body.value("cause"), std::string_view("100-wrong password"));
    QVERIFY(!refusal.body.hasField("password"));
    QVERIFY(device->commands.isEmpty());

    CommandMessage right = wrong;
    right.setField("password", secret.toStdString());
    const RpcAsyncCall accepted =
        link.connection.asyncCall(RpcMessage::createRequest(right), rpcDefaultTimeout);
    QTRY_COMPARE(device->commands.size(), 1);
    QCOMPARE(device->kinds.first(), TarvoDevice::RebootDeviceCommand);
    // The fake's answer copies the request, password and all.
    device->commands.first()->answer();
    QCOMPARE(OperatorLink::wait(accepted).body.value("return"), std::string_view("OK"));

    QCOMPARE(log->count(QStringLiteral("::messageReceived(message=DO;action:rebootDevice;"
                                       "password:***;target:device.1;)")),
             2);
    QCOMPARE(log->count(QStringLiteral("::messageCompleted(message=DO;action:rebootDevice;"
                                       "password:***;return:OK;target:device.1;)")),
             1);
    for (const QString &line : std::as_const(MessageRecorder::lines)) {
        QVERIFY2(!line.contains(QLatin1String("gu")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("s3cr")), qPrintable(line));
    }
}

void TestTarvoServer::phoneBookImportAndExport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("TarvoManSvr.PhoneBook.xml"));
    const QString exported = dir.filePath(QStringLiteral("export.xml"));
    QVERIFY(server->loadPhoneBook(own)); // a missing file is an empty book
    QVERIFY(server->phoneBook.entries.isEmpty());

    PhoneBookEntry studio;
    studio.name = QStringLiteral("Studio");
    server->phoneBook.entries.insert(studio.name, studio);
    QVERIFY(server->exportPhoneBook(exported));
    QCOMPARE(server->phoneBook.fileName, own);
    QVERIFY(QFile::exists(exported));
    QVERIFY(!QFile::exists(own));

    PhoneBook source;
    PhoneBookEntry van;
    van.setName(QStringLiteral("Van"));
    PhoneBookCallInfo numbers(NumberType::Telephony);
    numbers.addNumber(QStringLiteral("0301234567"));
    QVERIFY(van.setCallInfo(numbers));
    source.entries.insert(van.name, van);
    QVERIFY(server->importPhoneBook(source));
    QCOMPARE(server->phoneBook.fileName, own);
    QCOMPARE(server->phoneBook.entries.keys(), QStringList{QStringLiteral("Van")});
    QVERIFY(QFile::exists(own));

    // What was written is what a later start reads.
    TarvoServer restarted;
    QVERIFY(restarted.loadPhoneBook(own));
    QCOMPARE(restarted.phoneBook.entries.keys(), QStringList{QStringLiteral("Van")});

    // An import the full disk refuses changes neither the file nor the book.
    QFile file(own);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    PhoneBook bigger(source);
    PhoneBookEntry studioB = van;
    studioB.setName(QStringLiteral("Studio B"));
    bigger.entries.insert(studioB.name, studioB);
    {
        FileSizeLimit full(quint64(before.size()));
        QVERIFY(full.isActive());
        QVERIFY(!server->importPhoneBook(bigger));
    }
    QCOMPARE(server->phoneBook.entries.keys(), QStringList{QStringLiteral("Van")});
    QCOMPARE(server->phoneBook.fileName, own);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

QTEST_GUILESS_MAIN(TestTarvoServer)
#include "tst_tarvoserver.moc"
