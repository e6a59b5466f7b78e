/*
 * Drives RPC links over real loopback sockets and checks what callers, peers and the log get to
 * see. Most tests pair a fresh client link with a scripted peer that writes hand-made frames and
 * keeps the frames it receives; the others have a small listener turn accepted sockets into server
 * links. A test acts, lets the event loop run until a condition holds or a deadline passes, then
 * compares signals, call handles and raw frames. The tick length, the output bounds and the debug
 * switch are shared by the whole process, so they outlive a single link. The tick is set once for
 * the run, while the other two are put back after every test.
 */
#include "fakepeer.h"
#include "messagerecorder.h"
#include "rawpeer.h"
#include "rpcasynccalldata.h"
#include "rpcanswerturns.h"
#include "rpcasynccallwatcher.h"
#include "rpcclientconnection.h"
#include "rpcserverconnection.h"
#include "spinuntil.h"

#include <QtTest>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Length of a tick in milliseconds. Call time-outs and the reconnect delay count ticks, so a call
// with time-out 5 expires after about 100 ms and a lost client link comes back after about 200 ms.
constexpr int tick = 20;

// The result of parse() is not looked at, so pass text that is known to parse. Malformed input for
// the link has to be written as raw frames by the peer instead.
CommandMessage message(const char *text)
{
    CommandMessage result;
    result.parse(text);
    return result;
}

QByteArray text(const CommandMessage &body)
{
    // Goes through a named string so that data and size come from the same object. Giving the size
    // copies the full length, even past a zero byte.
    const std::string s = body.toString();
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Shows what the link keeps inside.
class ProbeConnection : public RpcClientConnection
{
public:
    // True while part of a frame is waiting for the rest. Tests use it to know that a cut frame
    // has really reached the link, and that a whole one has left nothing behind.
    bool holdsFrameBuffer() const { return parser.hasBuffer(); }
    // Sets the id counter directly: the next call takes the id after this one. It spares the
    // wrap-around test some two billion calls.
    void setLastId(int id) { lastId = id; }
};

// Hands every accepted socket to a new server connection.
class Listener : public QTcpServer
{
public:
    // In the order of acceptance, which tests rely on when they index it. The listener owns the
    // links as their QObject parent, and a link deleted early must also be taken out of this list
    // by hand.
    QList<RpcServerConnection *> connections;

protected:
    // Takes the raw descriptor over from QTcpServer. The base implementation is not called, so no
    // QTcpSocket is created or queued as a pending connection.
    void incomingConnection(qintptr descriptor) override
    {
        auto *connection = new RpcServerConnection(this);
        connection->accept(descriptor);
        connections.append(connection);
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration and calls init() and cleanup() around
// each one, or around each row where a slot of the same name with _data supplies rows. Every row
// therefore starts with a new peer and a new client, whose first call gets id 1. Many expected ids
// below depend on that.
class TestRpcConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectShowsTwoZeroThree();
    void idsAndRefusedCalls();
    void writesRequestFrame();
    void mergesReplies_data();
    void mergesReplies();
    void dropsAnswersForUnknownIds();
    void receivesRequestsAndSignals();
    void reportsMalformedFrames_data();
    void reportsMalformedFrames();
    void reassemblesSplitAndJoinedFrames();
    void parsesLargeFramesInSlices_data();
    void parsesLargeFramesInSlices();
    void frameErrorStopsReadingUntilReset_data();
    void frameErrorStopsReadingUntilReset();
    void timesOutCalls();
    void defersSignalsWhileCallsPending();
    void deliversSignalsAtOnceWithoutDefer();
    void lostLinkCancelsAndReconnects();
    void peerClosingMidFrameLeavesNoTrace();
    void idsWrapToZero();
    void cancelsOneCall();
    void retriesClosedPortUntilDisconnect();
    void masksPasswordsInLogs();
    void handlersMayReenter();
    void handlerStoppingLinkDropsRestOfRead();
    void serverConnectionServesClient();
    void destructionCancelsQuietly();
    void stoppingLinkRefusesNewCalls_data();
    void stoppingLinkRefusesNewCalls();
    void pausesReadingWhilePeerTakesNoAnswers();
    void dropsPeerPastHardBound();
    void burstOfFramesSharesThePass();
    void answersInSlicesBeforeReadingOn();
    void slicedAnswerWaitsForPeerToRead();
    void slicedAnswersOfManyLinksTakeTurns();
    void answerTurnsGoOnWhenALinkGoesAway();

private:
    void connectClient();
    // A server link whose peer reads only when told, with the soft output
    // bound given and a hard bound too high to matter; null if none came.
    RpcServerConnection *linkRawPeer(Listener &listener, std::unique_ptr<RawPeer> &raw,
                                     qint64 softBound);
    // Thousands of frames: their debug lines would take longer than the test.
    static void quietDebugOutput()
    {
        // Switches the default category for the whole process until cleanup() turns it on again.
        // After this call a log check cannot match debug lines of that category, only lines of a
        // higher level.
        QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, false);
    }

    // Made in init() and freed in cleanup(). It counts connections and frames from its creation
    // on, so tests that reconnect wait for totals such as waitForConnection(2).
    FakePeer *peer = nullptr;
    // A test may delete the link itself, but must then set this to null, because cleanup() deletes
    // whatever it finds here.
    ProbeConnection *client = nullptr;
};

void TestRpcConnection::initTestCase()
{
    // Runs before the first link is made and stays in force for the whole run.
    RpcConnection::setTickIntervalForTesting(tick);
}

void TestRpcConnection::init()
{
    peer = new FakePeer;
    client = new ProbeConnection;
}

void TestRpcConnection::cleanup()
{
    // Runs after a failed check too, so a test that lowered the bounds or silenced the debug lines
    // and then returned early cannot affect the next one.
    RpcConnection::setOutputBoundsForTesting(RpcConnection::defaultSoftOutputBound,
                                             RpcConnection::defaultHardOutputBound);
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    // The pointer is null when the test has destroyed the client itself; deleting null does
    // nothing.
    delete client;
    delete peer;
}

// Connects and returns once both ends know of the link. A check that fails in here records the
// failure and leaves only this helper, not the test that called it.
void TestRpcConnection::connectClient()
{
    // This is the link's own connect(), which takes a host and a port, not QObject::connect().
    client->connect(QStringLiteral("127.0.0.1"), peer->port());
    QTRY_COMPARE(client->state, int(RpcConnection::ConnectedState));
    // The client can be connected while its socket still sits in the listener's backlog. Without
    // this wait a test could write through a peer that has not accepted yet.
    QVERIFY(peer->waitForConnection());
}

RpcServerConnection *TestRpcConnection::linkRawPeer(Listener &listener,
                                                    std::unique_ptr<RawPeer> &raw,
                                                    qint64 softBound)
{
    // The bounds are set before the link exists, so they hold from its first byte. The hard bound
    // of 1 GiB keeps the link from being dropped while a test studies the soft one.
    RpcConnection::setOutputBoundsForTesting(softBound, 1024 * 1024 * 1024);
    quietDebugOutput();
    // Port 0 lets the system pick a free port, which is then read back with serverPort().
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return nullptr;
    raw = std::make_unique<RawPeer>(listener.serverPort());
    // Runs the event loop for up to five seconds, since accepting happens there. On a time-out the
    // raw peer has already been made and stays with the caller.
    if (!QTest::qWaitFor([&listener] { return listener.connections.size() == 1; }, 5000))
        return nullptr;
    return listener.connections.first();
}

void TestRpcConnection::connectShowsTwoZeroThree()
{
    // The spy has to exist before connecting, or the first report would be missed.
    QSignalSpy states(client, &RpcConnection::stateChanged);
    connectClient();
    QCOMPARE(states.count(), 3);
    QCOMPARE(states.at(0).at(0).value<RpcConnection::ConnectionState>(), RpcConnection::ConnectingState);
    // A successful connect also reports the unconnected state, between connecting and connected. A
    // handler therefore cannot take that state alone as the sign of a lost link.
    QCOMPARE(states.at(1).at(0).value<RpcConnection::ConnectionState>(), RpcConnection::UnconnectedState);
    QCOMPARE(states.at(2).at(0).value<RpcConnection::ConnectionState>(), RpcConnection::ConnectedState);
    QCOMPARE(client->address, QStringLiteral("127.0.0.1"));
    QCOMPARE(client->port, peer->port());

    // A second connect while started does nothing.
    client->connect(QStringLiteral("127.0.0.1"), 1);
    // The port still being the peer's shows that the second call, made with port 1, was ignored
    // and did not restart the link.
    QCOMPARE(client->port, peer->port());
    QCOMPARE(states.count(), 3);
}

// Every call takes an id, refused or not: not connected takes 1, a signal passed as a request
// takes 2, an empty body takes 3, and the first call that is written goes out as 4.
void TestRpcConnection::idsAndRefusedCalls()
{
    QSignalSpy completed(client, &RpcConnection::messageCompleted);
    const RpcAsyncCall refused = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 5);
    QCOMPARE(refused.errorCode(), -3);
    QCOMPARE(refused.data()->id, 1);
    // A refused call carries its error code but does not finish, and messageCompleted is not
    // emitted for it. Callers have to look at errorCode() right after asyncCall() and not wait for
    // an end.
    QVERIFY(!refused.isFinished());

    connectClient();
    const RpcAsyncCall notRequest = client->asyncCall(RpcMessage::createSignal(message("EVENT;a:1;")), 5);
    QCOMPARE(notRequest.errorCode(), -2);
    const RpcAsyncCall noBody = client->asyncCall(RpcMessage::createRequest(CommandMessage()), 5);
    QCOMPARE(noBody.errorCode(), -7);
    // The 99 is discarded: the link puts its own next id into the frame, which is why the peer
    // sees 4.
    const RpcAsyncCall sent = client->asyncCall(RpcMessage::createRequest(99, message("DO;a:1;")), 5);
    QCOMPARE(sent.errorCode(), 0);
    QVERIFY(peer->waitForFrames(1));
    QCOMPARE(peer->frames.size(), 1); // the refused calls wrote nothing
    QCOMPARE(peer->frames.first().id, 4);
    QCOMPARE(completed.count(), 0);

    // Ids are not reset by a new connection.
    client->disconnect();
    QTRY_COMPARE(client->state, int(RpcConnection::UnconnectedState));
    connectClient();
    client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 5);
    // The peer's frame list goes on across connections, so the first frame of the second link is
    // number two.
    QVERIFY(peer->waitForFrames(2));
    QCOMPARE(peer->frames.last().id, 5);
}

