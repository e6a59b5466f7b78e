/*
 * Drives a SimulatedCodec through a real RPC client link and checks its replies, its signals, its
 * audio level datagrams and its recovery after a lost link. Tests that need a link call start(),
 * which creates codec and server and waits until both ends are connected; most then send text
 * requests through exchange() and compare the bodies as text. Signal spies on either side show
 * what was received, sent or lost. Two tests step ProgrammeLevels directly and need no codec. The
 * tick is set once for the whole run, before the first link, and cleanup() drops both ends after
 * each test.
 */
#include "codecactions.h"
#include "codecprofile.h"
#include "programmelevels.h"
#include "commandmessage.h"
#include "rpcasynccall.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "simulatedcodec.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// One tick stands for one second of the links: reconnections take
// milliseconds. Calls that expect an answer wait far longer than any loaded
// machine takes to give it; only calls that no answer can reach (the codec
// ignores them or answers far later) wait a single tick.
constexpr int tick = 20;
// 5000 / 20 = 250 ticks, which is five seconds. As a quotient it keeps the wait at about five
// seconds when the tick is changed.
constexpr int answerTicks = 5000 / tick;

// Turns request text into a message. Nothing here reports a text that does not parse, so callers
// pass well-formed commands.
CommandMessage body(const QByteArray &text)
{
    CommandMessage message;
    message.parse(std::string_view(text.constData(), std::size_t(text.size())));
    return message;
}

// The expected replies in this test are written in the form this gives: keys in alphabetical
// order, whatever the order of the request. GET:device, GET:version and GET:builddate are answered
// as builddate, device, return, version.
QByteArray text(const CommandMessage &message)
{
    const std::string s = message.toString();
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Copies the value into a QByteArray, so the result does not depend on the message, which is often
// a temporary, as in field(exchange(device), "return").
QByteArray field(const RpcMessage &message, const char *key)
{
    const std::string_view value = message.body.value(key);
    return QByteArray(value.data(), qsizetype(value.size()));
}

} // namespace

// Plays the server: a client link to the codec, one request at a time.
class TestSimulatedCodec : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these two by name: initTestCase() runs once before the tests, cleanup() after
    // each test function and, with a data table, after each row. No row therefore sees the codec
    // of the one before.
    void initTestCase();
    void cleanup();

    // Qt Test pairs a test with its table by the _data suffix, so the two must be renamed
    // together.
    void answersAsProfileSays_data();
    void answersAsProfileSays();
    void misbehavesOnOneRequest_data();
    void misbehavesOnOneRequest();
    void answersSlowly();
    void newLinkReplacesOldOne();
    void sendsSignals_data();
    void sendsSignals();
    void sendsUnparsedSignals();
    void sendsAudioLevelsToSubscribedPort();
    void programmeLevelsMoveAsAudioDoes_data();
    void programmeLevelsMoveAsAudioDoes();
    void programmeLevelsFollowTheirSeed();
    void sendsProgrammeLevels();
    void carriesOutActions_data();
    void carriesOutActions();
    void callEndsWithHangUp();
    void rebootDropsLinkAndComesBack();
    void reportsMobileRegistration();

private:
    // Kept out of the private slots, as Qt Test would run a slot without arguments as a test.
    void start(const CodecProfile &codecProfile = CodecProfile());
    RpcMessage exchange(const QByteArray &request, int timeoutTicks = answerTicks);

    // Members are destroyed in reverse order, so the client goes before the codec here too, as in
    // cleanup().
    std::unique_ptr<SimulatedCodec> codec;
    std::unique_ptr<RpcClientConnection> server;
};

void TestSimulatedCodec::initTestCase()
{
    // The interval belongs to the class and not to one connection, so it has to be set before any
    // test creates a link.
    RpcConnection::setTickIntervalForTesting(tick);
}

void TestSimulatedCodec::cleanup()
{
    // The client goes first. Were the codec to go before it, the client would be left with a
    // dropped link, which it tries to set up again by itself.
    server.reset();
    codec.reset();
}

void TestSimulatedCodec::start(const CodecProfile &codecProfile)
{
    codec = std::make_unique<SimulatedCodec>(codecProfile);
    // Listening comes before connecting, because the client needs the port that listen() has
    // settled; port() must no longer be 0 by then.
    QVERIFY(codec->listen());
    QVERIFY(codec->port() != 0);
    // Set up before the client connects, so that the codec's report of the link cannot be missed.
    QSignalSpy linked(codec.get(), &SimulatedCodec::linkEstablished);
    server = std::make_unique<RpcClientConnection>();
    server->connect(QStringLiteral("127.0.0.1"), codec->port());
    // Both ends are waited for. The client may count as connected before the codec has taken the
    // connection, and tests that send signals or close the link need the codec's end.
    QTRY_COMPARE(server->state, int(RpcConnection::ConnectedState));
    QTRY_COMPARE(linked.count(), 1);
    QVERIFY(codec->isLinked());
}

// The message that ends the call: a response, or an error reply with its code.
RpcMessage TestSimulatedCodec::exchange(const QByteArray &request, int timeoutTicks)
{
    // The spy stands before the call goes out, so it catches the completion however soon the event
    // loop delivers it.
    QSignalSpy completed(server.get(), &RpcConnection::messageCompleted);
    const RpcAsyncCall call =
        server->asyncCall(RpcMessage::createRequest(body(request)), timeoutTicks);
    // An empty message stands for a call that could not be made or did not complete. The wait is 2
    // * 250 * 20 = 10000 ms, twice the longest timeout used here, so that a call that runs out of
    // time still completes with its own error code.
    if (call.errorCode() != 0 || !completed.wait(2 * answerTicks * tick))
        return RpcMessage();
    return completed.first().first().value<RpcMessage>();
}

