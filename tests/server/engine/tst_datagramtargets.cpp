#include "messagerecorder.h"
#include "rawoperator.h"
#include "rpcmessage.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <memory>
#include <thread>

// An operator's datagram port takes effect, or stops, before the answer to
// it: the codec's very next level datagram follows the change. The operator
// works from a thread of its own, as a real one does from its own machine,
// while the server runs on the event loop.
class TestDatagramTargets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nextDatagramFollowsTheAnswer_data();
    void nextDatagramFollowsTheAnswer();

private:
    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<TarvoServer> server;
};

namespace {

// The level datagram a codec sends; number goes out as rxL.
QByteArray codecLevels(int number)
{
    const std::string body =
        "EVENT;event_type:audio_levels;rxL:-" + std::to_string(number) + ";rxR:-1;txL:-1;txR:-1;";
    return RpcMessage::createSignal(7, CommandMessage(std::string_view(body))).toByteArray();
}

std::string registrationFor(const QUdpSocket &meters)
{
    return "PARAM;datagramPort:" + std::to_string(meters.localPort()) + ";target:general;";
}

// The rxL number of a relayed datagram; -1 when there is none.
int levelNumber(const QByteArray &datagram)
{
    const RpcMessage message = RpcMessage::fromByteArray(datagram);
    const std::string_view value = message.body.value("rxL");
    if (value.size() < 2 || value.front() != '-')
        return -1;
    return std::stoi(std::string(value.substr(1)));
}

} // namespace

void TestDatagramTargets::init()
{
    log = std::make_unique<MessageRecorder>();
    server = std::make_unique<TarvoServer>();
    server->listeningPort = 0;
}

void TestDatagramTargets::cleanup()
{
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.reset();
}

void TestDatagramTargets::nextDatagramFollowsTheAnswer_data()
{
    QTest::addColumn<QHostAddress>("operatorAddress");
    QTest::newRow("IPv4") << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6") << QHostAddress(QHostAddress::LocalHostIPv6);
}

void TestDatagramTargets::nextDatagramFollowsTheAnswer()
{
    QFETCH(QHostAddress, operatorAddress);

    QUdpSocket probe;
    if (!probe.bind(operatorAddress, 0))
        QSKIP("No such loopback address on this machine");
    probe.close();
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 levelPort = probe.localPort();
    probe.close();

    auto *device = new TarvoDevice(3, server.get());
    device->setAddress(QStringLiteral("127.0.0.1"));
    device->setDatagramPort(levelPort);
    server->devices.insert(3, device);
    server->start();
    QVERIFY(device->relaySource() != 0);
    const quint16 port = server->listener.serverPort();

    // Each round: register, then the next datagram must arrive; switch off,
    // then the next must not (it would come before the next round's one).
    constexpr int rounds = 100;
    std::atomic<bool> finished{false};
    int answered = 0;
    int missedAfterRegistering = 0;
    int arrivedAfterSwitchingOff = 0;
    QString failure;
    std::thread operatorThread([&] {
        const auto done = qScopeGuard([&] { finished = true; });
        // The operator's meters; a second operator registered throughout
        // (its witness) shows when the relay has handled a datagram; the
        // codec's sending socket (codecs are IPv4).
        QUdpSocket meters;
        QUdpSocket witnessMeters;
        QUdpSocket codecSide;
        RawOperator link(operatorAddress, port);
        RawOperator witness(operatorAddress, port);
        if (!meters.bind(operatorAddress, 0) || !witnessMeters.bind(operatorAddress, 0)
            || !codecSide.bind(QHostAddress::LocalHost, 0) || !link.isConnected()
            || !witness.isConnected()
            || !witness.call(registrationFor(witnessMeters)).contains("return:OK;")) {
            failure = QStringLiteral("operators could not bind or connect");
            return;
        }
        const std::string registration = registrationFor(meters);
        // Sends the codec's datagram and waits until the witness has it.
        const auto sendLevels = [&](int number) {
            codecSide.writeDatagram(codecLevels(number), QHostAddress::LocalHost, levelPort);
            while (witnessMeters.hasPendingDatagrams() || witnessMeters.waitForReadyRead(10000)) {
                if (levelNumber(witnessMeters.receiveDatagram().data()) == number)
                    return true;
            }
            return false;
        };
        // Requests behind each change keep the server busy after its answer,
        // as other operators' requests do on air.
        const auto queueWork = [&link] {
            for (int i = 0; i < 200; ++i)
                link.queueBehind("PARAM;target:general;GET:heartbeat;");
        };
        for (int round = 0; round <= rounds; ++round) {
            queueWork();
            if (!link.call(registration).contains("return:OK;") || !sendLevels(2 * round))
                return;
            // Anything switched off before comes ahead of this one.
            int number = -1;
            while (number != 2 * round
                   && (meters.hasPendingDatagrams() || meters.waitForReadyRead(3000))) {
                number = levelNumber(meters.receiveDatagram().data());
                if (number == 2 * round - 1)
                    ++arrivedAfterSwitchingOff;
            }
            if (number != 2 * round)
                ++missedAfterRegistering;
            ++answered;
            if (round == rounds)
                break;
            queueWork();
            if (!link.call("PARAM;datagramPort:0;target:general;").contains("return:OK;")
                || !sendLevels(2 * round + 1))
                return;
        }
    });
    // A plain event loop, as the server program runs, until the operator is
    // done: every wait of its own ends after a time-out.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (finished.load())
            loop.quit();
    });
    check.start(20);
    loop.exec();
    operatorThread.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(answered, rounds + 1);
    // Both directions reported together.
    QVERIFY2(missedAfterRegistering == 0 && arrivedAfterSwitchingOff == 0,
             qPrintable(QStringLiteral("missed after registering: %1, arrived after switching "
                                       "off: %2 (of %3)")
                            .arg(missedAfterRegistering)
                            .arg(arrivedAfterSwitchingOff)
                            .arg(rounds)));
}

QTEST_GUILESS_MAIN(TestDatagramTargets)
#include "tst_datagramtargets.moc"