// asyncCall() fills in the id and the error code itself, whereas send() writes what the message
// holds. An answer depends on that, as it must carry the id of the peer's request.
void TestRpcConnection::writesRequestFrame()
{
    connectClient();
    RpcMessage request = RpcMessage::createRequest(77, message("PARAM;target:general;GET:version;"));
    request.errorCode = 12; // a call always writes 0
    client->asyncCall(request, 5);
    QVERIFY(peer->waitForFrames(1));
    const RawFrame frame = peer->frames.first();
    QCOMPARE(frame.id, 1);
    QCOMPARE(frame.type, 1u);
    QCOMPARE(frame.errorCode, 0);
    QCOMPARE(frame.body, QByteArray("PARAM;target:general;GET:version;"));
    // The length field counts the 24-byte header as well as the body. Here the body has 33 bytes,
    // so the field holds 57.
    QCOMPARE(frame.length, quint32(24 + frame.body.size()));

    // send() writes the message's own id, type and error code.
    RpcMessage error = RpcMessage::createError(RpcMessage::createRequest(31, CommandMessage()), 6);
    QVERIFY(client->send(error));
    QVERIFY(client->send(RpcMessage::createResponse(error, message("PARAM;return:OK;"))));
    // A default-constructed message is invalid, so send() returns false and writes nothing. The
    // wait for three frames in total still holds: one call and two sends.
    QVERIFY(!client->send(RpcMessage()));
    QVERIFY(peer->waitForFrames(3));
    QCOMPARE(peer->frames.at(1).id, 31);
    QCOMPARE(peer->frames.at(1).type, 3u);
    QCOMPARE(peer->frames.at(1).errorCode, 6);
    // An error answer has no body, so its length is that of the header alone.
    QCOMPARE(peer->frames.at(1).length, 24u);
    QCOMPARE(peer->frames.at(2).body, QByteArray("PARAM;return:OK;"));
}

// Each row lists the reply frames to one request and the single result they must add up to. A
// PROGRESS reply keeps the call open, and OK or ERROR ends it. When several replies carry the same
// field, a LIST request joins the values and a GET request keeps the first.
void TestRpcConnection::mergesReplies_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QList<QByteArray>>("replies"); // "E<code>" is an error reply
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<int>("connectionErrors");

    const int done = RpcAsyncCall::Completed;
    const int failed = RpcAsyncCall::Failed;
    // The pieces 1, 2 and 3 become one value with the byte 0x1d between them, and the return field
    // is that of the last reply. The literal is broken after each \x1d because a hex escape
    // swallows all hex digits that follow, so \x1d2 would be read as one escape.
    QTest::newRow("LIST with EXT pieces")
        << "PARAM;target:directory;LIST:x;"
        << QList<QByteArray>{"PARAM;return:PROGRESS;returnFmt:EXT;x:1;",
                             "PARAM;return:PROGRESS;returnFmt:EXT;x:2;",
                             "PARAM;return:OK;returnFmt:EXT;x:3;"}
        << done << 0 << QByteArray("PARAM;return:OK;returnFmt:EXT;x:1\x1d" "2\x1d" "3;") << 0;
    QTest::newRow("LIST without EXT joins with commas")
        << "PARAM;LIST:x;"
        << QList<QByteArray>{"PARAM;return:PROGRESS;x:1;", "PARAM;return:OK;x:2;"}
        << done << 0 << QByteArray("PARAM;return:OK;x:1,2;") << 0;
    // An empty piece leaves no separator behind: nothing followed by 2 gives 2.
    QTest::newRow("LIST empty first piece is replaced")
        << "PARAM;LIST:x;"
        << QList<QByteArray>{"PARAM;return:PROGRESS;returnFmt:EXT;x:;",
                             "PARAM;return:OK;returnFmt:EXT;x:2;"}
        << done << 0 << QByteArray("PARAM;return:OK;returnFmt:EXT;x:2;") << 0;
    // The values 2 and 3 are ignored, yet the return field still moves on from PROGRESS to OK.
    QTest::newRow("GET keeps first value")
        << "PARAM;GET:x;"
        << QList<QByteArray>{"PARAM;return:PROGRESS;returnFmt:EXT;x:1;",
                             "PARAM;return:PROGRESS;returnFmt:EXT;x:2;",
                             "PARAM;return:OK;returnFmt:EXT;x:3;"}
        << done << 0 << QByteArray("PARAM;return:OK;returnFmt:EXT;x:1;") << 0;
    // An ERROR reply is a completed call with error code 0. Whoever made the call has to read the
    // return and cause fields to learn that the request was turned down.
    QTest::newRow("ERROR completes with its cause")
        << "DO;action:reboot;password:x;"
        << QList<QByteArray>{"DO;cause:100-wrong password;return:ERROR;"}
        << done << 0 << QByteArray("DO;cause:100-wrong password;return:ERROR;") << 0;
    // The return value must be one the link knows. Anything else fails the call with -10 and is
    // also reported as an error of the link, which is the 1 in the last column.
    QTest::newRow("NOK fails as malformed")
        << "DO;action:x;" << QList<QByteArray>{"DO;return:NOK;"} << failed << -10 << QByteArray() << 1;
    QTest::newRow("absent return fails as malformed")
        << "DO;action:x;" << QList<QByteArray>{"DO;a:1;"} << failed << -10 << QByteArray() << 1;
    QTest::newRow("response without body")
        << "DO;action:x;" << QList<QByteArray>{""} << failed << -10 << QByteArray() << 1;
    QTest::newRow("response that does not parse")
        << "DO;action:x;" << QList<QByteArray>{"nonsense"} << failed << -10 << QByteArray() << 1;
    // An error frame fails the call with the code it carries, whatever the sign. It is a proper
    // answer, so the link itself reports no error.
    QTest::newRow("error reply -6")
        << "DO;action:x;" << QList<QByteArray>{"E-6"} << failed << -6 << QByteArray() << 0;
    QTest::newRow("error reply with the peer's positive code")
        << "DO;action:x;" << QList<QByteArray>{"E7"} << failed << 7 << QByteArray() << 0;
    // Replies above one parse slice are parsed over several passes.
    const QByteArray first(3 * int(RpcConnection::parseSliceBytes), 'a');
    const QByteArray second(int(RpcConnection::parseSliceBytes) + 10, 'b');
    QTest::newRow("large LIST pieces")
        << "PARAM;LIST:x;"
        << QList<QByteArray>{"PARAM;return:PROGRESS;returnFmt:EXT;x:" + first + ";",
                             "PARAM;return:OK;returnFmt:EXT;x:" + second + ";"}
        << done << 0 << QByteArray("PARAM;return:OK;returnFmt:EXT;x:" + first + "\x1d" + second + ";")
        << 0;
    // The same outcome as the short row, reached through the parsing in slices.
    QTest::newRow("large reply that does not parse")
        << "DO;action:x;" << QList<QByteArray>{"nonsense" + first} << failed << -10 << QByteArray()
        << 1;
}