void TestSimulatedCodec::answersAsProfileSays_data()
{
    // The column names and types must match the QFETCH lines of the test: a profile, one request,
    // the kind the codec must take it for and the exact reply.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<SimulatedCodec::Request>("kind");
    QTest::addColumn<QByteArray>("reply");

    using C = SimulatedCodec;
    QTest::newRow("device")
        << "single" << QByteArray("PARAM;target:general;GET:device;GET:version;GET:builddate;")
        << C::GetDevice
        << QByteArray("PARAM;builddate:2021-03-04;device:tarvo6;return:OK;version:4.2.1;");
    QTest::newRow("device of an older unit")
        << "double" << QByteArray("PARAM;target:general;GET:device;GET:version;GET:builddate;")
        << C::GetDevice
        << QByteArray("PARAM;builddate:2015-06-01;device:tarvo5s;return:OK;version:3.2.0;");
    // An unknown item does not fail the request: return stays OK, and the cause stands as the
    // value of that item's key.
    QTest::newRow("unknown item beside a known one")
        << "single" << QByteArray("PARAM;target:general;GET:device;GET:colour;") << C::GetDevice
        << QByteArray("PARAM;colour:102-unknown parameter;device:tarvo6;return:OK;");
    QTest::newRow("device options")
        << "single" << QByteArray("PARAM;target:general;LIST:device_opts;")
        << C::ListDeviceOptions << QByteArray("PARAM;device_opts:ip_dcodec,ip_dstream_1;return:OK;");
    // An empty list is answered with the key and no value, not with an error.
    QTest::newRow("no device options")
        << "minimal" << QByteArray("PARAM;target:general;LIST:device_opts;")
        << C::ListDeviceOptions << QByteArray("PARAM;device_opts:;return:OK;");
    QTest::newRow("available networks")
        << "mobile" << QByteArray("PARAM;target:network;LIST:default_network;") << C::ListNetworks
        << QByteArray("PARAM;default_network:mobile.1,mobile.2,eth.1;return:OK;");
    QTest::newRow("default network")
        << "single" << QByteArray("PARAM;target:network;GET:default_network;") << C::GetNetwork
        << QByteArray("PARAM;default_network:eth.1;return:OK;");
    // Two items of one target in one request still count as one kind, and the reply carries both.
    QTest::newRow("default and secondary network")
        << "mobile"
        << QByteArray("PARAM;target:network;GET:default_network;GET:secondary_network;")
        << C::GetNetwork
        << QByteArray("PARAM;default_network:mobile.1;return:OK;secondary_network:eth.1;");
    QTest::newRow("codec mode")
        << "double" << QByteArray("PARAM;target:audio;GET:codec_mode;") << C::GetCodecMode
        << QByteArray("PARAM;codec_mode:cmode_double;return:OK;");
    QTest::newRow("codec mode and dual stream")
        << "mobile" << QByteArray("PARAM;target:audio;GET:codec_mode;GET:dstream_mode;")
        << C::GetCodecMode << QByteArray("PARAM;codec_mode:cmode_normal;dstream_mode:enabled;return:OK;");
    QTest::newRow("coding")
        << "mobile" << QByteArray("PARAM;target:audio;GET:codec;GET:codec_tx;GET:codec_rx;")
        << C::GetCoding
        << QByteArray("PARAM;codec:AAC-lbr/48000/mono/64000;codec_rx:AAC-lbr/48000/mono/64000;"
                      "codec_tx:AAC-lbr/48000/mono/64000;return:OK;");
    QTest::newRow("double codings")
        << "double"
        << QByteArray("PARAM;target:audio;GET:dcodec_1;GET:dcodec_2;GET:dcodec_tx_1;"
                      "GET:dcodec_rx_1;GET:dcodec_tx_2;GET:dcodec_rx_2;")
        << C::GetDoubleCoding
        << QByteArray("PARAM;dcodec_1:G722;dcodec_2:PCMA;dcodec_rx_1:G722;dcodec_rx_2:PCMA;"
                      "dcodec_tx_1:G722;dcodec_tx_2:PCMA;return:OK;");
    QTest::newRow("SIP account 1")
        << "minimal" << QByteArray("PARAM;target:network;GET:sip_state;GET:eim_version;")
        << C::GetSipState << QByteArray("PARAM;eim_version:1.0.0;return:OK;sip_state:registered;");
    // Account 2 is asked for under keys that end in 2, which gives it a kind of its own. Being
    // unregistered is no failure of the request: return is OK and the cause is a plain value.
    QTest::newRow("SIP account 2")
        << "mobile"
        << QByteArray("PARAM;network:aoip;target:network;GET:sip_state2;GET:sip_state_cause2;")
        << C::GetSipState2
        << QByteArray("PARAM;return:OK;sip_state2:unregistered;sip_state_cause2:123-not registered;");
    QTest::newRow("subscription")
        << "single" << QByteArray("DO;action:subscribe;info:sip_registration;") << C::Subscribe
        << QByteArray("DO;return:OK;");
    // The reply only says that the request was accepted. The states themselves come as signals, as
    // callEndsWithHangUp() shows, and here no call is up.
    QTest::newRow("call states")
        << "single" << QByteArray("DO;action:request;event_type:comm_events;")
        << C::RequestCommEvents << QByteArray("DO;return:OK;");
    QTest::newRow("modes of a mobile network")
        << "mobile" << QByteArray("PARAM;network:mobile.1;target:network;LIST:mode;")
        << C::ListNetworkModes << QByteArray("PARAM;mode:data,gsm_voice;return:OK;");
    // A wired network has no modes to list. The objection stands under the key asked for, while
    // the request as a whole returns OK.
    QTest::newRow("modes of a wired network")
        << "single" << QByteArray("PARAM;network:eth.1;target:network;LIST:mode;")
        << C::ListNetworkModes << QByteArray("PARAM;mode:110-not available;return:OK;");
    // In a coding check the plain keys describe the coding wanted and each LIST item asks which
    // values remain possible for it.
    QTest::newRow("coding check for sample rates")
        << "single"
        << QByteArray("PARAM;alg:G722;codec_mode:single_codec;mode:mono;network:eth.1;"
                      "target:audio;LIST:samplerate;")
        << C::CheckCoding << QByteArray("PARAM;return:OK;samplerate:16000;");
    QTest::newRow("coding check for bit rates")
        << "single"
        << QByteArray("PARAM;alg:MPA2P;codec_mode:single_codec;mode:stereo;network:eth.1;"
                      "samplerate:48000;target:audio;LIST:bitrate;")
        << C::CheckCoding << QByteArray("PARAM;bitrate:128000,192000,256000;return:OK;");
    // The row before lists three bit rates for stereo at 48000; mono at 32000 leaves none, so the
    // key carries a cause in place of a list.
    QTest::newRow("coding check, mode and rate narrow the list")
        << "single"
        << QByteArray("PARAM;alg:MPA2P;codec_mode:single_codec;mode:mono;network:eth.1;"
                      "samplerate:32000;target:audio;LIST:bitrate;")
        << C::CheckCoding << QByteArray("PARAM;bitrate:110-not available;return:OK;");
    // The same query as the one that lists three bit rates, but for double_codec: the codec mode
    // alone rules the algorithm out.
    QTest::newRow("coding check in double codec mode")
        << "single"
        << QByteArray("PARAM;alg:MPA2P;codec_mode:double_codec;mode:stereo;network:eth.1;"
                      "samplerate:48000;target:audio;LIST:bitrate;")
        << C::CheckCoding << QByteArray("PARAM;bitrate:110-not available;return:OK;");
    // Two lists in one request are judged each on its own: G722 keeps its sample rate in double
    // codec mode, while error correction is not available.
    QTest::newRow("coding check with error correction")
        << "single"
        << QByteArray("PARAM;alg:G722;codec_mode:double_codec;mode:mono;network:eth.1;"
                      "target:audio;LIST:samplerate;LIST:errorc;")
        << C::CheckCoding
        << QByteArray("PARAM;errorc:110-not available;return:OK;samplerate:16000;");
    // An unknown algorithm gets the same cause as a known one that does not fit, and return is OK
    // here too.
    QTest::newRow("coding check of an unknown algorithm")
        << "single"
        << QByteArray("PARAM;alg:XYZ;codec_mode:single_codec;mode:mono;network:eth.1;"
                      "target:audio;LIST:samplerate;")
        << C::CheckCoding << QByteArray("PARAM;return:OK;samplerate:110-not available;");
    QTest::newRow("open data connection")
        << "mobile" << QByteArray("PARAM;mode:data;network:mobile.1;target:network;GET:id;")
        << C::GetMobileId << QByteArray("PARAM;id:12;return:OK;");
    // Unlike a list that is not available, a missing connection fails the whole request: return is
    // ERROR, the reason stands under cause and the key asked for is left out.
    QTest::newRow("no data connection")
        << "mobile" << QByteArray("PARAM;mode:data;network:mobile.2;target:network;GET:id;")
        << C::GetMobileId << QByteArray("PARAM;cause:120-no connection;return:ERROR;");
    // An action the codec does not know is still answered, and it is reported as OtherRequest.
    QTest::newRow("unknown command")
        << "single" << QByteArray("DO;action:shutdown;") << C::OtherRequest
        << QByteArray("DO;cause:204-unknown command;return:ERROR;");
}

