/*
 * Sends datagrams from a fake codec socket through an AudioLevelRelay and compares what operator
 * sockets receive with frames built by hand. codecLevels() makes the input and relayed() the
 * matching output, both numbered through rxL, so a lost, repeated or mixed-up datagram can be
 * recognised. init() builds a new relay and codec socket for each run, and addSource() gives the
 * relay a bound socket and returns the port to write to. Proof that something is not relayed comes
 * from a short wait or from a good datagram sent behind it, which must arrive first.
 */
#include "audiolevelrelay.h"
#include "commandmessage.h"
#include "rpcmessage.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <memory>
#include <thread>

#include <arpa/inet.h>

namespace {

QByteArray levelsFrame(const QByteArray &body, RpcMessage::MessageType type = RpcMessage::SignalMessage)
{
    RpcMessage frame =
        RpcMessage::createSignal(7, CommandMessage(std::string_view(body.constData(), std::size_t(body.size()))));
    // createSignal() sets the signal type, so a frame of another type with the same body is made
    // by overwriting it.
    frame.type = type;
    return frame.toByteArray();
}

QByteArray codecLevels(int number)
{
    // The number follows a minus sign, so codecLevels(4) carries rxL:-4 and each datagram of a
    // loop is distinct.
    return levelsFrame("EVENT;event_type:audio_levels;rxL:-" + QByteArray::number(number)
                       + ";rxR:-21;txL:-10;txR:-11;");
}

// What operators receive for codecLevels(number) from device deviceId.
QByteArray relayed(quint32 deviceId, int number)
{
    // The operators' form has eventType:audioLevels where the codec wrote event_type:audio_levels,
    // and names the source: relayed(2, 5) holds rxL:-5 and source:device.2.
    const QByteArray body = "EVENT;eventType:audioLevels;rxL:-" + QByteArray::number(number)
        + ";rxR:-21;source:device." + QByteArray::number(deviceId) + ";txL:-10;txR:-11;";
    return RpcMessage::createSignal(CommandMessage(std::string_view(body.constData(), std::size_t(body.size()))))
        .toByteArray();
}

// Registers the bound socket as operator key.
void addOperator(AudioLevelRelay &relay, quint64 key, const QUdpSocket &socket)
{
    // An unbound socket has local port 0, which would take the operator away instead of adding it.
    relay.setOperator(key, socket.localAddress(), socket.localPort());
}

// The next datagram on the socket, waiting for it; empty when none came.
QByteArray nextDatagram(QUdpSocket &socket)
{
    // This wait blocks the thread and runs no event loop, which is enough because the relay
    // forwards on threads of its own.
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(5000))
        return QByteArray();
    return socket.receiveDatagram().data();
}

} // namespace

// The relay's threads between the codecs' sockets and the operators: exact
// bytes to every registered operator and to no other, only the codec's own
// audio levels, and operators coming and going while datagrams flow.
class TestAudioLevelRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toEveryRegisteredOperatorOnly();
    void dropsAllButTheCodecsLevels_data();
    void dropsAllButTheCodecsLevels();
    void operatorsComeAndGoWhileDatagramsFlow();
    void removedSourceIsClosed();
    void sendFromTheCallersThread();
    void operatorTable_data();
    void operatorTable();
    void bindFailureReadsAsQtSocketsDo();

private:
    quint16 addSource(quint32 deviceId, const QString &codecAddress = QStringLiteral("127.0.0.1"));

    std::unique_ptr<AudioLevelRelay> relay;
    std::unique_ptr<QUdpSocket> codec;
    // In the order of the addSource() calls, so that a test can remove the source it added.
    QList<quint64> handles;
};