void TestRpcConnection::mergesReplies()
{
    QFETCH(QString, request);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(int, status);
    QFETCH(int, errorCode);
    QFETCH(QByteArray, response);
    QFETCH(int, connectionErrors);

    connectClient();
    QSignalSpy completed(client, &RpcConnection::messageCompleted);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    // Ticks are short here: the large rows must not time out while parsed.
    const RpcAsyncCall call =
        client->asyncCall(RpcMessage::createRequest(message(request.toLatin1().constData())), 500);
    // Replies have to carry the id the link chose, so the request is read at the peer first.
    QVERIFY(peer->waitForFrames(1));
    const qint32 id = peer->frames.first().id;
    // A row entry starting with E becomes an error frame with the number behind it, so "E-6" gives
    // -6. A new row whose reply body starts with that letter, such as an EVENT, would be mistaken
    // for one.
    for (const QByteArray &reply : replies) {
        if (reply.startsWith('E'))
            peer->writeFrame(id, 3, reply.mid(1).toInt(), "ignored body");
        else
            peer->writeFrame(id, 2, 0, reply);
    }
    // wait() is true only for a signal emitted while it runs, so the count covers a completion
    // that came before.
    QVERIFY(completed.wait(10000) || completed.count() == 1);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(call.data()->status, status);
    QCOMPARE(call.errorCode(), errorCode);
    QCOMPARE(text(call.data()->response), response);
    QCOMPARE(errors.count(), connectionErrors);
    if (connectionErrors)
        QCOMPARE(errors.first().first().value<RpcConnection::ConnectionError>(), RpcConnection::MalformedMessageError);

    // The completion is reported as a message too: type 2 when the call completed, type 3 when it
    // failed. That holds even if the peer sent a type 2 frame and the failure was found on this
    // side, as with a response without body.
    const RpcMessage reported = completed.first().first().value<RpcMessage>();
    QCOMPARE(reported.id, id);
    QCOMPARE(int(reported.type), status == RpcAsyncCall::Completed ? 2 : 3);
    QCOMPARE(reported.errorCode, errorCode);
}

// The only waiting call has id 1, so none of the three answers matches. The third has no body,
// which would be malformed for a waiting call, but with an unknown id it passes without a report.
void TestRpcConnection::dropsAnswersForUnknownIds()
{
    connectClient();
    QSignalSpy completed(client, &RpcConnection::messageCompleted);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    QSignalSpy received(client, &RpcConnection::messageReceived);
    const RpcAsyncCall call = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    peer->writeFrame(55, 2, 0, "DO;return:OK;");
    peer->writeFrame(56, 3, -6, "");
    peer->writeFrame(57, 2, 0, "");
    peer->writeFrame(7, 4, 0, "EVENT;e:1;"); // marks the end of what was written
    // Frames are handled in the order they came, so once the signal is here the three answers have
    // been dealt with. Without it the zero counts below could merely mean that nothing had been
    // read yet.
    QVERIFY(received.wait(2000));
    QCOMPARE(completed.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(!call.isFinished());
}

void TestRpcConnection::receivesRequestsAndSignals()
{
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    // The error code 5 has no meaning in a request; the link hands the message on with 0. The id
    // 41 is the peer's own and is kept, as an answer will need it.
    peer->writeFrame(41, 1, 5, "PARAM;target:general;GET:version;");
    peer->writeFrame(-1, 4, 0, "EVENT;eventType:x;");
    QTRY_COMPARE(received.count(), 2);
    const RpcMessage request = received.at(0).at(0).value<RpcMessage>();
    QCOMPARE(request.type, RpcMessage::RequestMessage);
    QCOMPARE(request.id, 41);
    QCOMPARE(request.errorCode, 0);
    QCOMPARE(text(request.body), QByteArray("PARAM;target:general;GET:version;"));
    const RpcMessage signal = received.at(1).at(0).value<RpcMessage>();
    QCOMPARE(signal.type, RpcMessage::SignalMessage);
    // Signals are not matched to calls, so a negative id passes through unchanged.
    QCOMPARE(signal.id, -1);
}

// Errors confined to one frame: -10 for content that is missing or does not parse, -9 for a type
// outside 1 to 4. The frame boundary is still known in these cases, so the link can go on with the
// next frame.
void TestRpcConnection::reportsMalformedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::newRow("request without body") << FakePeer::frame(1, 1, 0, "") << -10;
    // A length of 10 is less than the header itself. It counts as a frame without body, and
    // reading continues right behind the 24 header bytes.
    QTest::newRow("request header length 10") << FakePeer::header(10, 1, 1, 0) << -10;
    QTest::newRow("signal that does not parse") << FakePeer::frame(1, 4, 0, "hello;") << -10;
    QTest::newRow("type 0") << FakePeer::frame(1, 0, 0, "DO;a:1;") << -9;
    QTest::newRow("type 5") << FakePeer::frame(1, 5, 0, "DO;a:1;") << -9;
    QTest::newRow("type 0xffffffff") << FakePeer::frame(1, 0xffffffffu, 0, "") << -9;
}

void TestRpcConnection::reportsMalformedFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    MessageRecorder log(MessageRecorder::WithLevel);
    // The good frame travels in the same write. Its arrival proves that the bad one was passed
    // over and has already been reported.
    peer->write(bytes + FakePeer::frame(2, 1, 0, "DO;a:1;"));
    QVERIFY(received.wait(2000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(int(errors.first().first().value<RpcConnection::ConnectionError>()), error);
    QVERIFY(log.contains(QStringLiteral("error \"RpcConnection::notifyErrorOccurred(address=127.0.0.1:%1, error=%2)\" ")
                             .arg(peer->port()).arg(error)));
    // The link goes on: the next frame arrives.
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().first().value<RpcMessage>().id, 2);
    QCOMPARE(client->state, int(RpcConnection::ConnectedState));
}

void TestRpcConnection::reassemblesSplitAndJoinedFrames()
{
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    const QByteArray a = FakePeer::frame(1, 1, 0, "DO;action:a;");
    const QByteArray b = FakePeer::frame(2, 4, 0, "EVENT;b:1;");
    // Each byte is written on its own, so the header and the body both have to be put together
    // from pieces.
    peer->writeBytewise(a);
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(!client->holdsFrameBuffer());
    // One write holds two whole frames and the first 10 bytes of a third, which is cut inside its
    // header. Two more messages are expected at once, three in total, and the fourth only after
    // the remaining bytes.
    peer->write(a + b + a.left(10));
    QTRY_COMPARE(received.count(), 3);
    // The partial frame may wait for the next pass when this one ran out.
    QTRY_VERIFY(client->holdsFrameBuffer());
    peer->write(a.mid(10));
    QTRY_COMPARE(received.count(), 4);
    QVERIFY(!client->holdsFrameBuffer());
    QCOMPARE(received.at(0).at(0).value<RpcMessage>().id, 1);
    QCOMPARE(received.at(2).at(0).value<RpcMessage>().id, 2);
    QCOMPARE(received.at(3).at(0).value<RpcMessage>().id, 1);
}

void TestRpcConnection::parsesLargeFramesInSlices_data()
{
    QTest::addColumn<bool>("bytewiseTail");
    QTest::addColumn<bool>("malformed");
    QTest::newRow("joined") << false << false;
    QTest::newRow("tail in pieces") << true << false;
    QTest::newRow("kind that does not parse") << false << true;
}

void TestRpcConnection::parsesLargeFramesInSlices()
{
    // A request far above one slice, with escapes and many items, followed
    // in the same write by a signal and a request: all arrive whole and in
    // order; one that does not parse is reported and the link goes on.
    QFETCH(bool, bytewiseTail);
    QFETCH(bool, malformed);
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    // The lower-case kind makes the whole body unparsable, while the first item of the good body
    // has an escaped semicolon that must not end the value.
    std::string big = malformed ? "param;" : "PARAM;target:general;note:a\\;b;";
    // The current size is part of each item, so no two are alike and a lost or repeated item would
    // show in the comparison below.
    while (big.size() < 3 * RpcConnection::parseSliceBytes)
        big += "GET:item" + std::to_string(big.size()) + ";";
    big += "last:x\\:y;";
    const QByteArray tail =
        FakePeer::frame(-1, 4, 0, "EVENT;eventType:x;") + FakePeer::frame(9, 1, 0, "DO;a:1;");
    // In this variant the frames behind the large one trickle in separately, possibly while its
    // body is still being parsed.
    if (bytewiseTail) {
        peer->write(FakePeer::frame(8, 1, 0, QByteArray::fromStdString(big)));
        peer->writeBytewise(tail);
    } else {
        peer->write(FakePeer::frame(8, 1, 0, QByteArray::fromStdString(big)) + tail);
    }
    const int expected = malformed ? 2 : 3;
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), expected, 20000);
    // Without the large request the signal is the first message received, so the later checks
    // index from here and not from fixed positions.
    int index = 0;
    if (!malformed) {
        const RpcMessage request = received.at(index++).at(0).value<RpcMessage>();
        QCOMPARE(request.id, 8);
        // The body parsed in slices must equal the one that the constructor makes from the same
        // text.
        QVERIFY(request.body == CommandMessage(std::string_view(big)));
        QCOMPARE(request.body.value("note"), std::string_view("a;b"));
        QCOMPARE(request.body.value("last"), std::string_view("x:y"));
        // Items of 16 to 20 bytes.
        QVERIFY(request.body.getItems.size() > 3 * RpcConnection::parseSliceBytes / 20);
    } else {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(int(errors.first().first().value<RpcConnection::ConnectionError>()),
                 int(RpcConnection::MalformedMessageError));
    }
    QCOMPARE(received.at(index++).at(0).value<RpcMessage>().type, RpcMessage::SignalMessage);
    QCOMPARE(received.at(index).at(0).value<RpcMessage>().id, 9);
    QCOMPARE(client->state, int(RpcConnection::ConnectedState));
}