void TestSimulatedCodec::answersAsProfileSays()
{
    QFETCH(QString, profile);
    QFETCH(QByteArray, request);
    QFETCH(SimulatedCodec::Request, kind);
    QFETCH(QByteArray, reply);

    // Guards against a misspelt profile name in a row, which named() reports through this flag.
    bool known = false;
    start(CodecProfile::named(profile, &known));
    QVERIFY(known);
    QSignalSpy received(codec.get(), &SimulatedCodec::requestReceived);
    const RpcMessage answer = exchange(request);
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(text(answer.body), reply);

    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().at(0).value<SimulatedCodec::Request>(), kind);
    QCOMPARE(received.first().at(1).toByteArray(), request);
    // The codec's own list holds the request and nothing else, so setting up the link must not
    // send requests of its own.
    QCOMPARE(codec->receivedRequests(), QByteArrayList{request});
}

void TestSimulatedCodec::misbehavesOnOneRequest_data()
{
    QTest::addColumn<SimulatedCodec::Reaction>("reaction");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QByteArray>("reply");

    using C = SimulatedCodec;
    // A refusal is an ordinary response: the error code stays 0 and the cause is in the body. The
    // other rows end the call with an error message, so they have a code and no reply to compare.
    QTest::newRow("refusal") << C::Refuse << int(RpcMessage::ResponseMessage) << 0
                             << QByteArray("PARAM;cause:116-invalid state;return:ERROR;");
    // This -5 is sent by the codec, as set with setErrorReplyCode(). The silence row ends with the
    // same number, but there it comes from the timeout of the call.
    QTest::newRow("error frame") << C::ErrorReply << int(RpcMessage::ErrorMessage) << -5
                                 << QByteArray();
    // A reply that lacks the return key does not count as a response; the call ends with -10.
    QTest::newRow("answer without return") << C::NoReturn << int(RpcMessage::ErrorMessage) << -10
                                           << QByteArray();
    QTest::newRow("silence") << C::Ignore << int(RpcMessage::ErrorMessage) << -5 << QByteArray();
    // -6 marks a call that ended because its link went; answersSlowly() sees the same code when it
    // closes the link itself.
    QTest::newRow("link dropped") << C::CloseLink << int(RpcMessage::ErrorMessage) << -6
                                  << QByteArray();
}