void TestAudioLevelRelay::initTestCase()
{
    // Loopback needs no proxy; asking the system for one starts a thread of
    // the proxy library, which ThreadSanitizer cannot see into.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestAudioLevelRelay::init()
{
    // Two threads, and a new relay for every test function and data row, so no operator or source
    // carries over.
    relay = std::make_unique<AudioLevelRelay>(2);
    codec = std::make_unique<QUdpSocket>();
    QVERIFY(codec->bind(QHostAddress::LocalHost, 0));
    handles.clear();
}

void TestAudioLevelRelay::cleanup()
{
    relay.reset();
    codec.reset();
}

quint16 TestAudioLevelRelay::addSource(quint32 deviceId, const QString &codecAddress)
{
    QString error;
    // Port 0 lets the system choose, and the number is read back from the bound socket. A result
    // of 0 tells the caller that binding failed; no handle is recorded then. Once passed to
    // addSource() the descriptor is the relay's to close, which removedSourceIsClosed() checks.
    const int socket = AudioLevelRelay::bindSocket(0, &error);
    if (socket < 0)
        return 0;
    const quint16 port = AudioLevelRelay::localPort(socket);
    handles.append(relay->addSource(socket, codecAddress, deviceId));
    return port;
}

void TestAudioLevelRelay::toEveryRegisteredOperatorOnly()
{
    // Two devices, so both threads relay.
    const quint16 first = addSource(1);
    const quint16 second = addSource(2);
    QVERIFY(first && second);
    QUdpSocket operators[3];
    for (QUdpSocket &socket : operators)
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
    // The third socket is bound but not registered, so whatever reaches it is a failure.
    addOperator(*relay, 1, operators[0]);
    addOperator(*relay, 2, operators[1]);

    // The datagrams alternate between the devices: i = 3 goes to the second port and comes back as
    // device 2 with rxL:-3. Waiting for both operators in each round keeps the order fixed
    // although two threads relay.
    for (int i = 0; i < 20; ++i) {
        codec->writeDatagram(codecLevels(i), QHostAddress::LocalHost, i % 2 ? second : first);
        for (int o = 0; o < 2; ++o)
            QCOMPARE(nextDatagram(operators[o]), relayed(i % 2 ? 2 : 1, i));
    }
    QVERIFY(!operators[2].hasPendingDatagrams());
    // Allows for a delivery that is still on its way.
    QVERIFY(!operators[2].waitForReadyRead(50));
    // The count is of copies sent, not datagrams received: 20 datagrams to 2 operators make 40.
    QCOMPARE(relay->relayedCount(), quint64(40));
}

void TestAudioLevelRelay::dropsAllButTheCodecsLevels_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("codecAddress");

    QTest::newRow("from a foreign sender") << codecLevels(9) << QStringLiteral("127.0.0.2");
    // The codec socket is bound to IPv4 loopback, so its datagrams cannot come from this address.
    QTest::newRow("codec address not IPv4") << codecLevels(9) << QStringLiteral("::1");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("127.0.0.1");
    // A body alone, without the frame header in front of it.
    QTest::newRow("garbage") << QByteArray("EVENT;event_type:audio_levels;") << QStringLiteral("127.0.0.1");
    QTest::newRow("frame cut short") << codecLevels(9).left(30) << QStringLiteral("127.0.0.1");
    QTest::newRow("request, not signal")
        << levelsFrame("EVENT;event_type:audio_levels;rxL:-9;", RpcMessage::RequestMessage)
        << QStringLiteral("127.0.0.1");
    QTest::newRow("INFO body") << levelsFrame("INFO;event_type:audio_levels;rxL:-9;")
                               << QStringLiteral("127.0.0.1");
    QTest::newRow("other event type") << levelsFrame("EVENT;event_type:rebooting;rxL:-9;")
                                      << QStringLiteral("127.0.0.1");
}