// Errors after which the next frame boundary cannot be trusted. The oversized row is one above the
// limit and consists of a header only, so it has to be refused before any body arrives.
void TestRpcConnection::frameErrorStopsReadingUntilReset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray badMagic = FakePeer::frame(1, 1, 0, "DO;a:1;");
    badMagic[0] = 'X';
    QTest::newRow("bad magic") << badMagic;
    QTest::newRow("oversized length") << FakePeer::header(rpcMaxFrameLength + 1, 1, 1, 0);
}

void TestRpcConnection::frameErrorStopsReadingUntilReset()
{
    QFETCH(QByteArray, bytes);
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    const QByteArray good = FakePeer::frame(2, 1, 0, "DO;a:1;");
    peer->write(bytes + good);
    QVERIFY(errors.wait(2000));
    // A well-formed frame arriving after the error must be ignored as well, not only the bytes
    // that came with the bad one.
    peer->write(good);
    // Only reading has stopped: the call is accepted and its frame reaches the peer.
    const RpcAsyncCall call = client->asyncCall(RpcMessage::createRequest(message("DO;b:1;")), 0);
    QVERIFY(peer->waitForFrames(1));
    // This answer would complete the call if it were read. The call staying unfinished below shows
    // that the input is discarded.
    peer->writeFrame(peer->frames.first().id, 2, 0, "DO;return:OK;");
    // The link stays open and deaf; nothing more is reported.
    QTRY_VERIFY(!client->asyncCall(RpcMessage::createRequest(message("DO;c:1;")), 0).errorCode()
                && peer->frames.size() >= 2);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<RpcConnection::ConnectionError>(), RpcConnection::FrameError);
    QCOMPARE(received.count(), 0);
    QVERIFY(!call.isFinished());

    // Disconnecting and connecting again resets the parser.
    client->disconnect();
    QTRY_COMPARE(client->state, int(RpcConnection::UnconnectedState));
    client->connect(QStringLiteral("127.0.0.1"), peer->port());
    // Waits for the second connection since the peer was made. Without the count the first,
    // already closed one would do.
    QVERIFY(peer->waitForConnection(2));
    QTRY_COMPARE(client->state, int(RpcConnection::ConnectedState));
    // The same bytes that were ignored before now come through.
    peer->write(good);
    QVERIFY(received.wait(2000));
}

void TestRpcConnection::timesOutCalls()
{
    connectClient();
    QSignalSpy completed(client, &RpcConnection::messageCompleted);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    MessageRecorder log(MessageRecorder::WithLevel);
    QElapsedTimer clock;
    clock.start();
    const RpcAsyncCall timed = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 5);
    // A time-out of 0 means that the call waits without limit.
    const RpcAsyncCall untimed = client->asyncCall(RpcMessage::createRequest(message("DO;a:2;")), 0);
    QVERIFY(completed.wait(5000));
    const qint64 elapsed = clock.elapsed();
    // More than 100 ms must have passed. The tick already running when the call is made therefore
    // cannot count as a whole one, or the call would expire early.
    QVERIFY2(elapsed > 5 * tick, qPrintable(QString::number(elapsed)));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(timed.errorCode(), -5);
    QVERIFY(timed.isFailed());
    QVERIFY(log.contains(QStringLiteral("debug \"RpcConnection::timerEvent(address=127.0.0.1:%1, time out on message %2)\" ")
                             .arg(peer->port()).arg(timed.data()->id)));
    // A time-out concerns the one call, so it is not reported as an error of the link.
    QCOMPARE(errors.count(), 0);

    // The late answer is dropped; the call without time-out is still waiting.
    QVERIFY(peer->waitForFrames(2));
    peer->writeFrame(timed.data()->id, 2, 0, "DO;return:OK;");
    // Written after the late answer on purpose: when this call completes, the late one has already
    // been handled and dropped.
    peer->writeFrame(untimed.data()->id, 2, 0, "DO;return:OK;");
    QTRY_COMPARE(completed.count(), 2);
    QCOMPARE(completed.at(1).at(0).value<RpcMessage>().id, untimed.data()->id);
    QVERIFY(untimed.isCompleted());
    QCOMPARE(timed.errorCode(), -5);
}

void TestRpcConnection::defersSignalsWhileCallsPending()
{
    client->deferSignals = true;
    connectClient();
    // Completions and signals go into one list, because their order relative to each other is what
    // matters here.
    QStringList events;
    connect(client, &RpcConnection::messageCompleted, this,
            [&](const RpcMessage &m) { events << QStringLiteral("completed %1").arg(m.id); });
    connect(client, &RpcConnection::messageReceived, this,
            [&](const RpcMessage &m) { events << QStringLiteral("signal %1").arg(m.id); });
    MessageRecorder log(MessageRecorder::WithLevel);

    // Nothing pending: at once.
    peer->writeFrame(100, 4, 0, "EVENT;e:0;");
    QTRY_COMPARE(events, QStringList({"signal 100"}));

    const RpcAsyncCall first = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    const RpcAsyncCall second = client->asyncCall(RpcMessage::createRequest(message("DO;a:2;")), 0);
    QVERIFY(peer->waitForFrames(2));
    peer->writeFrame(101, 4, 0, "EVENT;e:1;");
    peer->writeFrame(102, 4, 0, "EVENT;e:2;");
    // Answers the first of two calls. One is still pending, so signals 101 and 102 stay held and
    // the list grows only by the completion.
    peer->writeFrame(1, 2, 0, "DO;return:OK;");
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events.last(), QStringLiteral("completed 1"));
    QVERIFY(log.contains(QStringLiteral("enqueue message id=101")));
    peer->writeFrame(2, 2, 0, "DO;return:OK;");
    QTRY_COMPARE(events.size(), 5);
    // The last pending call releases the queue: first its own completion, then the held signals in
    // the order they arrived.
    QCOMPARE(events.mid(2), QStringList({"completed 2", "signal 101", "signal 102"}));
    QVERIFY(log.contains(QStringLiteral("notifyDeferredSignals(address=127.0.0.1:%1, dequeue message id=102)")
                             .arg(peer->port())));

    // An owner may take a held signal itself.
    const RpcAsyncCall held = client->asyncCall(RpcMessage::createRequest(message("DO;a:9;")), 0);
    peer->writeFrame(104, 4, 0, "EVENT;e:4;");
    QTRY_VERIFY(log.contains(QStringLiteral("enqueue message id=104")));
    // Takes the oldest held signal out of the queue. It is then the caller's business, and
    // messageReceived is not emitted for it.
    const RpcMessage taken = client->dequeueSignal();
    QCOMPARE(taken.id, 104);
    QCOMPARE(taken.type, RpcMessage::SignalMessage);
    QVERIFY(log.contains(QStringLiteral("dequeueSignal(address=127.0.0.1:%1, dequeue message id=104)").arg(peer->port())));
    // With this call gone nothing is pending, which would release held signals. Only its
    // completion is added, making six entries, because signal 104 was taken before.
    client->cancelPendingCall(held);
    QCOMPARE(events.size(), 6);
    // Back to five entries, so that the check after the lost link again expects exactly one more.
    events.removeLast();

    // Held signals are lost when the link drops.
    const RpcAsyncCall third = client->asyncCall(RpcMessage::createRequest(message("DO;a:3;")), 0);
    QVERIFY(peer->waitForFrames(4));
    peer->writeFrame(103, 4, 0, "EVENT;e:3;");
    QTRY_VERIFY(log.contains(QStringLiteral("enqueue message id=103")));
    peer->closeSocket();
    QTRY_VERIFY(third.isFinished());
    QCOMPARE(third.errorCode(), -6);
    QTRY_COMPARE(client->state, int(RpcConnection::UnconnectedState));
    // Five entries and the cancelled call make six. Had signal 103 been delivered after the
    // cancel, there would be seven.
    QCOMPARE(events.size(), 6);
    QCOMPARE(events.last(), QStringLiteral("completed %1").arg(third.data()->id));
    // An empty queue gives an invalid message.
    QCOMPARE(client->dequeueSignal().type, RpcMessage::InvalidMessage);
}