void TestSimulatedCodec::misbehavesOnOneRequest()
{
    QFETCH(SimulatedCodec::Reaction, reaction);
    QFETCH(int, type);
    QFETCH(int, errorCode);
    QFETCH(QByteArray, reply);

    const QByteArray device("PARAM;target:general;GET:device;GET:version;GET:builddate;");
    const QByteArray codecMode("PARAM;target:audio;GET:codec_mode;");
    start();
    // The reaction is tied to one kind of request, so the device requests around it get their
    // usual answer. Cause and error code are set in every row, whether or not its reaction shows
    // them.
    codec->setReaction(SimulatedCodec::GetCodecMode, reaction);
    codec->setRefusalCause("116-invalid state");
    codec->setErrorReplyCode(-5);
    QSignalSpy lost(codec.get(), &SimulatedCodec::linkLost);
    QSignalSpy linked(codec.get(), &SimulatedCodec::linkEstablished);

    // The other requests are answered as usual, before and after.
    QCOMPARE(field(exchange(device), "return"), QByteArray("OK"));
    // An ignored request can end only by its timeout, so one tick is enough. The other reactions
    // get the full 250, so that a loaded machine is not mistaken for a silent codec.
    const RpcMessage answer =
        exchange(codecMode, reaction == SimulatedCodec::Ignore ? 1 : answerTicks);
    QCOMPARE(int(answer.type), type);
    QCOMPARE(answer.errorCode, errorCode);
    if (type == RpcMessage::ResponseMessage)
        QCOMPARE(text(answer.body), reply);

    if (reaction == SimulatedCodec::CloseLink) {
        // Checked without waiting, right after the call has ended: the codec has reported the loss
        // by then, and the client reconnects only once the event loop runs again.
        QCOMPARE(lost.count(), 1);
        QVERIFY(!codec->isLinked());
        // The codec keeps listening: the server's next attempt finds it.
        QTRY_COMPARE(linked.count(), 1);
        QTRY_COMPARE(server->state, int(RpcConnection::ConnectedState));
    } else {
        QCOMPARE(lost.count(), 0);
    }
    // Shows that the link still carries requests afterwards, the same one or, after CloseLink, its
    // successor.
    QCOMPARE(field(exchange(device), "device"), QByteArray("tarvo6"));
    // The request in the middle is recorded whatever the reaction, even when it is ignored, and
    // the list outlives the link: three entries in every row.
    QCOMPARE(codec->receivedRequests(), (QByteArrayList{device, codecMode, device}));
}

void TestSimulatedCodec::answersSlowly()
{
    start();
    // Late, but well within the time the caller waits.
    const int delay = 60;
    codec->setReplyDelay(delay);
    QElapsedTimer clock;
    clock.start();
    const RpcMessage answer = exchange("PARAM;target:network;GET:default_network;");
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(text(answer.body), QByteArray("PARAM;default_network:eth.1;return:OK;"));
    // The clock starts before the request is sent, so it covers the whole delay. Two milliseconds
    // are allowed for rounding: 58 ms still passes.
    QVERIFY2(clock.elapsed() >= delay - 2, QByteArray::number(clock.elapsed()));

    // Far slower than the caller waits: the call times out.
    codec->setReplyDelay(answerTicks * tick);
    // The answer is due after 5000 ms and the caller waits one tick, 20 ms, so the timeout comes
    // first.
    QCOMPARE(exchange("PARAM;target:network;GET:default_network;", 1).errorCode, -5);

    // An answer still due when the link goes is never written to it.
    QSignalSpy received(codec.get(), &SimulatedCodec::requestReceived);
    QSignalSpy completed(server.get(), &RpcConnection::messageCompleted);
    // Sent without exchange(), which would return only at the end of the call: the link has to be
    // closed between the request's arrival and its answer.
    server->asyncCall(RpcMessage::createRequest(body("PARAM;target:network;GET:default_network;")),
                      answerTicks);
    // Closing before the request has arrived would test a call that never reached the codec, not
    // an answer that is still due.
    QVERIFY(received.wait());
    codec->closeLink();
    QVERIFY(completed.wait());
    // -6 and not the -5 of a timeout: the call ends with the link and does not wait for its 5000
    // ms.
    QCOMPARE(completed.first().first().value<RpcMessage>().errorCode, -6);
}

void TestSimulatedCodec::newLinkReplacesOldOne()
{
    start();
    QSignalSpy lost(codec.get(), &SimulatedCodec::linkLost);
    // Both spies are made after start(), so the first link is not counted and the one signal
    // expected is the second link's.
    QSignalSpy linked(codec.get(), &SimulatedCodec::linkEstablished);

    // A server that gave up on a link connects again at once; the codec
    // must not still be taken by the old one.
    RpcClientConnection second;
    second.connect(QStringLiteral("127.0.0.1"), codec->port());
    QTRY_COMPARE(linked.count(), 1);
    // Compared without waiting: by the time the codec reports the new link, it has already let go
    // of the old one.
    QCOMPARE(lost.count(), 1);
    // Any state but connected will do, as the old client may already be on its way to another
    // attempt.
    QTRY_VERIFY(server->state != RpcConnection::ConnectedState);

    // exchange() works on server only, so the second client is driven by hand, with the spy set up
    // before its call.
    QSignalSpy completed(&second, &RpcConnection::messageCompleted);
    second.asyncCall(RpcMessage::createRequest(body("PARAM;target:general;GET:device;")),
                     answerTicks);
    QVERIFY(completed.wait());
    QCOMPARE(text(completed.first().first().value<RpcMessage>().body),
             QByteArray("PARAM;device:tarvo6;return:OK;"));
    second.disconnect();
}

void TestSimulatedCodec::sendsSignals_data()
{
    QTest::addColumn<QByteArray>("signal");

    QTest::newRow("EVENT") << QByteArray("EVENT;event_type:default_network;network:eth.2;type:ip;");
    QTest::newRow("INFO")
        << QByteArray("INFO;info_type:sip_registration;sip_state:unregistered;"
                      "sip_state_cause:138-account not accepted;");
}