void TestAudioLevelRelay::dropsAllButTheCodecsLevels()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, codecAddress);

    // When the row gives the first device another codec address, good levels sent to its port
    // would be dropped too. The second device then takes the follow-up datagram.
    const quint16 dropping = addSource(1, codecAddress);
    const quint16 relaying = addSource(2);
    QUdpSocket meters;
    QVERIFY(meters.bind(QHostAddress::LocalHost, 0));
    addOperator(*relay, 1, meters);

    // On the same socket, behind the dropped one, the codec's levels come alone.
    codec->writeDatagram(datagram, QHostAddress::LocalHost, dropping);
    if (codecAddress == QLatin1String("127.0.0.1"))
        codec->writeDatagram(codecLevels(1), QHostAddress::LocalHost, dropping);
    else
        codec->writeDatagram(codecLevels(1), QHostAddress::LocalHost, relaying);
    // The follow-up must be the first to arrive. It carries rxL:-1, while the rows with
    // well-formed levels use 9, so a datagram let through by mistake differs.
    QCOMPARE(nextDatagram(meters), relayed(codecAddress == QLatin1String("127.0.0.1") ? 1 : 2, 1));
    // Where the two datagrams went to different sockets, nothing orders them, so this wait also
    // catches one relayed late.
    QVERIFY(!meters.waitForReadyRead(50));
}

void TestAudioLevelRelay::operatorsComeAndGoWhileDatagramsFlow()
{
    const quint16 port = addSource(3);
    QUdpSocket steady;
    QUdpSocket coming;
    QVERIFY(steady.bind(QHostAddress::LocalHost, 0));
    QVERIFY(coming.bind(QHostAddress::LocalHost, 0));
    addOperator(*relay, 1, steady);

    std::atomic<bool> stop{false};
    // Adds and removes operator 2 without pause while the relay's threads are sending. The removal
    // after the loop leaves the same end state whichever way toggle stood when stop was seen.
    std::thread changer([&] {
        bool toggle = false;
        while (!stop.load()) {
            if (toggle)
                addOperator(*relay, 2, coming);
            else
                relay->removeOperator(2);
            toggle = !toggle;
            std::this_thread::yield();
        }
        relay->removeOperator(2);
    });
    constexpr int count = 500;
    // Starts below the first number, so that datagram 0 passes the test for rising numbers.
    int lastComing = -1;
    for (int i = 0; i < count; ++i) {
        // The next datagram is written only after the steady operator has received this one, which
        // keeps the sockets' buffers from filling up and losing data.
        codec->writeDatagram(codecLevels(i), QHostAddress::LocalHost, port);
        // The steady operator misses none, byte for byte.
        QCOMPARE(nextDatagram(steady), relayed(3, i));
        // The second operator may get any selection of the datagrams, but each must be whole and
        // none repeated or out of order.
        while (coming.hasPendingDatagrams()) {
            const QByteArray data = coming.receiveDatagram().data();
            const RpcMessage message = RpcMessage::fromByteArray(data);
            // Recovers the number given to codecLevels(): rxL of -37 gives 37, from which the full
            // expected frame is rebuilt.
            const int number = -std::stoi(std::string(message.body.value("rxL")));
            QCOMPARE(data, relayed(3, number));
            QVERIFY(number > lastComing);
            lastComing = number;
        }
    }
    stop = true;
    changer.join();

    // Once gone, an operator receives nothing more.
    while (coming.waitForReadyRead(20))
        coming.receiveDatagram();
    // The loop used numbers 0 to 499, so 500 cannot be confused with a datagram left over from it.
    codec->writeDatagram(codecLevels(count), QHostAddress::LocalHost, port);
    QCOMPARE(nextDatagram(steady), relayed(3, count));
    QVERIFY(!coming.waitForReadyRead(50));
}

void TestAudioLevelRelay::removedSourceIsClosed()
{
    const quint16 port = addSource(4);
    QUdpSocket meters;
    QVERIFY(meters.bind(QHostAddress::LocalHost, 0));
    addOperator(*relay, 1, meters);
    // Shows first that the source relays, so that the checks after the removal mean something.
    codec->writeDatagram(codecLevels(1), QHostAddress::LocalHost, port);
    QCOMPARE(nextDatagram(meters), relayed(4, 1));

    relay->removeSource(handles.takeFirst());
    relay->removeSource(12345); // unknown: nothing
    // The port is free again, so nothing of it can be relayed.
    QUdpSocket again;
    // This bind would fail while the relay still held the port.
    QVERIFY(again.bind(QHostAddress::AnyIPv4, port));
}