// Holding signals back is off unless deferSignals is set, so this signal overtakes the pending
// call.
void TestRpcConnection::deliversSignalsAtOnceWithoutDefer()
{
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    const RpcAsyncCall call = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    peer->writeFrame(9, 4, 0, "EVENT;e:1;");
    QVERIFY(received.wait(2000));
    QVERIFY(!call.isFinished());
}

void TestRpcConnection::lostLinkCancelsAndReconnects()
{
    connectClient();
    QSignalSpy states(client, &RpcConnection::stateChanged);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    const RpcAsyncCall a = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    const RpcAsyncCall b = client->asyncCall(RpcMessage::createRequest(message("DO;a:2;")), 0);
    RpcAsyncCallWatcher watcher(a);
    // finished is overloaded, so the variant that passes the watcher has to be named.
    QSignalSpy watched(&watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished));
    QVERIFY(peer->waitForFrames(2));
    QElapsedTimer clock;
    clock.start();
    peer->closeSocket();

    QTRY_COMPARE(client->state, int(RpcConnection::UnconnectedState));
    QCOMPARE(a.errorCode(), -6);
    QCOMPARE(b.errorCode(), -6);
    QVERIFY(a.isFailed() && b.isFailed());
    QCOMPARE(watched.count(), 1);
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first().first().value<RpcConnection::ConnectionError>(), RpcConnection::NetworkError);

    // About 10 ticks later the client is back, on the same listener.
    QVERIFY(peer->waitForConnection(2));
    QTRY_COMPARE(client->state, int(RpcConnection::ConnectedState));
    // The lower limit is 160 ms and not the full 200, which leaves room for timers that fire a
    // little early.
    QVERIFY2(clock.elapsed() >= 8 * tick, qPrintable(QString::number(clock.elapsed())));
    const QList<int> expectedTail = {RpcConnection::ConnectingState, RpcConnection::UnconnectedState,
                                     RpcConnection::ConnectedState};
    QList<int> seen;
    for (const auto &args : states)
        seen << int(args.first().value<RpcConnection::ConnectionState>());
    // Only the last three reports are compared; how many the loss itself produces is left open.
    QCOMPARE(seen.mid(seen.size() - 3), expectedTail);
    // The watched call was finished by the loss, and the reconnection must not finish it again.
    QCOMPARE(watched.count(), 1);
}

void TestRpcConnection::peerClosingMidFrameLeavesNoTrace()
{
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    // The first 30 bytes are the 24-byte header and 6 bytes of the body, so the link knows the
    // length and waits for more.
    peer->write(FakePeer::frame(1, 1, 0, "DO;action:half;").left(30));
    // Makes sure the half frame is in the client's buffer before the peer closes. Otherwise the
    // test could pass without having tested anything.
    QTRY_VERIFY(client->holdsFrameBuffer());
    peer->closeSocket();
    QVERIFY(peer->waitForConnection(2));
    QTRY_COMPARE(client->state, int(RpcConnection::ConnectedState));
    // The reconnection started a fresh frame: the old half is gone.
    peer->writeFrame(2, 1, 0, "DO;action:whole;");
    QVERIFY(received.wait(2000));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().first().value<RpcMessage>().id, 2);
    // The abandoned half must not show up as a frame error or a malformed message; the loss of the
    // link is the only thing reported.
    for (const auto &args : errors)
        QCOMPARE(args.first().value<RpcConnection::ConnectionError>(), RpcConnection::NetworkError);
}

void TestRpcConnection::idsWrapToZero()
{
    connectClient();
    // The next id is INT_MAX. Adding one more would overflow a signed int, so the counter goes on
    // with 0, then 1, and ids do not turn negative.
    client->setLastId(INT_MAX - 1);
    const CommandMessage body = message("DO;a:1;");
    QCOMPARE(client->asyncCall(RpcMessage::createRequest(body), 0).data()->id, INT_MAX);
    QCOMPARE(client->asyncCall(RpcMessage::createRequest(body), 0).data()->id, 0);
    QCOMPARE(client->asyncCall(RpcMessage::createRequest(body), 0).data()->id, 1);
    QVERIFY(peer->waitForFrames(3));
    QCOMPARE(peer->frames.at(1).id, 0);
}

void TestRpcConnection::cancelsOneCall()
{
    connectClient();
    QSignalSpy completed(client, &RpcConnection::messageCompleted);
    const RpcAsyncCall a = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    const RpcAsyncCall b = client->asyncCall(RpcMessage::createRequest(message("DO;a:2;")), 0);

    // A call of another link with the same id is not this link's to cancel.
    RpcClientConnection other;
    const RpcAsyncCall foreign = other.asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    // Both are the first call of their link and so share id 1, although the other link was not
    // connected and refused its call. A lookup by id alone would cancel the wrong call here.
    QCOMPARE(foreign.data()->id, a.data()->id);
    client->cancelPendingCall(foreign);
    // An empty handle is accepted and changes nothing.
    client->cancelPendingCall(RpcAsyncCall());
    QCOMPARE(completed.count(), 0);

    client->cancelPendingCall(a);
    // No event loop runs in between: cancelling finishes the call and reports it before returning.
    QCOMPARE(completed.count(), 1);
    QCOMPARE(a.errorCode(), -6);
    QVERIFY(!b.isFinished());
    // Cancelling a finished call again must not report it a second time.
    client->cancelPendingCall(a);
    QCOMPARE(completed.count(), 1);

    QVERIFY(peer->waitForFrames(2));
    // The answer to the cancelled call comes too late and is dropped, so only the other call adds
    // to the count.
    peer->writeFrame(a.data()->id, 2, 0, "DO;return:OK;");
    peer->writeFrame(b.data()->id, 2, 0, "DO;return:OK;");
    QVERIFY(completed.wait(2000));
    QCOMPARE(completed.count(), 2);
    QVERIFY(b.isCompleted());
    QCOMPARE(a.errorCode(), -6);
}

void TestRpcConnection::retriesClosedPortUntilDisconnect()
{
    // The system hands out a free port, and leaving the block closes the probe again. Connecting
    // to that port is then refused at once instead of running into a time-out.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    MessageRecorder log(MessageRecorder::WithLevel);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    client->connect(QStringLiteral("127.0.0.1"), closedPort);
    const QString where = QStringLiteral("(address=127.0.0.1:%1, ").arg(closedPort);
    QVERIFY(errors.wait(2000));
    QCOMPARE(errors.first().first().value<RpcConnection::ConnectionError>(), RpcConnection::NetworkError);
    QVERIFY(log.contains(QStringLiteral("error \"RpcConnection::socketError") + where + QStringLiteral("error=%1)\"")
                             .arg(int(QAbstractSocket::ConnectionRefusedError))));
    QVERIFY(log.contains(QStringLiteral("error \"RpcConnection::notifyErrorOccurred") + where + QStringLiteral("error=-4)\"")));
    // The wording says seconds whatever the tick is. With ticks of 20 ms the ten of them are over
    // in about 200 ms.
    QTRY_VERIFY(log.contains(QStringLiteral("debug \"RpcClientConnection::socketChanged") + where
                             + QStringLiteral("will retry connecting to host in 10 seconds)\"")));
    QTRY_VERIFY(log.count(QStringLiteral("RpcClientConnection::timerEvent") + where + QStringLiteral("connecting to host)")) >= 2);
    QTRY_VERIFY(errors.count() >= 3);

    client->disconnect();
    // Taken right after disconnecting, as the number that must not grow any more.
    const int attempts = log.count(QStringLiteral("RpcClientConnection::timerEvent"));
    QVERIFY(log.contains(QStringLiteral("RpcClientConnection::disconnect") + where + QStringLiteral("disconnecting from host)")));
    QCOMPARE(client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 5).errorCode(), -3);
    QVERIFY(!client->send(RpcMessage::createSignal(message("EVENT;a:1;"))));
    // Disconnecting a stopped link is a silent no-op, so the number of recorded lines stays the
    // same.
    const int lines = MessageRecorder::lines.size();
    client->disconnect();
    QCOMPARE(MessageRecorder::lines.size(), lines);
    // No further attempt follows.
    QTest::qWait(15 * tick);
    QCOMPARE(log.count(QStringLiteral("RpcClientConnection::timerEvent")), attempts);
}