void TestSimulatedCodec::sendsSignals()
{
    QFETCH(QByteArray, signal);

    // Without a link there is nobody to send to, and sendSignal() says so by returning false.
    SimulatedCodec unlinked;
    QVERIFY(!unlinked.sendSignal(signal.toStdString()));

    start();
    // sendSignal() itself turns down text that is not a command, even on a good link. Tests that
    // need such text on the wire use sendUnparsedSignal().
    QVERIFY(!codec->sendSignal("not a command"));
    QSignalSpy received(server.get(), &RpcConnection::messageReceived);
    QVERIFY(codec->sendSignal(signal.toStdString()));
    QVERIFY(received.wait());
    const RpcMessage message = received.first().first().value<RpcMessage>();
    QCOMPARE(message.type, RpcMessage::SignalMessage);
    QCOMPARE(text(message.body), signal);
}

// A codec that talks nonsense: the frame arrives, its body does not read,
// and the link carries on.
void TestSimulatedCodec::sendsUnparsedSignals()
{
    // The text would read well, so the false can come only from the missing link.
    SimulatedCodec unlinked;
    QVERIFY(!unlinked.sendUnparsedSignal("EVENT;event_type:x;"));

    start();
    QSignalSpy failed(server.get(), &RpcConnection::errorOccurred);
    QSignalSpy received(server.get(), &RpcConnection::messageReceived);
    QVERIFY(codec->sendUnparsedSignal("not a command"));
    QVERIFY(failed.wait());
    // The client reports the bad body as an error of its own kind, and the count below shows that
    // it does not also pass it on as a message.
    QCOMPARE(failed.first().first().value<RpcConnection::ConnectionError>(),
             RpcConnection::MalformedMessageError);
    QCOMPARE(received.count(), 0);
    QVERIFY(codec->sendSignal("EVENT;event_type:default_network;"));
    QVERIFY(received.wait());
    QCOMPARE(text(received.first().first().value<RpcMessage>().body),
             QByteArray("EVENT;event_type:default_network;"));
}

void TestSimulatedCodec::sendsAudioLevelsToSubscribedPort()
{
    QUdpSocket receiver;
    // Port 0 lets the system pick a free one, which the subscription then names to the codec.
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    QList<QByteArray> datagrams;
    QElapsedTimer clock;
    connect(&receiver, &QUdpSocket::readyRead, this, [&]() {
        // One readyRead can stand for several datagrams, and Qt does not emit it again while one
        // is left unread, so the queue is emptied each time.
        while (receiver.hasPendingDatagrams())
            datagrams.append(receiver.receiveDatagram().data());
    });

    start();
    // Four different values, in the order txL, txR, rxL, rxR, so that channels mixed up on the way
    // would show in the text.
    codec->setAudioLevels(-1, -2, -3, -4);
    codec->setSendingAudioLevels(true);
    const int period = 40;
    const QByteArray subscription = "DO;action:subscribe;event_type:audio_levels;period:"
                                    + QByteArray::number(period)
                                    + ";port:" + QByteArray::number(receiver.localPort()) + ";";
    // Started before the subscription is sent, so the time measured can be longer than the codec's
    // three periods but not shorter.
    clock.start();
    QCOMPARE(text(exchange(subscription).body), QByteArray("DO;return:OK;"));
    QCOMPARE(codec->audioLevelPort(), receiver.localPort());
    QCOMPARE(codec->audioLevelPeriod(), period);

    // Three datagrams 40 ms apart, the first a full period after the subscription, take 120 ms;
    // with 5 ms allowed for rounding the check below accepts 115.
    QTRY_VERIFY(datagrams.size() >= 3);
    // Three periods at the least; the timer may run late, never early.
    QVERIFY2(clock.elapsed() >= 3 * period - 5, QByteArray::number(clock.elapsed()));
    for (const QByteArray &datagram : std::as_const(datagrams)) {
        const RpcMessage message = RpcMessage::fromByteArray(datagram);
        QCOMPARE(message.type, RpcMessage::SignalMessage);
        QCOMPARE(datagram.size(), 24 + text(message.body).size()); // one frame, nothing more
        QCOMPARE(text(message.body),
                 QByteArray("EVENT;event_type:audio_levels;rxL:-3;rxR:-4;txL:-1;txR:-2;"));
    }

    // The subscription belongs to the link.
    codec->closeLink();
    // Port 0 stands for no subscription. It is back as soon as closeLink() returns, so a server
    // that links again has to subscribe anew.
    QCOMPARE(codec->audioLevelPort(), quint16(0));
}

void TestSimulatedCodec::programmeLevelsMoveAsAudioDoes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("stepMs");
    QTest::newRow("seed 1, 150 ms") << quint32(1) << 150;
    QTest::newRow("seed 17005, 150 ms") << quint32(17005) << 150;
    QTest::newRow("seed 7, 40 ms") << quint32(7) << 40;
    QTest::newRow("seed 99, 1 s") << quint32(99) << 1000;
}