void TestAudioLevelRelay::sendFromTheCallersThread()
{
    QUdpSocket meters;
    QUdpSocket others;
    QVERIFY(meters.bind(QHostAddress::LocalHost, 0));
    QVERIFY(others.bind(QHostAddress::LocalHost, 0));
    relay->send(relayed(5, 5)); // no operator yet: goes nowhere
    addOperator(*relay, 1, meters);
    addOperator(*relay, 2, others);
    // send() takes a frame already in the operators' form and passes it on unchanged. The earlier
    // frame carried 5 and this one 6, so a late copy of the first would fail the comparison.
    relay->send(relayed(5, 6));
    QCOMPARE(nextDatagram(meters), relayed(5, 6));
    QCOMPARE(nextDatagram(others), relayed(5, 6));
    QVERIFY(!meters.hasPendingDatagrams());
}

void TestAudioLevelRelay::operatorTable_data()
{
    // Each row gives the address that takes over key 7, and whether datagrams reach it.
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("otherGets");

    // The second operator replaces the first under the same key.
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("IPv4, given mapped") << QStringLiteral("::ffff:127.0.0.1") << true;
    QTest::newRow("IPv6") << QStringLiteral("::1") << true;
    QTest::newRow("any-address: none") << QStringLiteral("0.0.0.0") << false;
    QTest::newRow("null: none") << QString() << false;
}

void TestAudioLevelRelay::operatorTable()
{
    QFETCH(QString, other);
    QFETCH(bool, otherGets);

    const QHostAddress address(other);
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol
                      && !other.startsWith(QLatin1String("::ffff:"));
    QUdpSocket first;
    QUdpSocket second;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0));
    // The rows without a usable address get a bound socket too, so the port is real and the
    // address alone decides the outcome.
    if (!second.bind(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, 0))
        QSKIP("No IPv6 loopback on this machine");
    const quint16 port = addSource(6);

    // Changes apply to the very next datagram, sent by the threads or by the
    // caller.
    addOperator(*relay, 7, first);
    relay->setOperator(7, address, second.localPort());
    // The first round goes through a relay thread, the second through the calling thread; both
    // must see the same operators.
    for (int i = 0; i < 2; ++i) {
        if (i == 0)
            codec->writeDatagram(codecLevels(1), QHostAddress::LocalHost, port);
        else
            relay->send(relayed(6, 1));
        if (otherGets)
            QCOMPARE(nextDatagram(second), relayed(6, 1));
        else
            QVERIFY(!second.waitForReadyRead(50));
        // The first socket held key 7 until it was replaced, so a copy here would mean the old
        // entry was kept.
        QVERIFY(!first.hasPendingDatagrams());
    }

    // A port of 0 takes the operator away, as removing it does.
    addOperator(*relay, 8, first);
    relay->setOperator(8, QHostAddress::LocalHost, 0);
    relay->removeOperator(7);
    relay->removeOperator(9); // unknown: nothing
    // Key 7 is removed, key 8 was taken away by port 0 and key 9 never existed, so no operator is
    // left to receive this.
    relay->send(relayed(6, 2));
    QVERIFY(!first.waitForReadyRead(50));
    QVERIFY(!second.hasPendingDatagrams());
}

void TestAudioLevelRelay::bindFailureReadsAsQtSocketsDo()
{
    QUdpSocket taken;
    // The system picks a free port, which stays occupied for as long as this socket lives.
    QVERIFY(taken.bind(QHostAddress::AnyIPv4, 0));
    QString error;
    QCOMPARE(AudioLevelRelay::bindSocket(taken.localPort(), &error), -1);
    // A Qt socket is made to fail on the same port, so the expected wording comes from Qt itself
    // and is not fixed in the test.
    QUdpSocket second;
    QVERIFY(!second.bind(QHostAddress::AnyIPv4, taken.localPort()));
    QCOMPARE(error, second.errorString());
}

// Gives the test a QCoreApplication, so it needs no display.
QTEST_GUILESS_MAIN(TestAudioLevelRelay)
#include "tst_audiolevelrelay.moc"
