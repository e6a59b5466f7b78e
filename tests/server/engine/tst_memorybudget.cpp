#include "messagerecorder.h"
#include "operatorlink.h"
#include "rawpeer.h"
#include "rpcmessage.h"
#include "tarvoclient.h"
#include "tarvoserver.h"

#include <QFile>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

// The resident size of this process, from the kernel.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// A hostile peer sends through a buffer of this size, so that what it
// sends or leaves unread costs this process no memory of its own: only the
// server's part counts.
constexpr int peerSendBuffer = 64 * 1024;

// A heartbeat request padded to the largest frame, under id 7.
QByteArray largestHeartbeatFrame()
{
    QByteArray frame(qsizetype(rpcMaxFrameLength), 'x');
    RpcFrameHeader header;
    header.length = rpcMaxFrameLength;
    header.id = 7;
    header.type = RpcMessage::RequestMessage;
    header.write(frame.data());
    const QByteArray request("PARAM;target:general;GET:heartbeat;pad:");
    frame.replace(rpcFrameHeaderSize, request.size(), request);
    return frame;
}

} // namespace

// The memory all links of the server hold together stays within the budget
// whatever hostile peers do, and the operators who behave keep being served.
class TestMemoryBudget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nonReadingOperatorsUnderBroadcasts();
    void partialFramesAreHeldBack();
    void idleFramesGoBeforeAnActiveOne();

private:
    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<TarvoServer> server;
};

void TestMemoryBudget::init()
{
    // Debug lines would copy every message whole into the recorder, and
    // this test measures memory.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    log = std::make_unique<MessageRecorder>();
    server = std::make_unique<TarvoServer>();
    server->listeningPort = 0;
}

void TestMemoryBudget::cleanup()
{
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.reset();
    QLoggingCategory::setFilterRules(QString());
}

void TestMemoryBudget::nonReadingOperatorsUnderBroadcasts()
{
    // Eight operators read nothing while text fields of 1 MiB go to every
    // operator. Each alone stays far below its own bound of 32 MiB; together
    // they reach the budget, and the ones holding the most are dropped. The
    // operator who reads gets every event and its answers.
    constexpr qint64 budget = 16 * mebibyte;
    server->memoryBudget = budget;
    server->start();
    const quint16 port = server->listener.serverPort();
    OperatorLink valid(port);
    std::vector<std::unique_ptr<RawPeer>> stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<RawPeer>(port, 4096, peerSendBuffer));
        QVERIFY(stalled.back()->connected);
    }
    QTRY_COMPARE(server->clients.size(), 9);

    CommandMessage body(CommandMessage::EventKind);
    body.setField("eventType", "textField");
    body.setField("text", std::string(std::size_t(mebibyte), 'x'));
    const qint64 residentBefore = residentBytes();
    qint64 residentPeak = residentBefore;
    qint64 heldPeak = 0;
    for (int sent = 1; sent <= 40; ++sent) {
        server->broadcast(RpcMessage::createSignal(body));
        heldPeak = qMax(heldPeak, server->linkMemory.heldBytes());
        residentPeak = qMax(residentPeak, residentBytes());
        QTRY_COMPARE_WITH_TIMEOUT(valid.signalMessages.size(), 1, 20000);
        valid.signalMessages.clear();
    }
    QVERIFY2(heldPeak <= budget, qPrintable(QString::number(heldPeak)));
    QTRY_COMPARE_WITH_TIMEOUT(server->clients.size(), 1, 20000);
    QVERIFY(log->count(QStringLiteral("memory budget of 16777216 bytes exceeded")) >= 1);
    QCOMPARE(valid.call("PARAM;target:general;GET:heartbeat;").body.value("heartbeat"),
             std::string_view("alive"));
#if !defined(__SANITIZE_ADDRESS__)
    // Without the budget each would have held up to 32 MiB.
    QVERIFY2(residentPeak - residentBefore < budget + 48 * mebibyte,
             qPrintable(QString::number((residentPeak - residentBefore) / mebibyte)));
#endif
}