// Ten simulated minutes of a call, then ten without: every reading in
// range, every channel moving within any few seconds, the channels apart,
// the meters through green, yellow and red, receive quieter without a call.
void TestSimulatedCodec::programmeLevelsMoveAsAudioDoes()
{
    QFETCH(quint32, seed);
    QFETCH(int, stepMs);
    constexpr int channels = ProgrammeLevels::ChannelCount;
    // The meter's zones, by attenuation: red up to 3, yellow up to 12.
    constexpr int redUpTo = 3;
    // The numbers are attenuations, so a small one is loud: 0 to 3 is red, 4 to 12 yellow, 13 to
    // 50 green.
    constexpr int yellowUpTo = 12;
    // Ten minutes are 4000 steps of 150 ms, 15000 of 40 ms or 600 of 1 s. The bounds below are
    // fractions of this number, so they suit every row. The window comes to 20, 75 and 5 steps; in
    // the last case three readings would be too few to expect a change.
    const int steps = 600 * 1000 / stepMs;
    // Three seconds, or five readings when they are far apart.
    const int window = std::max(5, 3000 / stepMs);

    // One generator runs through both halves, so the end of the call is tried on levels that are
    // already moving.
    ProgrammeLevels programme(seed);
    double rxSum[2] = {0, 0};
    for (const bool inCall : {true, false}) {
        programme.setInCall(inCall);
        std::vector<std::array<int, channels>> readings;
        for (int i = 0; i < steps; ++i) {
            // Advanced before it is read, so the state the generator starts in is not among the
            // readings.
            programme.advance(stepMs);
            readings.push_back(programme.levels());
        }
        int red[channels] = {}, yellow[channels] = {}, green[channels] = {};
        // apart[c][d] counts the steps at which channels c and d show different levels.
        int apart[channels][channels] = {};
        for (const auto &reading : readings) {
            for (int c = 0; c < channels; ++c) {
                const int level = reading[std::size_t(c)];
                QVERIFY2(level >= 0 && level <= 50, QByteArray::number(level));
                // The nested choice picks one of the three arrays and [c] then indexes the one
                // picked. Each reading adds to one zone only, so a channel's three counts add up
                // to steps.
                ++(level <= redUpTo ? red : level <= yellowUpTo ? yellow : green)[c];
                for (int d = 0; d < channels; ++d)
                    apart[c][d] += level != reading[std::size_t(d)];
            }
            // Slot 0 takes the half with a call, slot 1 the half without. The comparison after the
            // loop asks for a gap of 5.0 * steps, which means an average more than 5 higher
            // without a call.
            rxSum[inCall ? 0 : 1] += reading[ProgrammeLevels::RxLeft];
        }
        for (int c = 0; c < channels; ++c) {
            // Moving: no channel keeps one level for a few seconds.
            for (int start = 0; start + window <= steps; start += window) {
                // Each starts at the opposite end of the range, so the first reading of the window
                // sets both. Windows do not overlap: 4000 steps give 200 of 20.
                int least = 50, most = 0;
                for (int i = start; i < start + window; ++i) {
                    least = std::min(least, readings[std::size_t(i)][std::size_t(c)]);
                    most = std::max(most, readings[std::size_t(i)][std::size_t(c)]);
                }
                QVERIFY2(most > least, qPrintable(QStringLiteral("channel %1 stuck at %2 from "
                                                                 "step %3")
                                                      .arg(c)
                                                      .arg(least)
                                                      .arg(start)));
            }
            // Mostly green; in a call now and then yellow and red.
            QVERIFY2(green[c] > steps / 2, QByteArray::number(green[c]));
            // Without a call the receive channels are quiet and need not leave green; the transmit
            // channels must reach yellow and red in both halves. The test on c relies on the
            // transmit channels being numbered before RxLeft.
            if (inCall || c < ProgrammeLevels::RxLeft) {
                QVERIFY2(yellow[c] > 0 && yellow[c] < steps / 4, QByteArray::number(yellow[c]));
                QVERIFY2(red[c] > 0 && red[c] < steps / 20, QByteArray::number(red[c]));
            }
            // Every channel its own: apart from each other most of the time.
            for (int d = 0; d < c; ++d)
                QVERIFY2(apart[c][d] > steps / 2,
                         qPrintable(QStringLiteral("channels %1 and %2").arg(c).arg(d)));
        }
    }
    // Receive is quieter (a larger attenuation) without a call.
    QVERIFY2(rxSum[1] > rxSum[0] + 5.0 * steps, qPrintable(QStringLiteral("%1 against %2")
                                                               .arg(rxSum[1] / steps)
                                                               .arg(rxSum[0] / steps)));
}

void TestSimulatedCodec::programmeLevelsFollowTheirSeed()
{
    // Two generators with the same seed must agree at every step, and one with another seed must
    // go its own way.
    ProgrammeLevels first(5), again(5), other(6);
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        first.advance(150);
        again.advance(150);
        other.advance(150);
        QCOMPARE(again.levels(), first.levels());
        // Adds 1 for each step that differs. More than half of the 100 is asked for and not all,
        // as two independent courses may meet now and then.
        differ += other.levels() != first.levels();
    }
    QVERIFY(differ > 50);
}

// The datagrams carry the moving levels: in 0..50, not constant, each
// channel its own. The period is short so that the test need not wait.
void TestSimulatedCodec::sendsProgrammeLevels()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    QList<RpcMessage> datagrams;
    connect(&receiver, &QUdpSocket::readyRead, this, [&]() {
        while (receiver.hasPendingDatagrams())
            datagrams.append(RpcMessage::fromByteArray(receiver.receiveDatagram().data()));
    });

    start();
    // The fixed levels come first to show that the programme levels replace them: their negative
    // values would fail the range check below.
    codec->setAudioLevels(-1, -2, -3, -4);
    codec->setProgrammeLevels(3);
    codec->setSendingAudioLevels(true);
    const QByteArray subscription = "DO;action:subscribe;event_type:audio_levels;period:10;port:"
                                    + QByteArray::number(receiver.localPort()) + ";";
    QCOMPARE(text(exchange(subscription).body), QByteArray("DO;return:OK;"));
    // Forty datagrams 10 ms apart are some 400 ms of levels; the 20 seconds are only patience for
    // a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(datagrams.size() >= 40, 20000);

    const char *const keys[] = {"txL", "txR", "rxL", "rxR"};
    QList<QByteArray> series[4];
    for (const RpcMessage &message : std::as_const(datagrams)) {
        QCOMPARE(message.type, RpcMessage::SignalMessage);
        QCOMPARE(field(message, "event_type"), QByteArray("audio_levels"));
        for (int c = 0; c < 4; ++c) {
            const QByteArray value = field(message, keys[c]);
            bool ok = false;
            const int level = value.toInt(&ok);
            // toInt() gives 0 for text that is no number, and 0 is in range, so ok has to be
            // checked as well.
            QVERIFY2(ok && level >= 0 && level <= 50, value.constData());
            series[c].append(value);
        }
    }
    for (int c = 0; c < 4; ++c) {
        // Over three different values in a series show that it moves. Two channels may agree in
        // single readings, but not over the whole run.
        QVERIFY2(QSet<QByteArray>(series[c].cbegin(), series[c].cend()).size() > 3, keys[c]);
        for (int d = 0; d < c; ++d)
            QVERIFY2(series[c] != series[d], keys[c]);
    }

    // Fixed levels again when set.
    codec->setAudioLevels(-1, -2, -3, -4);
    // Emptied after the change, so the wait below counts new arrivals only.
    datagrams.clear();
    QTRY_VERIFY_WITH_TIMEOUT(datagrams.size() >= 3, 20000);
    // The last of at least three is compared, as a datagram sent before the change may still
    // arrive after the list was emptied.
    QCOMPARE(text(datagrams.last().body),
             QByteArray("EVENT;event_type:audio_levels;rxL:-3;rxR:-4;txL:-1;txR:-2;"));
}