void TestRpcConnection::masksPasswordsInLogs()
{
    connectClient();
    QSignalSpy received(client, &RpcConnection::messageReceived);
    MessageRecorder log(MessageRecorder::WithLevel);
    // An escaped ";" inside the value must not let any part of it through.
    peer->writeFrame(8, 1, 0, "DO;action:reboot;password:se\\;cret;target:device.1;");
    QVERIFY(received.wait(2000));
    // Only the log is masked. The message handed to the program keeps the real value with its
    // escape resolved.
    QCOMPARE(received.first().first().value<RpcMessage>().body.value("password"), std::string_view("se;cret"));

    const CommandMessage body = message("DO;action:reboot;password:top\\;secret;");
    client->asyncCall(RpcMessage::createRequest(body), 5);
    client->send(RpcMessage::createResponse(RpcMessage::createRequest(8, body), body));
    QVERIFY(peer->waitForFrames(2));
    // The peer must get the real value too, still escaped as the format demands.
    QVERIFY(peer->frames.at(0).body.contains("password:top\\;secret;"));

    // One line each for the received request, the call and the sent response.
    QCOMPARE(log.count(QStringLiteral("password:***;")), 3);
    QVERIFY(log.contains(QStringLiteral("parserReady(address=127.0.0.1:%1, message=DO;action:reboot;password:***;target:device.1;)")
                             .arg(peer->port())));
    QVERIFY(log.contains(QStringLiteral("asyncCall(address=127.0.0.1:%1, header=1/1/0, message=DO;action:reboot;password:***;, timeout=5)")
                             .arg(peer->port())));
    for (const QString &line : MessageRecorder::lines) {
        // The ending "cret" is common to both values used here, so it catches either of them. The
        // next check catches the front part, which would leak if masking stopped at the escaped
        // semicolon.
        QVERIFY2(!line.contains(QStringLiteral("cret")), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("se\\")), qPrintable(line));
    }
}

void TestRpcConnection::handlersMayReenter()
{
    connectClient();
    QList<RpcAsyncCall> calls;
    // Ids 1 to 3 with the same time-out of one tick, so the link has several calls to expire
    // together while the handlers change its state.
    for (int i = 0; i < 3; ++i)
        calls << client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 1);
    // Counts the reports for each id, so that a call reported twice is noticed.
    QMap<int, int> finished;
    RpcAsyncCall added;
    connect(client, &RpcConnection::messageCompleted, this, [&](const RpcMessage &m) {
        ++finished[m.id];
        // A new call made while the tick is expiring others stays pending.
        if (!added.data())
            added = client->asyncCall(RpcMessage::createRequest(message("DO;b:1;")), 0);
    });
    // A watcher that drops every handle it can reach in the middle of the tick.
    auto *watcher = new RpcAsyncCallWatcher(calls.at(1));
    connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            [&](RpcAsyncCallWatcher *self) {
                // Drops the test's handles while the link is still finishing calls. The link must
                // hold its own reference to a call for as long as it works on it.
                calls.clear();
                // The watcher is destroyed inside its own signal, so the code that emits it must
                // not touch the watcher afterwards.
                delete self;
            });
    QTRY_COMPARE(finished.size(), 3);
    QCOMPARE(finished.value(1), 1);
    QCOMPARE(finished.value(2), 1);
    QCOMPARE(finished.value(3), 1);
    QVERIFY(added.data());
    QCOMPARE(added.errorCode(), 0);
    QVERIFY(!added.isFinished());

    // The cancel of a lost link runs the same way; the new call is cancelled too.
    connect(client, &RpcConnection::stateChanged, this, [&](RpcConnection::ConnectionState s) {
        // Cancels again from within the report of the lost link. The count at the end must still
        // be 1, so neither pass may report a call the other has already handled.
        if (s == RpcConnection::UnconnectedState)
            client->cancelPendingCalls();
    });
    client->disconnect();
    QTRY_VERIFY(added.isFinished());
    QCOMPARE(added.errorCode(), -6);
    QCOMPARE(finished.value(added.data()->id), 1);
}

void TestRpcConnection::handlerStoppingLinkDropsRestOfRead()
{
    connectClient();
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    int received = 0;
    connect(client, &RpcConnection::messageReceived, this, [&] {
        ++received;
        client->disconnect();
    });
    // Three frames in one write, the last cut 6 bytes into its body. The handler stops the link at
    // the first, so the second must not be delivered and the cut one must not count as an error.
    peer->write(FakePeer::frame(1, 1, 0, "DO;a:1;") + FakePeer::frame(2, 1, 0, "DO;a:2;")
                + FakePeer::frame(3, 1, 0, "DO;a:3;").left(30));
    QTRY_COMPARE(client->state, int(RpcConnection::UnconnectedState));
    // Gives messages left over from that read 100 ms to turn up.
    QTest::qWait(5 * tick);
    QCOMPARE(received, 1);
    QVERIFY(errors.isEmpty());
}

void TestRpcConnection::serverConnectionServesClient()
{
    Listener listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    client->connect(QStringLiteral("127.0.0.1"), listener.serverPort());
    QTRY_COMPARE(listener.connections.size(), 1);
    RpcServerConnection *server = listener.connections.first();
    // Checked without waiting: an accepted link is connected from the start and has no connecting
    // phase.
    QCOMPARE(server->state, int(RpcConnection::ConnectedState));
    QCOMPARE(server->address, QStringLiteral("127.0.0.1"));

    QSignalSpy serverStates(server, &RpcConnection::stateChanged);
    // On a running link accept() returns true and ignores the descriptor, even an invalid one.
    QVERIFY(server->accept(-1)); // already running: nothing changes
    QCOMPARE(serverStates.count(), 0);

    RpcServerConnection refused;
    QSignalSpy refusedStates(&refused, &RpcConnection::stateChanged);
    // On an idle link an invalid descriptor is refused, and no state change is reported.
    QVERIFY(!refused.accept(-1));
    QCOMPARE(refusedStates.count(), 0);
    QCOMPARE(refused.asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0).errorCode(), -3);

    // With the server link as context, the handler goes away together with the link it captures.
    connect(server, &RpcConnection::messageReceived, server, [server](const RpcMessage &request) {
        // The request is const, so the answer is built on a copy. The copy keeps the target field,
        // which therefore comes back to the client.
        CommandMessage body = request.body;
        body.setField("return", "OK");
        server->send(RpcMessage::createResponse(request, body));
    });
    QTRY_COMPARE(client->state, int(RpcConnection::ConnectedState));
    // Both ends send each frame at once, not after the peer's delayed
    // acknowledgement of the one before.
    for (QObject *end : {static_cast<QObject *>(&*client), static_cast<QObject *>(server)}) {
        // Finds the socket as a QObject child of the link, so the link has to stay its parent for
        // this check to work.
        QTcpSocket *socket = end->findChild<QTcpSocket *>();
        QVERIFY(socket);
        QCOMPARE(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }
    const RpcAsyncCall call =
        client->asyncCall(RpcMessage::createRequest(message("PARAM;target:general;GET:version;")), 5);
    QTRY_VERIFY(call.isFinished());
    QVERIFY(call.isCompleted());
    QCOMPARE(text(call.data()->response), QByteArray("PARAM;return:OK;target:general;"));

    // The client leaves; the server link stays down.
    client->disconnect();
    QTRY_COMPARE(server->state, int(RpcConnection::UnconnectedState));
    // At 240 ms this is past the delay after which a client link would have tried again. A server
    // link has no address to call back and stays unconnected.
    QTest::qWait(12 * tick);
    QCOMPARE(server->state, int(RpcConnection::UnconnectedState));
}

void TestRpcConnection::destructionCancelsQuietly()
{
    connectClient();
    const RpcAsyncCall call = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    RpcAsyncCallWatcher watcher(call);
    QSignalSpy watched(&watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished));
    QSignalSpy states(client, &RpcConnection::stateChanged);
    QSignalSpy errors(client, &RpcConnection::errorOccurred);
    delete client;
    client = nullptr;
    // The destructor itself finishes the call; no event loop has run since.
    QCOMPARE(watched.count(), 1);
    QCOMPARE(call.errorCode(), -6);
    // Connections to the dying link must not hear of a state change or an error. Only the calls it
    // still held are finished.
    QCOMPARE(states.count(), 0);
    QCOMPARE(errors.count(), 0);
    // The peer sees the link close.
    QTRY_COMPARE(peer->socket->state(), QAbstractSocket::UnconnectedState);
}

void TestRpcConnection::stoppingLinkRefusesNewCalls_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("disconnect") << false;
    QTest::newRow("destruction") << true;
}