void TestMemoryBudget::partialFramesAreHeldBack()
{
    // Twelve peers each send a 16 MiB frame less its last byte. Near the
    // budget a link holding much waits, since none of the others has stalled
    // long enough to be dropped in its favour. The operator who behaves
    // is answered meanwhile, and a whole 16 MiB frame is read once the
    // hostile peers are gone.
    constexpr qint64 budget = 32 * mebibyte;
    constexpr int peers = 12;
    server->memoryBudget = budget;
    server->start();
    const quint16 port = server->listener.serverPort();
    OperatorLink valid(port);

    const QByteArray frame = largestHeartbeatFrame();
    const qint64 almost = frame.size() - 1;

    const qint64 residentBefore = residentBytes();
    std::vector<std::unique_ptr<RawPeer>> hostile;
    for (int i = 0; i < peers; ++i) {
        hostile.push_back(std::make_unique<RawPeer>(port, 64 * 1024, peerSendBuffer));
        QVERIFY(hostile.back()->connected);
    }
    QTRY_COMPARE(server->clients.size(), peers + 1);

    // Settled once every hostile link left on the server is held back, every
    // peer sent all it had, or the server has taken nothing more for 3 s.
    // Links that hold alike may all be held back without any being dropped.
    qint64 residentPeak = residentBefore;
    qint64 heldPeak = 0;
    qint64 lastSent = -1;
    QElapsedTimer still;
    auto settled = [&] {
        bool allSent = true;
        qint64 sentNow = 0;
        for (auto &peer : hostile) {
            peer->pump(frame, almost);
            allSent = allSent && peer->sent == almost;
            sentNow += peer->sent;
        }
        QCoreApplication::processEvents();
        heldPeak = qMax(heldPeak, server->linkMemory.heldBytes());
        residentPeak = qMax(residentPeak, residentBytes());
        if (sentNow != lastSent) {
            lastSent = sentNow;
            still.start();
        }
        int heldBack = 0;
        for (const TarvoClient *client : std::as_const(server->clients))
            heldBack += client->connection.isReadingHeldBack() ? 1 : 0;
        return heldBack == server->clients.size() - 1 || allSent || still.elapsed() > 3000;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 120000);
    QVERIFY2(heldPeak <= budget, qPrintable(QString::number(heldPeak)));
    // Twelve peers with almost 16 MiB each cannot all have been taken whole.
    qint64 taken = 0;
    for (auto &peer : hostile)
        taken += peer->sent;
    QVERIFY(taken < qint64(peers) * almost);
    QCOMPARE(valid.call("PARAM;target:general;GET:heartbeat;").body.value("heartbeat"),
             std::string_view("alive"));
#if !defined(__SANITIZE_ADDRESS__)
    // Without the budget the server would hold 192 MiB.
    QVERIFY2(residentPeak - residentBefore < budget + 48 * mebibyte,
             qPrintable(QString::number((residentPeak - residentBefore) / mebibyte)));
#endif

    // What the hostile links held is given back when they go.
    hostile.clear();
    QTRY_COMPARE_WITH_TIMEOUT(server->clients.size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(server->linkMemory.heldBytes(), qint64(0), 20000);
    RawPeer whole(port, 64 * 1024, peerSendBuffer);
    QVERIFY(whole.connected);
    QTRY_VERIFY_WITH_TIMEOUT((whole.pump(frame, frame.size()), whole.receive(),
                              whole.received.size() >= rpcFrameHeaderSize),
                             60000);
    const RpcFrameHeader answer = RpcFrameHeader::read(whole.received.constData());
    QCOMPARE(answer.id, 7);
    QCOMPARE(answer.type, quint32(RpcMessage::ResponseMessage));
}

void TestMemoryBudget::idleFramesGoBeforeAnActiveOne()
{
    // Two peers send 7 MiB of a 16 MiB frame each and stop there; then a
    // third sends a whole 16 MiB frame and reads its answer. Together they
    // are beyond the budget: the idle ones go, the active one is answered.
    constexpr qint64 budget = 32 * mebibyte;
    server->memoryBudget = budget;
    server->start();
    const quint16 port = server->listener.serverPort();
    OperatorLink valid(port);

    const QByteArray frame = largestHeartbeatFrame();

    constexpr qint64 idleShare = 7 * mebibyte;
    constexpr int idlePeers = 2;
    const qint64 residentBefore = residentBytes();
    qint64 residentPeak = residentBefore;
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < idlePeers; ++i) {
        idle.push_back(std::make_unique<RawPeer>(port, 64 * 1024, peerSendBuffer));
        QVERIFY(idle.back()->connected);
    }
    QTRY_COMPARE(server->clients.size(), idlePeers + 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            bool allSent = true;
            for (auto &peer : idle) {
                peer->pump(frame, idleShare);
                allSent = allSent && peer->sent == idleShare;
            }
            return allSent && server->linkMemory.heldBytes() >= idlePeers * (idleShare - mebibyte);
        }(),
        30000);
    // Each costs what it has sent, not the frame it announced.
    QVERIFY2(server->linkMemory.heldBytes()
                 <= idlePeers * (idleShare + idleShare / 4 + mebibyte / 2),
             qPrintable(QString::number(server->linkMemory.heldBytes())));

    RawPeer active(port, 64 * 1024, peerSendBuffer);
    QVERIFY(active.connected);
    qint64 heldPeak = 0;
    QTRY_VERIFY_WITH_TIMEOUT((active.pump(frame, frame.size()), active.receive(),
                              heldPeak = qMax(heldPeak, server->linkMemory.heldBytes()),
                              residentPeak = qMax(residentPeak, residentBytes()),
                              active.received.size() >= rpcFrameHeaderSize),
                             30000);
    const RpcFrameHeader answer = RpcFrameHeader::read(active.received.constData());
    QCOMPARE(answer.id, 7);
    QCOMPARE(answer.type, quint32(RpcMessage::ResponseMessage));
    QVERIFY2(heldPeak <= budget, qPrintable(QString::number(heldPeak)));
#if !defined(__SANITIZE_ADDRESS__)
    QVERIFY2(residentPeak - residentBefore < budget + 64 * mebibyte,
             qPrintable(QString::number((residentPeak - residentBefore) / mebibyte)));
#endif
    // Only idle links were dropped, each with its reason.
    const int dropped = log->count(QStringLiteral("memory budget of 33554432 bytes exceeded"));
    QVERIFY(dropped >= 1);
    QCOMPARE(log->count(QStringLiteral("neither sent nor taken any for")), dropped);
    QTRY_COMPARE(server->clients.size(), idlePeers + 2 - dropped);
    QCOMPARE(valid.call("PARAM;target:general;GET:heartbeat;").body.value("heartbeat"),
             std::string_view("alive"));
}

QTEST_GUILESS_MAIN(TestMemoryBudget)
#include "tst_memorybudget.moc"