void TestSimulatedCodec::reportsMobileRegistration()
{
    // The registration goes out only to a server that subscribed to network
    // information, and only while the default network is a mobile one: on
    // subscription, on a new mobile default network, on a change.
    start(CodecProfile::named(QStringLiteral("mobile")));
    QSignalSpy received(server.get(), &RpcConnection::messageReceived);
    const auto ok = [this](const QByteArray &request) {
        return field(exchange(request), "return") == "OK";
    };
    // A mobile network, but nobody has subscribed yet, so no report goes out.
    QVERIFY(ok("PARAM;default_network:mobile.2;target:network;"));
    // Subscribing brings the first report at once, for mobile.2, the network set just before.
    QVERIFY(ok("DO;action:subscribe;info:network_info;"));
    // A wired default network: no report, although the subscription stands.
    QVERIFY(ok("PARAM;default_network:eth.1;target:network;"));
    // Back on a mobile network, which brings the second report, now with mobile.1 as its source.
    QVERIFY(ok("PARAM;default_network:mobile.1;target:network;"));
    // This profile is never given to a codec; it only turns the word into the registration and
    // operator that setMobileRegistration() takes.
    CodecProfile pin;
    QVERIFY(pin.setRegistration(QStringLiteral("pin")));
    // A change while mobile.1 is the default, which brings the third report; it has a cause as its
    // state and no operator.
    codec->setMobileRegistration(pin.mobileRegistration, pin.mobileOperator);
    codec->setMobileRegistration(pin.mobileRegistration, pin.mobileOperator); // no change
    // A report that should not come would arrive before this answer.
    QVERIFY(ok("PARAM;target:general;GET:device;"));

    QByteArrayList reports;
    for (const QList<QVariant> &signal : std::as_const(received))
        reports << text(signal.first().value<RpcMessage>().body);
    // The whole list is compared, so a report too many, one missing or one out of order fails.
    QCOMPARE(reports,
             (QByteArrayList{"INFO;info_source:mobile.2;info_type:network_info;"
                             "operator_long:Tarvo Mobile;registration_state:home;",
                             "INFO;info_source:mobile.1;info_type:network_info;"
                             "operator_long:Tarvo Mobile;registration_state:home;",
                             "INFO;info_source:mobile.1;info_type:network_info;"
                             "registration_state:122-pin required;"}));
}

// The guiless main creates a QCoreApplication, which gives sockets and timers their event loop
// without a display. The moc output is included below because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSimulatedCodec)
#include "tst_codecsim.moc"

void TestSimulatedCodec::carriesOutActions_data()
{
    // signalBodies lists, in order, the signals the action must cause; an empty list means that
    // none may come. An empty checkRequest leaves out the second query, which is there to show
    // what a setting really changed.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArrayList>("signalBodies");
    QTest::addColumn<QByteArray>("checkRequest"); // asked after the action
    QTest::addColumn<QByteArray>("checkReply");

    const QByteArray getNetwork("PARAM;target:network;GET:default_network;");
    // Each row has a codec of its own, so the first call gets id 1. Network and coding are not in
    // the request; the codec supplies them. Of the two addresses the signals repeat only the
    // first.
    QTest::newRow("dial")
        << QByteArray("DO;action:con;comm_link:audio;remote_addr:301;remote_addr2:302;")
        << QByteArray("DO;id:1;return:OK;")
        << QByteArrayList{"EVENT;comm_link:audio;event_type:0100-call proceeding;id:1;"
                          "network:eth.1;remote_addr:301;",
                          "EVENT;codec_rx:G722;codec_tx:G722;comm_link:audio;event_type:1000-call "
                          "active;id:1;network:eth.1;remote_addr:301;",
                          "EVENT;codec_rx:G722;codec_tx:G722;comm_link:audio;event_type:dsp_status;"
                          "id:1;network:eth.1;state:sync;"}
        << QByteArray() << QByteArray();
    // A data call is reported by a single signal, without the stages of an audio call, and the
    // network named in the request takes the place of the default one.
    QTest::newRow("data call on a given network")
        << QByteArray("DO;action:con;codec:PCMA;comm_link:data;network:isdn.1;remote_addr:5;")
        << QByteArray("DO;id:1;return:OK;")
        << QByteArrayList{"EVENT;comm_link:data;event_type:data connected;id:1;network:isdn.1;"}
        << QByteArray() << QByteArray();
    // A dial that fails is answered with ERROR and its cause, and no signal about a call follows.
    QTest::newRow("dial without address")
        << QByteArray("DO;action:con;comm_link:audio;")
        << QByteArray("DO;cause:119-remote address missing;return:ERROR;") << QByteArrayList()
        << QByteArray() << QByteArray();
    QTest::newRow("dial on a network the codec lacks")
        << QByteArray("DO;action:con;comm_link:audio;network:wifi.1;remote_addr:1;")
        << QByteArray("DO;cause:002-network unreachable;return:ERROR;") << QByteArrayList()
        << QByteArray() << QByteArray();
    QTest::newRow("hang-up of an unknown call")
        << QByteArray("DO;action:dcon;id:4;")
        << QByteArray("DO;cause:106-invalid id;return:ERROR;") << QByteArrayList() << QByteArray()
        << QByteArray();
    QTest::newRow("setting applied")
        << QByteArray("PARAM;default_network:isdn.1;target:network;")
        << QByteArray("PARAM;return:OK;") << QByteArrayList() << getNetwork
        << QByteArray("PARAM;default_network:isdn.1;return:OK;");
    // Settings are judged one by one: codec becomes G722, while codec_mode is turned down and
    // stays cmode_normal. The return is OK all the same, so a caller has to look at each key.
    QTest::newRow("setting objected under its key, the other applied")
        << QByteArray("PARAM;codec:G722;codec_mode:cmode_triple;target:audio;")
        << QByteArray("PARAM;codec_mode:105-invalid value;return:OK;") << QByteArrayList()
        << QByteArray("PARAM;target:audio;GET:codec;GET:codec_mode;")
        << QByteArray("PARAM;codec:G722;codec_mode:cmode_normal;return:OK;");
    // Even a request whose only setting is turned down returns OK; the second query shows that the
    // old network is still in place.
    QTest::newRow("network the codec lacks")
        << QByteArray("PARAM;default_network:wifi.1;target:network;")
        << QByteArray("PARAM;default_network:105-invalid value;return:OK;") << QByteArrayList()
        << getNetwork << QByteArray("PARAM;default_network:eth.1;return:OK;");
}