void TestRpcConnection::stoppingLinkRefusesNewCalls()
{
    QFETCH(bool, destroy);
    connectClient();
    const RpcAsyncCall first = client->asyncCall(RpcMessage::createRequest(message("DO;a:1;")), 0);
    QVERIFY(peer->waitForFrames(1));

    // A handler of the cancelled call tries the next step at once.
    RpcAsyncCall late;
    bool sent = true;
    // Cancelling the first call triggers this handler while the link is going down. The call it
    // makes is refused, and a refused call emits no messageCompleted, so the handler does not call
    // itself without end.
    QObject::connect(client, &RpcConnection::messageCompleted, client, [&](const RpcMessage &) {
        late = client->asyncCall(RpcMessage::createRequest(message("DO;action:hangupCall;")), 0);
        // The variable starts as true, so the check below fails if this line was not reached.
        sent = client->send(RpcMessage::createRequest(message("DO;b:2;")));
    });
    if (destroy) {
        delete client;
        client = nullptr;
    } else {
        client->disconnect();
    }

    QCOMPARE(first.errorCode(), -6);
    QVERIFY(late.data() != nullptr); // the handler ran
    // The link must already count as not connected when it cancels its calls. In the opposite
    // order this request would be accepted and written out.
    QCOMPARE(late.errorCode(), -3);
    QVERIFY(!sent);
    // Nothing more reaches the peer: it would act on a request reported as failed.
    QTRY_COMPARE(peer->socket->state(), QAbstractSocket::UnconnectedState);
    // The one frame is the request made before the link was stopped.
    QCOMPARE(peer->frames.size(), 1);
}

void TestRpcConnection::pausesReadingWhilePeerTakesNoAnswers()
{
    // A peer pipelines requests whose answers are large and does not read:
    // the link stops reading its requests instead of piling up answers,
    // and serves the rest once the peer reads again.
    constexpr qint64 soft = 64 * 1024;
    Listener listener;
    std::unique_ptr<RawPeer> raw;
    RpcServerConnection *server = linkRawPeer(listener, raw, soft);
    QVERIFY(server);

    const std::string filler(1024, 'x');
    qint64 mostUnsent = 0;
    int answered = 0;
    qsizetype answerSize = 0;
    connect(server, &RpcConnection::messageReceived, server, [&](const RpcMessage &request) {
        CommandMessage body = request.body;
        body.setField("filler", filler);
        body.setField("return", "OK");
        const RpcMessage answer = RpcMessage::createResponse(request, body);
        // The id is a number of fixed width in the header, so every answer has the same size. The
        // total expected below relies on that.
        answerSize = answer.toByteArray().size();
        QVERIFY(server->send(answer));
        ++answered;
        // The peak is taken right after each send and may exceed the soft bound by the answers to
        // one read block. A block of 16384 bytes holds at most 16384 / 24 = 682 frames, since no
        // frame is shorter than its header.
        mostUnsent = qMax(mostUnsent, server->unsentBytes());
    });
    // At 36 bytes a request this makes 720,000 bytes, meant to be more than the link and the
    // system's buffers take in while the peer does not read.
    constexpr int count = 20000;
    QByteArray burst;
    for (int i = 1; i <= count; ++i)
        burst += FakePeer::frame(i, RpcMessage::RequestMessage, 0, "PARAM;GET:x;");
    // Written as far as the link takes it: it stops taking requests.
    qsizetype written = 0;
    // The peer may write only part of what it is given. The loop ends when everything is out or
    // after 200 rounds in a row without progress, and processEvents() lets the link work in
    // between, as both ends share this thread.
    for (int idle = 0; written < burst.size() && idle < 200;) {
        const qsizetype n = raw->write(burst.mid(written));
        written += n;
        idle = n > 0 ? 0 : idle + 1;
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(server->isReadingPaused());
    // And stays so while the peer does not read.
    const int answeredWhenPaused = answered;
    QTest::qWait(100);
    QCOMPARE(answered, answeredWhenPaused);
    // Without this a link that had simply answered everything would look just like a paused one.
    QVERIFY(answered < count);
    // Answers of at most one read block beyond the soft bound.
    QVERIFY2(mostUnsent < soft + 16384 / 24 * (answerSize + 24),
             qPrintable(QString::number(mostUnsent)));

    // The peer reads again: the rest of its requests are taken and answered.
    qint64 received = 0;
    QVERIFY(spinUntil(
        [&] {
            // Requests that did not fit before are still being written here, alongside the
            // reading. Once they are out, this writes an empty remainder.
            written += raw->write(burst.mid(written));
            received += raw->readAll();
            return received == qint64(count) * answerSize;
        },
        30000));
    QCOMPARE(answered, count);
    QVERIFY(!server->isReadingPaused());
    QCOMPARE(server->state, int(RpcConnection::ConnectedState));
}

void TestRpcConnection::dropsPeerPastHardBound()
{
    // Signals keep coming for a peer that does not read: the link holds at
    // most the hard bound, then drops the peer and says so.
    constexpr qint64 hard = 1024 * 1024;
    // The hard bound belongs to the process, so it is lowered before the link is accepted.
    RpcConnection::setOutputBoundsForTesting(64 * 1024, hard);
    quietDebugOutput();
    Listener listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    RawPeer peer(listener.serverPort());
    QTRY_COMPARE(listener.connections.size(), 1);
    RpcServerConnection *server = listener.connections.first();
    MessageRecorder log(MessageRecorder::WithLevel);
    const RpcMessage event = RpcMessage::createSignal(
        message(("EVENT;filler:" + std::string(64 * 1024, 'x') + ";").c_str()));
    bool refused = false;
    // The system takes a few MiB of what the peer does not read first.
    for (int sent = 0; sent < 2000 && !refused; ++sent) {
        refused = !server->send(event);
        // The link may go over the bound by the one message that crosses it. A signal is 64 KiB of
        // filler plus a few dozen bytes, which the 70 KiB cover.
        QVERIFY(server->unsentBytes() <= hard + 70 * 1024);
        // Lets the socket pass data on; the peer still reads nothing, so the backlog keeps
        // growing.
        QCoreApplication::processEvents();
    }
    QVERIFY(refused);
    QTRY_COMPARE(server->state, int(RpcConnection::UnconnectedState));
    // Debug lines are off here, so this has to be logged at a higher level.
    QVERIFY(log.contains(QStringLiteral("peer does not read")));
    QVERIFY(!server->send(event));
}

// A QCoreApplication is enough, so the tests run without a display. The moc output is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRpcConnection)
#include "tst_rpcconnection.moc"

void TestRpcConnection::burstOfFramesSharesThePass()
{
    // One peer sends thousands of requests in one write; another link's
    // request, arriving once the first of them is being handled, is served
    // long before the burst is through, and the burst arrives whole and in
    // order.
    quietDebugOutput();
    Listener listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    RawPeer bursting(listener.serverPort());
    // Waiting after each connection fixes the order in the list, so index 0 is surely the bursting
    // peer's link.
    QTRY_COMPARE(listener.connections.size(), 1);
    RawPeer other(listener.serverPort());
    QTRY_COMPARE(listener.connections.size(), 2);
    RpcServerConnection *burstLink = listener.connections.at(0);
    RpcServerConnection *otherLink = listener.connections.at(1);

    constexpr int count = 1500;
    QList<int> ids;
    // The value -1 stands for not served yet; afterwards it is the number of burst requests
    // handled by then.
    int handledWhenOtherServed = -1;
    const QByteArray single = FakePeer::frame(1, RpcMessage::RequestMessage, 0, "PARAM;GET:x;");
    connect(burstLink, &RpcConnection::messageReceived, burstLink, [&](const RpcMessage &request) {
        ids.append(request.id);
        // Sending from inside the first handler guarantees that the other request arrives while
        // the rest of the burst is still waiting.
        if (ids.size() == 1)
            QCOMPARE(other.write(single), single.size());
        // Some work per request, as a server does.
        QElapsedTimer work;
        // Spins for 20 microseconds, so the whole burst takes at least 30 ms and the other link
        // has a real chance to come in between.
        work.start();
        while (work.nsecsElapsed() < 20000) {
        }
    });
    connect(otherLink, &RpcConnection::messageReceived, otherLink,
            [&](const RpcMessage &) { handledWhenOtherServed = int(ids.size()); });
    QByteArray burst;
    for (int i = 1; i <= count; ++i)
        burst += FakePeer::frame(i, RpcMessage::RequestMessage, 0, "PARAM;GET:x;");
    QCOMPARE(bursting.write(burst), burst.size());

    QTRY_COMPARE_WITH_TIMEOUT(ids.size(), count, 30000);
    QTRY_VERIFY(handledWhenOtherServed >= 1);
    // Fewer than 750 of the 1500 requests may come before the other link's turn.
    QVERIFY2(handledWhenOtherServed < count / 2, qPrintable(QString::number(handledWhenOtherServed)));
    // Sharing the pass must not lose, repeat or reorder anything.
    for (int i = 0; i < count; ++i)
        QCOMPARE(ids.at(i), i + 1);
}

void TestRpcConnection::answersInSlicesBeforeReadingOn()
{
    // A request answered in slices: one slice per pass, the requests behind
    // it wait for its last slice, and a peer that leaves ends the answer.
    connectClient();
    QList<int> handled;
    QList<int> handledAtSlice;
    int slices = 0;
    int sliceLimit = 4;
    connect(client, &RpcConnection::messageReceived, client, [&](const RpcMessage &request) {
        handled.append(request.id);
        // Requests 2 and 3 are answered at once with a single response; 1 and 4 are answered in
        // slices.
        if (request.id != 1 && request.id != 4) {
            QVERIFY(client->send(RpcMessage::createResponse(request, message("PARAM;return:OK;"))));
            return;
        }
        // Request 1 ends with its fourth slice, while request 4 practically has no last one.
        sliceLimit = request.id == 1 ? 4 : INT_MAX;
        // The callback runs on later passes, after this handler has returned, so the request is
        // captured by value. The counters are captured by reference and outlive the answer.
        // Returning true marks the last slice.
        client->answerInSlices([&, request] {
            ++slices;
            // Notes how many requests had been handed out when the slice ran. It stays at 1 as
            // long as the requests behind are held back.
            handledAtSlice.append(int(handled.size()));
            const bool last = slices == sliceLimit;
            CommandMessage piece = message(last ? "PARAM;return:OK;" : "PARAM;return:PROGRESS;");
            piece.setField("slice", std::to_string(slices));
            client->send(RpcMessage::createResponse(request, piece));
            return last;
        });
    });
    peer->write(FakePeer::frame(1, RpcMessage::RequestMessage, 0, "PARAM;LIST:x;")
                + FakePeer::frame(2, RpcMessage::RequestMessage, 0, "PARAM;GET:y;")
                + FakePeer::frame(3, RpcMessage::RequestMessage, 0, "PARAM;GET:z;"));
    // Four slices and two single answers.
    QVERIFY(peer->waitForFrames(6));
    QList<int> ids;
    for (const RawFrame &frame : std::as_const(peer->frames))
        ids.append(frame.id);
    QCOMPARE(ids, QList<int>({1, 1, 1, 1, 2, 3}));
    QCOMPARE(peer->frames.at(3).body, QByteArray("PARAM;return:OK;slice:4;"));
    QCOMPARE(handledAtSlice, QList<int>({1, 1, 1, 1}));
    QCOMPARE(handled, QList<int>({1, 2, 3}));
    QVERIFY(!client->isAnsweringInSlices());

    // An answer without end, and the peer leaves: no slice runs after that.
    slices = 0;
    peer->write(FakePeer::frame(4, RpcMessage::RequestMessage, 0, "PARAM;LIST:x;"));
    // Waits until the endless answer is clearly running before the peer goes away.
    QTRY_VERIFY(slices >= 3);
    QVERIFY(client->isAnsweringInSlices());
    peer->closeSocket();
    // Leaving the connected state must also have ended the answer, which the next line checks
    // without a further wait.
    QTRY_VERIFY(client->state != int(RpcConnection::ConnectedState));
    QVERIFY(!client->isAnsweringInSlices());
    const int slicesWhenLeft = slices;
    QTest::qWait(10 * tick);
    QCOMPARE(slices, slicesWhenLeft);
}

void TestRpcConnection::slicedAnswerWaitsForPeerToRead()
{
    // An answer without end to a peer that does not read: no slice is built
    // while the link holds more than the soft bound unsent, and the slices
    // go on once the peer reads.
    constexpr qint64 soft = 64 * 1024;
    Listener listener;
    std::unique_ptr<RawPeer> raw;
    RpcServerConnection *server = linkRawPeer(listener, raw, soft);
    QVERIFY(server);

    const std::string filler(16 * 1024, 'x');
    int slices = 0;
    qint64 mostUnsent = 0;
    connect(server, &RpcConnection::messageReceived, server, [&](const RpcMessage &request) {
        // Each slice sends one response with 16 KiB of filler and asks to be called again, so only
        // the output bound can hold it up.
        server->answerInSlices([&, request] {
            ++slices;
            CommandMessage piece = message("PARAM;return:PROGRESS;");
            piece.setField("filler", filler);
            server->send(RpcMessage::createResponse(request, piece));
            mostUnsent = qMax(mostUnsent, server->unsentBytes());
            return false;
        });
    });
    QVERIFY(raw->write(FakePeer::frame(1, RpcMessage::RequestMessage, 0, "PARAM;LIST:x;")) > 0);
    // The system takes some of it; then the slices stop.
    int stalledAt = -1;
    // A stall is 100 ms without a new slice. The condition waits inside itself and asks for at
    // least one slice, so that an answer not yet begun is not taken for a stopped one.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int before = slices;
            QTest::qWait(100);
            if (slices > 0 && slices == before)
                stalledAt = slices;
            return stalledAt >= 0;
        },
        20000));
    // A slice starts only at or below the soft bound, so the peak is the bound plus one slice:
    // 65536 + 16384, and 1024 for the header and the short fields.
    QVERIFY2(mostUnsent <= soft + qint64(filler.size()) + 1024,
             qPrintable(QString::number(mostUnsent)));
    // Confirms the reason for the stall: more than the soft bound is still held for the peer.
    QVERIFY(server->heldBytes() > soft);

    // The peer reads: more slices follow.
    QVERIFY(spinUntil(
        [&] {
            raw->readAll();
            return slices > stalledAt + 100;
        },
        20000));
    QCOMPARE(server->state, int(RpcConnection::ConnectedState));
}

void TestRpcConnection::slicedAnswersOfManyLinksTakeTurns()
{
    // Ten peers ask for long answers at once. A pass of the event loop runs
    // a few of their slices, not one of each: a marker that comes back on
    // every pass sees at most that many between two of its runs, and every
    // answer still ends.
    constexpr int linkCount = 10;
    constexpr int slicesPerAnswer = 30;
    Listener listener;
    quietDebugOutput();
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < linkCount; ++i)
        peers.push_back(std::make_unique<RawPeer>(listener.serverPort()));
    QTRY_COMPARE(listener.connections.size(), linkCount);

    int slices = 0;
    int answersDone = 0;
    for (RpcServerConnection *server : std::as_const(listener.connections)) {
        connect(server, &RpcConnection::messageReceived, server, [&, server](const RpcMessage &) {
            // Every request gets its own counter. It is shared through a pointer because the
            // callback may be copied, and the copies must go on with the same count.
            auto count = std::make_shared<int>(0);
            server->answerInSlices([&, count] {
                ++slices;
                // The first 29 calls ask for more, and the 30th ends the answer.
                if (++*count < slicesPerAnswer)
                    return false;
                ++answersDone;
                return true;
            });
        });
    }
    int mostPerPass = 0;
    int slicesAtMarker = 0;
    // Posts itself again through the event queue, so it runs once on each pass and can measure
    // what happened in between.
    std::function<void()> marker = [&] {
        mostPerPass = qMax(mostPerPass, slices - slicesAtMarker);
        slicesAtMarker = slices;
        // Stops posting once the answers are out. The marker refers to local variables, and with
        // the listener as its target a call still queued is discarded when the listener is
        // destroyed.
        if (answersDone < linkCount)
            QMetaObject::invokeMethod(&listener, marker, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&listener, marker, Qt::QueuedConnection);
    for (const auto &raw : peers)
        QVERIFY(raw->write(FakePeer::frame(1, RpcMessage::RequestMessage, 0, "PARAM;LIST:x;")) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(answersDone, linkCount, 20000);
    // Ten links with 30 slices each: 300, with none lost or run twice.
    QCOMPARE(slices, linkCount * slicesPerAnswer);
    QVERIFY2(mostPerPass <= RpcAnswerTurns::slicesPerPass, qPrintable(QString::number(mostPerPass)));
}

void TestRpcConnection::answerTurnsGoOnWhenALinkGoesAway()
{
    // The first link to ask carries the pass that runs the turns; when it
    // goes away before its turn, the link behind it still gets its answer
    // out.
    Listener listener;
    quietDebugOutput();
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    RawPeer first(listener.serverPort());
    RawPeer second(listener.serverPort());
    // Both links have to be there before either is used, since the indexes below refer to the
    // list.
    QTRY_COMPARE(listener.connections.size(), 2);
    QTRY_COMPARE(listener.connections.at(1)->state, int(RpcConnection::ConnectedState));

    int slicesOfFirst = 0;
    bool secondDone = false;
    // answerInSlices() is called directly, without a request. It only queues the answer: no slice
    // may run before the event loop does.
    listener.connections.at(0)->answerInSlices([&] { return ++slicesOfFirst == 3; });
    // The assignment is also the return value, so the first slice is the last.
    listener.connections.at(1)->answerInSlices([&] { return secondDone = true; });
    // Taken out of the list before it is deleted, so no dangling pointer stays there. No event
    // loop has run yet, so the link goes while its turn is still outstanding.
    delete listener.connections.takeFirst();
    QTRY_VERIFY(secondDone);
    // The callback of the deleted link must not run any more.
    QCOMPARE(slicesOfFirst, 0);
}