void TestSimulatedCodec::carriesOutActions()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArrayList, signalBodies);
    QFETCH(QByteArray, checkRequest);
    QFETCH(QByteArray, checkReply);

    start();
    // Set up before the request, because signals may follow close on its reply.
    QSignalSpy received(server.get(), &RpcConnection::messageReceived);
    const RpcMessage answer = exchange(request);
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(text(answer.body), reply);
    if (!checkRequest.isEmpty())
        QCOMPARE(text(exchange(checkRequest).body), checkReply);
    // A signal that should not come would arrive before this answer.
    QCOMPARE(field(exchange("PARAM;target:general;GET:device;"), "return"), QByteArray("OK"));
    // Signals may trail the reply, so the count is waited for before order and text are compared.
    QTRY_COMPARE(received.count(), signalBodies.size());
    for (int i = 0; i < signalBodies.size(); ++i)
        QCOMPARE(text(received.at(i).first().value<RpcMessage>().body), signalBodies.at(i));
}

void TestSimulatedCodec::callEndsWithHangUp()
{
    start();
    // An id other than the usual first one, 1, shows that the reply, the signals and the hang-up
    // all use the number the codec gave.
    codec->actions()->setNextCallId(7);
    QSignalSpy received(server.get(), &RpcConnection::messageReceived);
    QCOMPARE(field(exchange("DO;action:con;comm_link:audio2;remote_addr:301;"), "id"),
             QByteArray("7"));
    QCOMPARE(codec->actions()->calls().size(), std::size_t(1));
    QTRY_COMPARE(received.count(), 3); // proceeding, active, in sync
    // Cleared at each stage, so that counts and indexes begin again with the next signals.
    received.clear();

    // A server that links again asks for the calls in progress and gets them.
    QCOMPARE(text(exchange("DO;action:request;event_type:comm_events;").body),
             QByteArray("DO;return:OK;"));
    // Two and not three: a call in progress is reported as it stands now, active and in sync,
    // without the call proceeding stage it has left behind.
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(text(received.at(0).first().value<RpcMessage>().body),
             QByteArray("EVENT;codec_rx:G722;codec_tx:G722;comm_link:audio2;event_type:1000-call "
                        "active;id:7;network:eth.1;remote_addr:301;"));
    QCOMPARE(text(received.at(1).first().value<RpcMessage>().body),
             QByteArray("EVENT;codec_rx:G722;codec_tx:G722;comm_link:audio2;event_type:dsp_status;"
                        "id:7;network:eth.1;state:sync;"));
    received.clear();

    QCOMPARE(text(exchange("DO;action:dcon;id:7;").body), QByteArray("DO;return:OK;"));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(text(received.first().first().value<RpcMessage>().body),
             QByteArray("EVENT;comm_link:audio2;event_type:1900-call released;id:7;"
                        "network:eth.1;"));
    // The hang-up takes the call off the codec's list as well as reporting its release.
    QVERIFY(codec->actions()->calls().empty());
    // A refusal by reaction refuses the dial with the cause given.
    codec->setReaction(SimulatedCodec::Connect, SimulatedCodec::Refuse);
    codec->setRefusalCause("120-no connection");
    QCOMPARE(text(exchange("DO;action:con;comm_link:audio;remote_addr:301;").body),
             QByteArray("DO;cause:120-no connection;return:ERROR;"));
    // A refused dial must not leave a call behind.
    QVERIFY(codec->actions()->calls().empty());
}

void TestSimulatedCodec::rebootDropsLinkAndComesBack()
{
    start();
    // Puts a call up first, so that the reboot has one to end.
    QCOMPARE(field(exchange("DO;action:con;comm_link:audio;remote_addr:301;"), "return"),
             QByteArray("OK"));
    QSignalSpy received(server.get(), &RpcConnection::messageReceived);
    QSignalSpy lost(codec.get(), &SimulatedCodec::linkLost);
    QSignalSpy linked(codec.get(), &SimulatedCodec::linkEstablished);
    // The reboot is answered before the link goes, so the server gets its OK and not the error of
    // a lost link.
    QCOMPARE(text(exchange("DO;action:reboot;").body), QByteArray("DO;return:OK;"));
    QVERIFY(lost.wait());
    QVERIFY(!received.isEmpty());
    // Only the last signal is compared, as those of the call dialled above may still arrive after
    // the spy was made.
    QCOMPARE(text(received.last().first().value<RpcMessage>().body),
             QByteArray("EVENT;event_type:rebooting;"));
    // The reboot forgets the calls, so the list is empty although nobody hung up.
    QVERIFY(codec->actions()->calls().empty());
    // The server's link reconnects by itself and finds the codec again.
    QTRY_COMPARE(linked.count(), 1);
    QTRY_COMPARE(server->state, int(RpcConnection::ConnectedState));
}
