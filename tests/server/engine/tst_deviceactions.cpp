/*
 * Drives operators' requests through a server holding one device that is connected to a simulated
 * codec, and checks both ends: the answer text the operator gets and the requests the codec
 * received. init() makes a fresh server with its files in a temporary directory, and a test then
 * calls startDevice() before it asks for anything, because the codec and the device do not exist
 * until then. Most tests hand the request to the server directly through ask(); those that need
 * real links start the server and connect OperatorLink objects to it. To see what one request
 * caused, a test notes the length of the codec's request list as a mark and later reads what came
 * after it. The server's model and call history are read straight from its objects, and cleanup()
 * tears all of it down in a fixed order.
 */
#include "callhistory.h"
#include "codecactions.h"
#include "codecprofile.h"
#include "codingparameters.h"
#include "messagerecorder.h"
#include "operatorlink.h"
#include "rpcconnection.h"
#include "simulatedcodec.h"
#include "tarvoaudioconnection.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The links' tick as in operation: a codec request times out after 5 s,
// which no answer of a loaded machine comes near; only the time-out test
// waits that long.
constexpr int tick = 1000;

// The view is built from pointer and length, so the message text does not depend on a terminating
// zero.
CommandMessage body(const QByteArray &text)
{
    return CommandMessage(std::string_view(text.data(), std::size_t(text.size())));
}

// The string is held in a variable so that pointer and size come from the same object; QByteArray
// then makes its own copy. The texts expected in this file have their keys in alphabetical order,
// whatever order the request was written in, which is what lets tests compare whole messages as
// one string.
QByteArray text(const CommandMessage &message)
{
    const std::string s = message.toString();
    return QByteArray(s.data(), qsizetype(s.size()));
}

// For plain ASCII literals such as "G722", which Latin-1 decodes unchanged.
CodingParameters coding(const char *text)
{
    return CodingParameters::fromText(QString::fromLatin1(text));
}

} // namespace

// The two enums serve as data columns in the tests below. addColumn() and QFETCH carry values
// through Qt's meta-type system, so both types have to be known to it.
Q_DECLARE_METATYPE(SimulatedCodec::Request)
Q_DECLARE_METATYPE(SimulatedCodec::Reaction)

// Operators' settings, dials, hang-ups and restarts carried out against a
// simulated codec: the codec's command texts, the answers, and what the
// server's model and call history make of them.
class TestDeviceActions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, but init() and cleanup() around each test function and, where there
    // is a data table, around each row. No row therefore sees the connections, history or files of
    // the one before.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in "_data" and runs the test once
    // per row of that table. A renamed test needs its table renamed with it.
    void setSendsCodecKeys_data();
    void setSendsCodecKeys();
    void setAppliesOnlyWhatCodecTook_data();
    void setAppliesOnlyWhatCodecTook();
    void textFieldIsSetOnServerAlone();
    void dialSendsConnect_data();
    void dialSendsConnect();
    void dialAddsConnection();
    void refusedDialIsRecordedAtOnce();
    void hangUp();
    void callFromDialToReleaseReachesEveryOperator();
    void restart_data();
    void restart();
    void actionsNeedTheLinkQueriesDoNot();
    void requestWaitsBehindIdentification();
    void operatorGetsAnswersAndTimeOuts();
    void burstBehindCodecRequestIsAnswered();
    void codecEventsReachOperatorsBetweenCommands();
    void mobileRegistrationFollowsTheDefaultNetwork_data();
    void mobileRegistrationFollowsTheDefaultNetwork();

private:
    // A reply delay other than 0 changes what this waits for: the function then returns while the
    // device is still busy connecting.
    void startDevice(int replyDelayMs = 0, bool playingCallEvents = false,
                     const QString &registration = QStringLiteral("registered"));
    // Sends one request into the server and returns the answer, running the event loop for at most
    // 5 s meanwhile.
    RpcMessage ask(const QByteArray &request);
    // The codec's requests since the mark, without the device's own polls
    // and the coding-preset checks that a new default network brings along.
    QByteArrayList actionRequestsSince(qsizetype mark) const;

    // Recreated for each test by init(). It is made first and dropped last, so it is in place for
    // the whole life of the server and the codec.
    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TarvoServer> server;
    std::unique_ptr<SimulatedCodec> codec;
    // Not owned here: the device is created with the server as its second argument, and cleanup()
    // merely clears the pointer once the server is gone.
    TarvoDevice *device = nullptr;
};

void TestDeviceActions::initTestCase()
{
    // The interval belongs to the class, not to one link, so a single call covers the links of the
    // following tests. The burst test changes it and has to put this value back.
    RpcConnection::setTickIntervalForTesting(tick);
}

// Prepares the server without starting it: ask() needs no listening port, and the tests with
// operator links call start() themselves.
void TestDeviceActions::init()
{
    log = std::make_unique<MessageRecorder>();
    dir = std::make_unique<QTemporaryDir>();
    server = std::make_unique<TarvoServer>();
    // Port 0 lets the system choose a free one, so parallel test runs do not collide. Tests read
    // the chosen port from the listener.
    server->listeningPort = 0;
    // Both files go into the new temporary directory, so a test starts without stored calls or
    // text fields and leaves nothing behind.
    server->callHistory.fileName = dir->filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    server->textFieldsFile = dir->filePath(QStringLiteral("TarvoManSvr.TextFields.xml"));
}

// The order matters. The server goes first, while the codec it talks to and the directory its file
// names point into still exist; the directory can only go once nobody may write to it any more.
void TestDeviceActions::cleanup()
{
    server.reset();
    codec.reset();
    device = nullptr;
    // Objects released with deleteLater() are otherwise destroyed when an event loop next runs,
    // which would be in the middle of the following test. This destroys them now, while the
    // directory and the recorder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir.reset();
    log.reset();
}

// Builds a codec from a profile with three networks, enters a device for it under number 1 and
// connects the two. With no reply delay it returns when the device is ready and idle; with a delay
// it returns at once, so that a test can catch the device in the middle of its identification.
void TestDeviceActions::startDevice(int replyDelayMs, bool playingCallEvents,
                                    const QString &registration)
{
    CodecProfile profile;
    // Networks outside this list are unknown to the codec: the rows below use wifi.1 for a value
    // it objects to.
    profile.networks = {"eth.1", "isdn.1", "mobile.1"};
    QVERIFY(profile.setRegistration(registration));
    codec = std::make_unique<SimulatedCodec>(profile);
    // Set before the device connects, so the delay applies to the identification exchange too.
    // Tests that want a slow codec but a ready device call setReplyDelay() after this function
    // instead.
    codec->setReplyDelay(replyDelayMs);
    // Most tests check the model's answers, not what the codec's events make of it.
    codec->actions()->setPlayingCallEvents(playingCallEvents);
    QVERIFY(codec->listen(0));
    // The same number is the key in the server's device table, and requests address this device as
    // "device.1".
    device = new TarvoDevice(1, server.get());
    server->devices.insert(1, device);
    device->setPort(codec->port());
    device->setDatagramPort(0);
    device->connect();
    // Being ready is not enough. Commands still queued at this point would reach the codec after
    // the test has taken its mark and would be counted among the requests the test caused.
    if (replyDelayMs == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(device->deviceState, int(TarvoDevice::Ready), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(device->commands().isEmpty(), 30000);
    }
}

// Bypasses the operator's socket and calls the server's request handler itself. The wait is as
// long as the codec request's own time-out of 5 s, so this does not suit a test of a codec that
// stays silent; operatorGetsAnswersAndTimeOuts() does its own waiting for that.
RpcMessage TestDeviceActions::ask(const QByteArray &request)
{
    // The call may still be open on return, since a request for the codec needs a round trip. The
    // wait that follows runs the event loop, without which no socket would be served.
    const RpcAsyncCall call = server->handleRequest(nullptr, RpcMessage::createRequest(5, body(request)));
    (void)QTest::qWaitFor([&call] { return call.isFinished(); }, 5000);
    return RpcMessage::fromAsyncCall(call);
}

// The mark is a length of the codec's request list noted earlier, so everything from that index on
// is newer. If nothing was sent the result is an empty list, which tests compare against directly.
// The three kinds filtered out here stay invisible to such comparisons, so a test about one of
// them has to read receivedRequests() itself.
QByteArrayList TestDeviceActions::actionRequestsSince(qsizetype mark) const
{
    QByteArrayList result;
    for (const QByteArray &request : codec->receivedRequests().mid(mark)) {
        const SimulatedCodec::Request kind = SimulatedCodec::classify(body(request));
        if (kind != SimulatedCodec::CheckCoding && kind != SimulatedCodec::ListNetworkModes
            && kind != SimulatedCodec::ListNetworks)
            result.append(request);
    }
    return result;
}

// The first two columns are the model's state before the SET, because the same operator key
// becomes a different codec key depending on codec mode and default network. The expected codec
// requests are a list, since one SET may take two exchanges or none.
void TestDeviceActions::setSendsCodecKeys_data()
{
    QTest::addColumn<int>("codecMode");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArrayList>("codecRequests");
    QTest::addColumn<QByteArray>("reply");

    const QString eth = QStringLiteral("eth.1");
    const QString mobile = QStringLiteral("mobile.1");
    const QByteArray ok("PARAM;return:OK;");
    // The operator's key and target are both translated: defaultNetwork on device.1 becomes
    // default_network on the codec's target "network", while the codec settings go to the target
    // "audio".
    QTest::newRow("default network")
        << 0 << eth << QByteArray("PARAM;defaultNetwork:isdn.1;target:device.1;")
        << QByteArrayList{"PARAM;default_network:isdn.1;target:network;"} << ok;
    QTest::newRow("double codec mode")
        << 0 << eth << QByteArray("PARAM;codecMode:double;target:device.1;")
        << QByteArrayList{"PARAM;codec_mode:cmode_double;target:audio;"} << ok;
    // The server rejects this value itself, so the codec hears nothing. The error comes back under
    // the operator's spelling of the key, and the answer as a whole is still "OK".
    QTest::newRow("mode in capitals")
        << 0 << eth << QByteArray("PARAM;codecMode:Double;target:device.1;") << QByteArrayList()
        << QByteArray("PARAM;codecMode:105-invalid value;return:OK;");
    // In single mode (0) codec.1 is written to the key "codec". The next two rows show that mode 1
    // and an unreported mode (-1) both use "dcodec_1".
    QTest::newRow("codec 1, single mode")
        << 0 << eth << QByteArray("PARAM;codec.1:G722;target:device.1;")
        << QByteArrayList{"PARAM;codec:G722;target:audio;"} << ok;
    QTest::newRow("codec 1, double mode")
        << 1 << eth << QByteArray("PARAM;codec.1:G722;target:device.1;")
        << QByteArrayList{"PARAM;dcodec_1:G722;target:audio;"} << ok;
    QTest::newRow("codec 1, mode not reported")
        << -1 << eth << QByteArray("PARAM;codec.1:G722;target:device.1;")
        << QByteArrayList{"PARAM;dcodec_1:G722;target:audio;"} << ok;
    // With a mobile default network the coding takes two steps: the network is first switched to
    // data mode, then the coding is set under "ip-codec" instead of "codec".
    QTest::newRow("codec 1 on a mobile network")
        << 0 << mobile << QByteArray("PARAM;codec.1:PCMA;target:device.1;")
        << QByteArrayList{"PARAM;mode:data;network:mobile.1;target:network;",
                          "PARAM;ip-codec:PCMA;target:audio;"}
        << ok;
    // GSM on the same network is a mode of the network itself, so one request is enough and no
    // audio request follows.
    QTest::newRow("mobile voice")
        << 0 << mobile << QByteArray("PARAM;codec.1:GSM;target:device.1;")
        << QByteArrayList{"PARAM;mode:gsm_voice;network:mobile.1;target:network;"} << ok;
    // Unlike codec.1, codec.2 does not depend on the mode: it is "dcodec_2" even while the codec
    // is in single mode.
    QTest::newRow("codec 2, single mode")
        << 0 << eth << QByteArray("PARAM;codec.2:PCMA;target:device.1;")
        << QByteArrayList{"PARAM;dcodec_2:PCMA;target:audio;"} << ok;
    // The order of the keys is not the order of the exchanges. "codecMode" comes first in the
    // request, yet the network request has to reach the codec before the audio one.
    QTest::newRow("network first, then audio")
        << 0 << eth << QByteArray("PARAM;codecMode:double;defaultNetwork:isdn.1;target:device.1;")
        << QByteArrayList{"PARAM;default_network:isdn.1;target:network;",
                          "PARAM;codec_mode:cmode_double;target:audio;"}
        << ok;
    // "codec.1" sorts before "codecMode": the mode before this SET decides.
    QTest::newRow("codec 1 with a new mode")
        << 0 << eth << QByteArray("PARAM;codec.1:G722;codecMode:double;target:device.1;")
        << QByteArrayList{"PARAM;codec:G722;codec_mode:cmode_double;target:audio;"} << ok;
    // An unknown key costs an error entry of its own but does not hold back the others: codec.2 is
    // sent all the same, and the answer ends in "OK".
    QTest::newRow("unknown key beside a known one")
        << 0 << eth << QByteArray("PARAM;codec.2:PCMA;foo:1;target:device.1;")
        << QByteArrayList{"PARAM;dcodec_2:PCMA;target:audio;"}
        << QByteArray("PARAM;foo:102-unknown parameter;return:OK;");
    // A SET that contains no setting is answered "OK" without any exchange with the codec.
    QTest::newRow("nothing but the target")
        << 0 << eth << QByteArray("PARAM;target:device.1;") << QByteArrayList() << ok;
}

// The model's fields are overwritten directly, without telling the codec, to put the server in the
// state the row asks for. The mark is taken after that and right before the request, and the final
// comparison covers the order of the codec requests as well as their text.
void TestDeviceActions::setSendsCodecKeys()
{
    QFETCH(int, codecMode);
    QFETCH(QString, network);
    QFETCH(QByteArray, request);
    QFETCH(QByteArrayList, codecRequests);
    QFETCH(QByteArray, reply);

    startDevice();
    device->codecMode = codecMode;
    device->defaultNetwork = network;
    const qsizetype mark = codec->receivedRequests().size();
    const RpcMessage answer = ask(request);
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(text(answer.body), reply);
    QCOMPARE(actionRequestsSince(mark), codecRequests);
}

// Each row sends a SET and then a query, which shows what the model holds afterwards. Rows that
// want no forced refusal name OtherRequest, a kind their SET does not produce, so the codec treats
// the SET as usual.
void TestDeviceActions::setAppliesOnlyWhatCodecTook_data()
{
    QTest::addColumn<SimulatedCodec::Request>("refusedRequest");
    QTest::addColumn<QByteArray>("refusalCause");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("model"); // the answer to the query afterwards

    using C = SimulatedCodec;
    const QByteArray getNetwork("PARAM;target:device.1;GET:defaultNetwork;");
    const QByteArray getAudio("PARAM;target:device.1;GET:codec.2;GET:codecMode;");
    const QByteArray setNetwork("PARAM;defaultNetwork:isdn.1;target:device.1;");
    // Baseline: after the codec has accepted the network, the query gives the new value instead of
    // the eth.1 the device starts with.
    QTest::newRow("network applied")
        << C::OtherRequest << QByteArray() << setNetwork << QByteArray("PARAM;return:OK;")
        << getNetwork << QByteArray("PARAM;defaultNetwork:isdn.1;return:OK;");
    // Here the codec itself objects, so the error carries its key "default_network" and not the
    // operator's "defaultNetwork". The answer still says "OK", and the model keeps eth.1.
    QTest::newRow("network objected under its key")
        << C::OtherRequest << QByteArray()
        << QByteArray("PARAM;defaultNetwork:wifi.1;target:device.1;")
        << QByteArray("PARAM;default_network:105-invalid value;return:OK;") << getNetwork
        << QByteArray("PARAM;defaultNetwork:eth.1;return:OK;");
    // A refusal that names no keys is spread over the keys that were sent. With one key that gives
    // one entry; the audio row further down sends two and gets the same cause under both
    // codec_mode and dcodec_2.
    QTest::newRow("network refused without keys")
        << C::SetNetwork << QByteArray("116-invalid state") << setNetwork
        << QByteArray("PARAM;default_network:116-invalid state;return:OK;") << getNetwork
        << QByteArray("PARAM;defaultNetwork:eth.1;return:OK;");
    // Without a cause from the codec the server puts in "200-unknown error", so that the refused
    // key still shows up in the answer.
    QTest::newRow("refused without a cause")
        << C::SetNetwork << QByteArray() << setNetwork
        << QByteArray("PARAM;default_network:200-unknown error;return:OK;") << getNetwork
        << QByteArray("PARAM;defaultNetwork:eth.1;return:OK;");
    // The coding comes back as the server wrote it.
    QTest::newRow("audio applied")
        << C::OtherRequest << QByteArray()
        << QByteArray("PARAM;codec.2:MPA2P/48000/stereo/256000;codecMode:double;target:device.1;")
        << QByteArray("PARAM;return:OK;") << getAudio
        << QByteArray("PARAM;codec.2:MPA2P/48000/stereo/256000;codecMode:double;return:OK;");
    // One refused exchange leaves both of its settings as they were: codec.2 is still the G722 the
    // test put in beforehand, and the mode is still single.
    QTest::newRow("audio refused without keys")
        << C::SetAudio << QByteArray("116-invalid state")
        << QByteArray("PARAM;codec.2:PCMA;codecMode:double;target:device.1;")
        << QByteArray("PARAM;codec_mode:116-invalid state;dcodec_2:116-invalid state;return:OK;")
        << getAudio << QByteArray("PARAM;codec.2:G722;codecMode:single;return:OK;");
    // The network exchange stands when the audio exchange is objected to.
    QTest::newRow("network applied, audio objected")
        << C::OtherRequest << QByteArray()
        << QByteArray("PARAM;codec.2:XYZ;defaultNetwork:isdn.1;target:device.1;")
        << QByteArray("PARAM;dcodec_2:105-invalid value;return:OK;")
        << QByteArray("PARAM;target:device.1;GET:defaultNetwork;GET:codec.2;")
        << QByteArray("PARAM;codec.2:G722;defaultNetwork:isdn.1;return:OK;");
}

void TestDeviceActions::setAppliesOnlyWhatCodecTook()
{
    QFETCH(SimulatedCodec::Request, refusedRequest);
    QFETCH(QByteArray, refusalCause);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, model);

    startDevice();
    // Gives codec 2 a known coding to fall back on; the rows with a refused or objected audio
    // exchange expect to read exactly this value again.
    device->codec2.coding = coding("G722");
    // Set after startDevice(), so the forced refusal cannot disturb the device's identification.
    codec->setReaction(refusedRequest, SimulatedCodec::Refuse);
    codec->setRefusalCause(refusalCause.toStdString());
    QCOMPARE(text(ask(request).body), reply);
    QCOMPARE(text(ask(query).body), model);
}

// Text fields belong to the server: the value goes into its model and file, and the codec is sent
// nothing. The unknown key "name" gets its error entry without stopping the field from being set.
void TestDeviceActions::textFieldIsSetOnServerAlone()
{
    startDevice();
    const qsizetype mark = codec->receivedRequests().size();
    // The byte 0x1F separates lines on the wire and becomes a newline in the model; the query
    // turns it back. The characters outside ASCII check that the text is treated as UTF-8 both
    // ways.
    const QByteArray value("first\x1F" "Zo\xC3\xAB \xE2\x98\x83");
    QCOMPARE(text(ask("PARAM;codec:codec.2;name:x;target:device.1;textField:" + value + ";").body),
             QByteArray("PARAM;name:102-unknown parameter;return:OK;"));
    // "codec:codec.2" chose field 2. The check on field 1 after it makes sure the value did not
    // land in the other field too.
    QCOMPARE(device->textField(2), QString::fromUtf8("first\nZo\xC3\xAB \xE2\x98\x83"));
    QVERIFY(device->textField(1).isEmpty());
    // Checked without waiting: the file has to exist by the time the answer is there, unlike the
    // call history's, which tests wait for.
    QVERIFY(QFile::exists(server->textFieldsFile));
    QCOMPARE(text(ask("PARAM;codec:codec.2;target:device.1;GET:textField;").body),
             "PARAM;return:OK;textField:" + value + ";");
    QCOMPARE(actionRequestsSince(mark), QByteArrayList());
}

// The server repeats the operator's request in its answer and adds "return", plus an "id" on
// success or a "cause" on refusal. An empty codec request means that the server turned the dial
// down by itself.
void TestDeviceActions::dialSendsConnect_data()
{
    QTest::addColumn<QString>("defaultNetwork");
    QTest::addColumn<QString>("outgoingRule");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("codecRequest"); // empty: nothing reaches the codec
    QTest::addColumn<QByteArray>("reply");

    const QString eth = QStringLiteral("eth.1");
    const QString isdn = QStringLiteral("isdn.1");
    const QString none = QStringLiteral("none");
    // The comma-separated numbers are split over numbered keys: 301 goes to remote_addr and 302 to
    // remote_addr2. The answer keeps them as the operator wrote them.
    QTest::newRow("audio on codec 1")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:301,302;"
                      "target:device.1;")
        << QByteArray("DO;action:con;comm_link:audio;remote_addr:301;remote_addr2:302;")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:1;numbers:301,302;"
                      "return:OK;target:device.1;");
    // The rule "0" is put before each number on an ISDN network, so 301 is dialled as 0301 and 302
    // as 0302, while the answer shows them without it. The second codec's line is "audio2" towards
    // the codec even for a data call, and txCodec travels as "codec".
    QTest::newRow("data on codec 2, ISDN prefix, transmit coding")
        << eth << QStringLiteral("0")
        << QByteArray("DO;action:setupCall;codec:codec.2;commLink:data;network:isdn.1;"
                      "numbers:301,302;target:device.1;txCodec:G722;")
        << QByteArray("DO;action:con;codec:G722;comm_link:audio2;network:isdn.1;"
                      "remote_addr:0301;remote_addr2:0302;")
        << QByteArray("DO;action:setupCall;codec:codec.2;commLink:data;id:1;network:isdn.1;"
                      "numbers:301,302;return:OK;target:device.1;txCodec:G722;");
    // Rule "none" means no prefix; the word itself must not end up in front of the number. A
    // network taken from the default is not written into the codec's request.
    QTest::newRow("ISDN default network, rule none")
        << isdn << none
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:301;"
                      "target:device.1;")
        << QByteArray("DO;action:con;comm_link:audio;remote_addr:301;")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:1;numbers:301;"
                      "return:OK;target:device.1;");
    // The network of the call decides about the prefix, not the default one. The rule is "0" and
    // the default is ISDN, but the request names eth.1, so 301 goes out unchanged.
    QTest::newRow("ISDN default network, request on eth.1")
        << isdn << QStringLiteral("0")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;network:eth.1;"
                      "numbers:301;target:device.1;")
        << QByteArray("DO;action:con;comm_link:audio;network:eth.1;remote_addr:301;")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:1;network:eth.1;"
                      "numbers:301;return:OK;target:device.1;");
    // Empty entries are skipped before counting: "1,,2,3,4,5,6" gives six numbers, of which 1 to 4
    // fill the four address keys and 5 and 6 are left out. The answer repeats the original text,
    // empty entry included.
    QTest::newRow("six numbers, four sent")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:1,,2,3,4,5,6;"
                      "target:device.1;")
        << QByteArray("DO;action:con;comm_link:audio;remote_addr:1;remote_addr2:2;"
                      "remote_addr3:3;remote_addr4:4;")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:1;"
                      "numbers:1,,2,3,4,5,6;return:OK;target:device.1;");
    // The password is missing from the codec's request as well as from the answer; the rest of the
    // request is repeated.
    QTest::newRow("a password is never echoed")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:301;"
                      "password:secret;target:device.1;")
        << QByteArray("DO;action:con;comm_link:audio;remote_addr:301;")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:1;numbers:301;"
                      "return:OK;target:device.1;");
    QTest::newRow("nor in a refusal")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.3;commLink:audio;numbers:1;"
                      "password:secret;target:device.1;")
        << QByteArray()
        << QByteArray("DO;action:setupCall;cause:109-not supported;codec:codec.3;commLink:audio;"
                      "numbers:1;return:ERROR;target:device.1;");
    // Once the empty entries are dropped no number is left, so there is nothing to dial and the
    // codec is not asked.
    QTest::newRow("commas only")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:,,;"
                      "target:device.1;")
        << QByteArray()
        << QByteArray("DO;action:setupCall;cause:109-not supported;codec:codec.1;commLink:audio;"
                      "numbers:,,;return:ERROR;target:device.1;");
    QTest::newRow("codec 3")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.3;commLink:audio;numbers:1;"
                      "target:device.1;")
        << QByteArray()
        << QByteArray("DO;action:setupCall;cause:109-not supported;codec:codec.3;commLink:audio;"
                      "numbers:1;return:ERROR;target:device.1;");
    QTest::newRow("coordination line")
        << eth << none
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:coord;numbers:1;"
                      "target:device.1;")
        << QByteArray()
        << QByteArray("DO;action:setupCall;cause:109-not supported;codec:codec.1;commLink:coord;"
                      "numbers:1;return:ERROR;target:device.1;");
}

// Default network and outgoing rule are set in the model alone, after the device is ready. A dial
// that the codec accepted leaves one connection; one the server turned down leaves none and,
// unlike a refusal by the codec, no entry in the call history either.
void TestDeviceActions::dialSendsConnect()
{
    QFETCH(QString, defaultNetwork);
    QFETCH(QString, outgoingRule);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, codecRequest);
    QFETCH(QByteArray, reply);

    startDevice();
    device->defaultNetwork = defaultNetwork;
    device->setOutgoingCallRule(outgoingRule);
    const qsizetype mark = codec->receivedRequests().size();
    QCOMPARE(text(ask(request).body), reply);
    QCOMPARE(actionRequestsSince(mark),
             codecRequest.isEmpty() ? QByteArrayList() : QByteArrayList{codecRequest});
    QCOMPARE(device->connections.size(), codecRequest.isEmpty() ? 0 : 1);
    QVERIFY(server->callHistory.entries.isEmpty());
}

// Follows what an accepted dial leaves in the model. The codec assigns the call id, and the server
// files the connection under it, so the test steers the ids to reach the repeated and the missing
// one.
void TestDeviceActions::dialAddsConnection()
{
    startDevice();
    device->codec2.coding = coding("PCMA");
    // The codec counts on from here: the first dial gets 7, the second 8.
    codec->actions()->setNextCallId(7);

    // Codec 2, the codec's current coding for transmission, every number kept.
    ask("DO;action:setupCall;codec:codec.2;commLink:audio;numbers:1,2,3,4,5,6;target:device.1;");
    // The cast also checks the type: an audio call has to be held as an audio connection. A null
    // result fails the next line before anything is read through it.
    auto *audio = dynamic_cast<TarvoAudioConnection *>(device->findConnection(7));
    QVERIFY(audio);
    QCOMPARE(audio->commLink, int(CommLink::Audio2));
    QCOMPARE(audio->direction, int(CallDirection::Outgoing));
    // The request named no network and no coding, so the connection takes over the device's
    // default network and codec 2's current coding.
    QCOMPARE(audio->network, QStringLiteral("eth.1"));
    QCOMPARE(audio->txCoding.toText(), QStringLiteral("PCMA"));
    // The codec is given four numbers at most, but the connection remembers all six.
    QCOMPARE(audio->callInfo.numbers.size(), 6);

    // A data call is a data connection, whatever the codec.
    ask("DO;action:setupCall;codec:codec.2;commLink:data;network:mobile.1;numbers:1;"
        "target:device.1;");
    TarvoBaseConnection *data = device->findConnection(8);
    QVERIFY(data);
    QCOMPARE(data->commLink, int(CommLink::Data));
    // A data call counts as connected as soon as the codec has accepted it; no call event was
    // played for it.
    QCOMPARE(data->commStatus, int(CommStatus::Connected));
    QCOMPARE(data->network, QStringLiteral("mobile.1"));

    // An id the device already holds stays with its connection.
    codec->actions()->setNextCallId(7);
    const RpcMessage again =
        ask("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:9;target:device.1;");
    // The operator gets the repeated id with the answer, but the object filed under 7 must be the
    // same one as before, still on Audio2 although the new dial asked for codec 1.
    QCOMPARE(again.body.value("id"), std::string_view("7"));
    QCOMPARE(device->findConnection(7), audio);
    QCOMPARE(audio->commLink, int(CommLink::Audio2));

    // A codec that accepts without an id gets no connection under id 0.
    codec->actions()->setNextCallId(-1);
    QCOMPARE(text(ask("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:9;"
                      "target:device.1;")
                      .body),
             QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:;numbers:9;"
                        "return:OK;target:device.1;"));
    // The answer above had an empty "id" and still said "OK"; the model must hold just the two
    // earlier connections.
    QCOMPARE(device->connections.keys(), (QList<int>{7, 8}));
    QVERIFY(server->callHistory.entries.isEmpty());
}

// When the codec refuses an audio dial there will be no later release to trigger a history entry,
// so the entry has to be made together with the answer. No connection may remain.
void TestDeviceActions::refusedDialIsRecordedAtOnce()
{
    startDevice();
    codec->setReaction(SimulatedCodec::Connect, SimulatedCodec::Refuse);
    codec->setRefusalCause("120-no connection");
    QCOMPARE(text(ask("DO;action:setupCall;codec:codec.2;commLink:audio;numbers:301,,302;"
                      "target:device.1;txCodec:PCMA;")
                      .body),
             QByteArray("DO;action:setupCall;cause:120-no connection;codec:codec.2;"
                        "commLink:audio;numbers:301,,302;return:ERROR;target:device.1;"
                        "txCodec:PCMA;"));
    QVERIFY(device->connections.isEmpty());
    QCOMPARE(server->callHistory.entries.size(), 1);
    const CallHistoryEntry entry = server->callHistory.entries.first();
    // The empty entry between the two commas is dropped here too, while the answer above repeats
    // it.
    QCOMPARE(entry.numbers, (QStringList{QStringLiteral("301"), QStringLiteral("302")}));
    QCOMPARE(entry.cause, QStringLiteral("120-no connection"));
    QCOMPARE(entry.direction, int(CallDirection::Outgoing));
    // The call was never established, so it lasted 0.
    QCOMPARE(entry.duration, 0);
    QCOMPARE(entry.type, int(LineType::Audio2));
    QCOMPARE(entry.network, QStringLiteral("eth.1"));
    QCOMPARE(entry.device, device->address());
    // The coding comes from the request's txCodec, not from the device's current setting.
    QCOMPARE(entry.txCodec.toText(), QStringLiteral("PCMA"));
    // Polled, because the file is written some time after the entry has been added to the list.
    QTRY_VERIFY(QFile::exists(server->callHistory.fileName));

    // A refusal without a cause still answers one; a refused data call is
    // no call for the history.
    codec->setRefusalCause("");
    // The key "cause" is kept with an empty value. A SET differs here: it puts in "200-unknown
    // error" when the codec gives no cause.
    QCOMPARE(text(ask("DO;action:setupCall;codec:codec.1;commLink:data;numbers:1;"
                      "target:device.1;")
                      .body),
             QByteArray("DO;action:setupCall;cause:;codec:codec.1;commLink:data;numbers:1;"
                        "return:ERROR;target:device.1;"));
    QCOMPARE(server->callHistory.entries.size(), 1);
}

// Covers a hang-up for each kind of call the server may hold, for one it no longer holds, for an
// id the codec refuses and for a request without an id. The codec plays no call events in this
// test, so nothing but the answers can change the connections.
void TestDeviceActions::hangUp()
{
    startDevice();
    ask("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:301;target:device.1;");
    ask("DO;action:setupCall;codec:codec.1;commLink:data;numbers:302;target:device.1;");
    ask("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:303;target:device.1;");
    // The codec numbers calls from 1, which is why the ids below can be written as constants.
    QCOMPARE(device->connections.keys(), (QList<int>{1, 2, 3}));
    const qsizetype mark = codec->receivedRequests().size();

    // The codec knows its calls by id alone.
    QCOMPARE(text(ask("DO;action:hangupCall;codec:codec.1;id:1;target:device.1;").body),
             QByteArray("DO;action:hangupCall;codec:codec.1;id:1;return:OK;target:device.1;"));
    // The operator's codec key is not passed on; the request carries the id and nothing else.
    QCOMPARE(actionRequestsSince(mark), QByteArrayList{"DO;action:dcon;id:1;"});
    auto *audio = static_cast<TarvoAudioConnection *>(device->findConnection(1));
    // An accepted hang-up does not end the call yet. The connection waits in this state for the
    // codec's release event, which does not come in this test.
    QCOMPARE(audio->commStatus, int(CommStatus::Disconnecting));

    // A data connection, and a call the server no longer holds, answer "OK"
    // too, and change nothing.
    QCOMPARE(text(ask("DO;action:hangupCall;id:2;target:device.1;").body),
             QByteArray("DO;action:hangupCall;id:2;return:OK;target:device.1;"));
    // The codec's "OK" has no effect on a data connection's state, unlike the audio connection's
    // above.
    QCOMPARE(device->findConnection(2)->commStatus, int(CommStatus::Connected));
    // Removed on the server's side alone. The codec still knows call 3, so it accepts the hang-up
    // and the operator gets "OK" although there is no connection to update.
    device->removeConnection(3);
    QCOMPARE(text(ask("DO;action:hangupCall;id:3;target:device.1;").body),
             QByteArray("DO;action:hangupCall;id:3;return:OK;target:device.1;"));

    // Refused by the codec: "ERROR" without a cause. A password never comes back.
    QCOMPARE(text(ask("DO;action:hangupCall;id:9;password:secret;target:device.1;").body),
             QByteArray("DO;action:hangupCall;id:9;return:ERROR;target:device.1;"));
    // A hang-up without an id is turned down by the server, so a fresh mark is taken to show that
    // the codec is not asked.
    const qsizetype sent = codec->receivedRequests().size();
    QCOMPARE(text(ask("DO;action:hangupCall;codec:codec.1;target:device.1;").body),
             QByteArray("DO;action:hangupCall;cause:109-not supported;codec:codec.1;"
                        "return:ERROR;target:device.1;"));
    QCOMPARE(actionRequestsSince(sent), QByteArrayList());
}

// Uses the real path from end to end: two operators on sockets, with the codec playing its call
// events. Both must see the same states in the same order, whichever of them dialled or hung up,
// and the call must enter the history once.
void TestDeviceActions::callFromDialToReleaseReachesEveryOperator()
{
    // Must come before the operator links, since the port they connect to is known only once the
    // server listens.
    server->start();
    startDevice(0, true);
    OperatorLink dialling(server->listener.serverPort());
    OperatorLink watching(server->listener.serverPort());
    // Both operators have to be registered before the call starts, or one of them could miss its
    // first states and the lists would differ.
    QTRY_COMPARE(server->clients.size(), 2);
    codec->actions()->setNextCallId(41);
    // The call's states as an operator saw them: "commStatus/callStatus".
    const auto states = [](const OperatorLink &link) {
        // Picks this call's status events out of all signals an operator received, in order of
        // arrival. Device and id are both compared, so other events do not slip into the list.
        QByteArrayList seen;
        for (const RpcMessage &message : link.signalMessages) {
            if (message.body.value("eventType") == "commStatus"
                && message.body.value("source") == "device.1" && message.body.value("id") == "41")
                seen.append(QByteArray(message.body.value("commStatus").data())
                            + '/' + message.body.value("callStatus").data());
        }
        return seen;
    };

    const qsizetype mark = codec->receivedRequests().size();
    QCOMPARE(text(dialling.call("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:301;"
                                "target:device.1;")
                      .body),
             QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:41;numbers:301;"
                        "return:OK;target:device.1;"));
    QCOMPARE(actionRequestsSince(mark),
             QByteArrayList{"DO;action:con;comm_link:audio;remote_addr:301;"});
    // Waiting for the last state of the set-up makes sure that the call is fully up before the
    // other operator ends it.
    QTRY_VERIFY(states(dialling).contains("connected/synchronized"));
    QTRY_COMPARE(states(watching), states(dialling));
    // A call is history when it ends, not before.
    QVERIFY(server->callHistory.entries.isEmpty());

    // The other operator hangs up; everyone sees the release.
    QCOMPARE(text(watching.call("DO;action:hangupCall;id:41;target:device.1;").body),
             QByteArray("DO;action:hangupCall;id:41;return:OK;target:device.1;"));
    // The whole list is compared, so a state that is reported twice, left out or out of order
    // fails the test.
    QTRY_COMPARE(states(watching),
                 (QByteArrayList{"connecting/proceeding", "connected/established",
                                 "connected/synchronized", "disconnected/released"}));
    QTRY_COMPARE(states(dialling), states(watching));
    // The connection disappears with the release event, and the history entry is expected to be
    // there as soon as it has gone.
    QTRY_VERIFY(!device->findConnection(41));
    QCOMPARE(server->callHistory.entries.size(), 1);
    const CallHistoryEntry entry = server->callHistory.entries.first();
    QCOMPARE(entry.numbers, QStringList{QStringLiteral("301")});
    QCOMPARE(entry.direction, int(CallDirection::Outgoing));
    QCOMPARE(entry.network, QStringLiteral("eth.1"));

    // Hanging up again reaches a codec that no longer knows the call: no
    // second record.
    QCOMPARE(watching.call("DO;action:hangupCall;id:41;target:device.1;").body.value("return"),
             "ERROR");
    QCOMPARE(server->callHistory.entries.size(), 1);
    // Reading the file too early could find it missing or outdated, so the test waits until the
    // history reports itself written.
    QTRY_VERIFY(server->callHistory.isWritten());
    // A second history object reads the file back; comparing the records shows that the entry
    // survives being written and read.
    CallHistory written;
    written.fileName = server->callHistory.fileName;
    QVERIFY(written.read());
    QCOMPARE(written.entries.size(), 1);
    QCOMPARE(written.entries.first().toRecord(), entry.toRecord());
}

// The password is checked by the server, so a wrong one must not reach the codec. The two near
// misses, one shorter and one longer than the configured password, rule out a comparison of
// beginnings only.
void TestDeviceActions::restart_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<SimulatedCodec::Reaction>("reaction");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QByteArray>("reply");

    using C = SimulatedCodec;
    // Escaped on the wire: a log that masked the text rather than the field
    // would miss it.
    const QString secret = QStringLiteral("s3cr;et\\1");
    // The configured password as it looks in a request: the semicolon, which would end the field,
    // and the backslash each get a backslash in front.
    const QByteArray right("s3cr\\;et\\\\1");
    const QByteArray ok("DO;action:rebootDevice;return:OK;target:device.1;");
    const QByteArray wrong("DO;action:rebootDevice;cause:100-wrong password;return:ERROR;"
                           "target:device.1;");
    QTest::newRow("right password") << secret << right << C::Answer << 0 << ok;
    // A refusal by the codec comes back as "ERROR" without a cause, so the operator can tell it
    // from the server's own "100-wrong password".
    QTest::newRow("codec refuses")
        << secret << right << C::Refuse << 0
        << QByteArray("DO;action:rebootDevice;return:ERROR;target:device.1;");
    // The codec's error code is passed on as an error frame. The empty reply column marks that
    // there is no answer text to compare.
    QTest::newRow("codec's error frame") << secret << right << C::ErrorReply << 9 << QByteArray();
    QTest::newRow("wrong password") << secret << QByteArray("s3cr\\;et") << C::Answer << 0 << wrong;
    QTest::newRow("longer password")
        << secret << QByteArray(right + "x") << C::Answer << 0 << wrong;
    QTest::newRow("none configured, none given") << QString() << QByteArray() << C::Answer << 0
                                                 << wrong;
}

// Checks three things per row: the operator's answer, whether the codec was asked, and that the
// password shows up in no logged line.
void TestDeviceActions::restart()
{
    QFETCH(QString, configured);
    QFETCH(QByteArray, given);
    QFETCH(SimulatedCodec::Reaction, reaction);
    QFETCH(int, errorCode);
    QFETCH(QByteArray, reply);

    startDevice();
    server->password = configured;
    codec->setReaction(SimulatedCodec::Reboot, reaction);
    codec->setErrorReplyCode(errorCode);
    const qsizetype mark = codec->receivedRequests().size();
    // The row's password goes into the request as it is, which is why the table holds it already
    // escaped.
    const RpcMessage answer =
        ask("DO;action:rebootDevice;password:" + given + ";target:device.1;");
    QCOMPARE(answer.errorCode, errorCode);
    if (errorCode == 0)
        QCOMPARE(text(answer.body), reply);
    // True when the password was right, even if the codec then refused the restart. Rows with an
    // error frame have no reply text, so the next comparison adds them through the error code. The
    // codec's request contains no password.
    const bool accepted = reply != QByteArray() && !reply.contains("100-wrong password");
    QCOMPARE(actionRequestsSince(mark),
             accepted || errorCode != 0 ? QByteArrayList{"DO;action:reboot;"} : QByteArrayList());
    // The searched piece lies before the first escaped character, so it is found whether a line
    // holds the escaped or the plain form. The const view keeps the loop from detaching the shared
    // list.
    for (const QString &line : std::as_const(MessageRecorder::lines))
        QVERIFY2(!line.contains(QLatin1String("s3cr")), qPrintable(line));
}

// With the link down, a setting and a dial fail with the link's error code as cause, while a query
// is still answered from the server's model.
void TestDeviceActions::actionsNeedTheLinkQueriesDoNot()
{
    startDevice();
    codec->close();
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::NotConnected));
    // The whole request fails here, so the answer repeats it with "ERROR". When the codec refuses
    // over a working link, the answer says "OK" and lists the refused keys.
    QCOMPARE(text(ask("PARAM;defaultNetwork:isdn.1;target:device.1;").body),
             QByteArray("PARAM;cause:errorCode -3;defaultNetwork:isdn.1;return:ERROR;"
                        "target:device.1;"));
    QCOMPARE(text(ask("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:1;"
                      "target:device.1;")
                      .body),
             QByteArray("DO;action:setupCall;cause:errorCode -3;codec:codec.1;commLink:audio;"
                        "numbers:1;return:ERROR;target:device.1;"));
    // This dial never reached the codec, so unlike a refusal by the codec it leaves no record.
    QVERIFY(server->callHistory.entries.isEmpty());
    QCOMPARE(text(ask("PARAM;target:device.1;GET:connectionState;GET:deviceState;").body),
             QByteArray("PARAM;connectionState:disconnected;deviceState:-3;return:OK;"));
}

// A query that needs nothing from the codec still takes its place in the device's queue. Answered
// ahead of the identification, it could not name the model yet.
void TestDeviceActions::requestWaitsBehindIdentification()
{
    // The delay makes startDevice() return early and stretches the identification, so that the
    // test can place its request inside it.
    startDevice(40);
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Identifying));
    const qsizetype before = codec->receivedRequests().size();
    const RpcAsyncCall call = server->handleRequest(
        nullptr, RpcMessage::createRequest(5, body("PARAM;target:device.1;GET:deviceModel;")));
    // Checked before the event loop runs again, so an immediate answer from the model would show
    // here.
    QVERIFY(!call.isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(call.isFinished(), 30000);
    // Its turn came after the running step's answer, which named the model.
    QVERIFY(codec->receivedRequests().size() > before);
    QCOMPARE(text(RpcMessage::fromAsyncCall(call).body),
             QByteArray("PARAM;deviceModel:tarvo6;return:OK;"));
}

// The dial first shows the normal way over a socket, then a codec that ignores the hang-up shows
// what the operator gets when no answer comes.
void TestDeviceActions::operatorGetsAnswersAndTimeOuts()
{
    startDevice();
    server->start();
    OperatorLink operatorLink(server->listener.serverPort());
    QVERIFY(operatorLink.isConnected());

    const RpcAsyncCall dial = operatorLink.send(
        "DO;action:setupCall;codec:codec.1;commLink:audio;numbers:301;target:device.1;");
    const RpcMessage answer = OperatorLink::wait(dial);
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(text(answer.body),
             QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;id:1;numbers:301;"
                        "return:OK;target:device.1;"));

    // A codec that does not answer: the operator gets an error frame with -5
    // from the server, long before its own call would time out.
    codec->setReaction(SimulatedCodec::Disconnect, SimulatedCodec::Ignore);
    // The operator's own limit is four times the default, so the time-out that ends this call has
    // to be the server's. Time-outs count in ticks; the wait below multiplies by the tick length
    // to get milliseconds.
    const RpcAsyncCall hangup = operatorLink.connection.asyncCall(
        RpcMessage::createRequest(CommandMessage(std::string_view(
            "DO;action:hangupCall;id:1;target:device.1;"))),
        4 * rpcDefaultTimeout);
    QVERIFY(QTest::qWaitFor([&hangup] { return hangup.isFinished(); },
                            4 * rpcDefaultTimeout * tick));
    const RpcMessage late = RpcMessage::fromAsyncCall(hangup);
    // The call finishes with an error frame rather than an answer text, so the operator can tell a
    // silent codec from a refusal.
    QCOMPARE(late.type, RpcMessage::ErrorMessage);
    QCOMPARE(late.errorCode, int(RpcConnection::TimeoutError));
}

void TestDeviceActions::burstBehindCodecRequestIsAnswered()
{
    // One operator writes a request for the codec and, in the same write,
    // twenty thousand queries behind it. Every request gets exactly one
    // answer: the queries that fit in the codec's queue in their order after
    // the codec's answer, the rest at once as busy; the server lives on.
    // Long ticks for the links (a codec request times out after 25 s): a
    // sanitizer build on a loaded machine takes seconds over a burst this
    // size, which is no fault of the codec's.
    RpcConnection::setTickIntervalForTesting(5000);
    // Forty thousand frames: their debug lines would cost more than the test.
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, false);
    // A failed check returns from the test at once, and the guard restores both settings on that
    // path as well. Otherwise later tests would run with the long ticks and without debug lines.
    const auto restore = qScopeGuard([] {
        RpcConnection::setTickIntervalForTesting(tick);
        QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    });
    startDevice();
    server->start();
    OperatorLink operatorLink(server->listener.serverPort());
    QVERIFY(operatorLink.isConnected());
    // The codec answers only once the burst has long filled the queue: the
    // server reads a burst over many passes of its event loop, so a quick
    // answer could empty the queue as fast as the burst arrives. Well below
    // the codec request's time-out of 25 s.
    codec->setReplyDelay(8000);

    // Sends without waiting and returns the open call, so the whole burst is on its way before the
    // first answer is looked at.
    const auto request = [&operatorLink](const char *text) {
        // No time-out: the answers of a burst this size take their time,
        // above all in the sanitizer build.
        return operatorLink.connection.asyncCall(
            RpcMessage::createRequest(CommandMessage(std::string_view(text))), 0);
    };
    // The first call is a setting that has to go to the codec. It occupies the device while the
    // queries pile up behind it.
    QList<RpcAsyncCall> calls;
    calls << request("PARAM;target:device.1;codecMode:single;");
    for (int i = 0; i < 20000; ++i)
        calls << request("PARAM;target:device.1;GET:deviceState;");
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(calls.cbegin(), calls.cend(),
                                         [](const RpcAsyncCall &c) { return c.isFinished(); }),
                             60000);
    int busy = 0;
    // A busy refusal is an ordinary answer with "ERROR" in it, not an error frame, so every call
    // has to count as completed. One that timed out or lost its link fails here with its code.
    for (const RpcAsyncCall &call : calls) {
        QVERIFY2(call.isCompleted(), qPrintable(QString::number(call.errorCode())));
        const CommandMessage answer = RpcMessage::fromAsyncCall(call).body;
        if (answer.value("return") == "ERROR") {
            QCOMPARE(answer.value("cause"), std::string_view("115-resource busy"));
            ++busy;
        } else {
            QCOMPARE(answer.value("return"), std::string_view("OK"));
        }
    }
    // Without a single refusal the queue would never have been full, and the test would have shown
    // nothing about its limit.
    QVERIFY(busy > 0);
    // There are 20001 calls in all, and at least as many as the queue holds must have been served.
    // With a limit of 100, for example, at most 20001 - 100 = 19901 may be refused, which is 20000
    // - 100 + 1.
    QVERIFY(busy <= 20000 - TarvoDevice::maxQueuedOperatorRequests + 1);
    // Still serving.
    const RpcMessage after = operatorLink.call("PARAM;target:device.1;GET:deviceState;");
    QCOMPARE(after.body.value("return"), std::string_view("OK"));
}

void TestDeviceActions::codecEventsReachOperatorsBetweenCommands()
{
    // An operator keeps the codec's queue busy; an event the codec sends
    // meanwhile reaches the model and the operators before the queue has
    // run dry, right after the answer to the command it arrived behind.
    startDevice();
    // Long enough that the last command is still queued when the event has
    // been handled, on a loaded machine too.
    codec->setReplyDelay(300);
    // Eight settings that each need the codec: at 300 ms apiece, one after another, the queue
    // takes about 2.4 s to empty, which leaves room to send an event in between.
    QList<RpcAsyncCall> calls;
    for (int i = 0; i < 8; ++i) {
        calls << server->handleRequest(
            nullptr, RpcMessage::createRequest(5, body("PARAM;target:device.1;codecMode:single;")));
    }
    // Once the first answer is in, the device is in the middle of its queue, which is the moment
    // the event is meant to arrive.
    QTRY_VERIFY(calls.first().isFinished());
    QVERIFY(codec->sendSignal("EVENT;event_type:secondary_network;network:wifi.9;type:wifi;"));
    QTRY_COMPARE(device->secondaryNetwork, QStringLiteral("wifi.9"));
    // This makes the test meaningful: the event has reached the model while a command was still
    // waiting.
    QVERIFY(!calls.last().isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(calls.last().isFinished(), 20000);
    for (const RpcAsyncCall &call : calls)
        QVERIFY(call.isCompleted());
}

// The second column is the state expected with the row's registration, the third the state after
// the codec has reported a changed one. A row that starts ready ends unregistered, and the other
// two end ready.
void TestDeviceActions::mobileRegistrationFollowsTheDefaultNetwork_data()
{
    QTest::addColumn<QString>("registration");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("stateOnChange"); // once the registration changed

    const QString registered = QStringLiteral("registered");
    QTest::newRow("registered") << registered << int(TarvoDevice::Ready)
                                << int(TarvoDevice::NotRegistered);
    QTest::newRow("unregistered") << QStringLiteral("unregistered")
                                  << int(TarvoDevice::NotRegistered) << int(TarvoDevice::Ready);
    QTest::newRow("PIN asked") << QStringLiteral("pin") << int(TarvoDevice::PinRequired)
                               << int(TarvoDevice::Ready);
}

void TestDeviceActions::mobileRegistrationFollowsTheDefaultNetwork()
{
    // A default network that becomes a mobile one holds the device until the
    // codec reports that network's registration: the codec reports it then,
    // and again when it changes, so a unit switched away and back is ready.
    QFETCH(QString, registration);
    QFETCH(int, state);
    QFETCH(int, stateOnChange);

    startDevice(0, false, registration);
    // Collects the device's state at each change, so that a state passed through briefly is seen
    // as well as the final one.
    QList<int> states;
    // Context object of the connection below. It is declared after the list and so destroyed
    // before it, which cuts the connection; the server lives on until cleanup() and could
    // otherwise still call into a list that is gone.
    const QObject recording; // the list is recorded into while both live
    QObject::connect(server.get(), &TarvoServer::deviceChanged, &recording,
                     [&states](const TarvoDevice &changed) { states << changed.deviceState; });

    QCOMPARE(text(ask("PARAM;defaultNetwork:mobile.1;target:device.1;").body),
             QByteArray("PARAM;return:OK;"));
    // Exactly two changes: the device is held as not ready when the network switches, then takes
    // the state the codec reports.
    QTRY_COMPARE(states, (QList<int>{int(TarvoDevice::NotReady), state}));
    QCOMPARE(text(ask("PARAM;defaultNetwork:eth.1;target:device.1;").body),
             QByteArray("PARAM;return:OK;"));
    // Compared without waiting: on a network that is not mobile the registration does not count,
    // so the device is ready again by the time the answer is there.
    QCOMPARE(device->deviceState, int(TarvoDevice::Ready));
    // Starts the record anew, so the second switch has to produce the same two states by itself,
    // although the registration has not changed in between.
    states.clear();
    QCOMPARE(text(ask("PARAM;defaultNetwork:mobile.1;target:device.1;").body),
             QByteArray("PARAM;return:OK;"));
    QTRY_COMPARE(states, (QList<int>{int(TarvoDevice::NotReady), state}));

    // A scratch profile that turns the registration text into the two values
    // setMobileRegistration() takes; no codec is built from it.
    CodecProfile changed;
    QVERIFY(changed.setRegistration(stateOnChange == TarvoDevice::Ready
                                        ? QStringLiteral("registered")
                                        : QStringLiteral("unregistered")));
    codec->setMobileRegistration(changed.mobileRegistration, changed.mobileOperator);
    // The mobile network is still the default here, so the new registration has to show in the
    // device's state without another request from an operator.
    QTRY_COMPARE(device->deviceState, stateOnChange);
}

// Provides a main() without a GUI application, so the test runs without a display. The class is
// declared in this source file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestDeviceActions)
#include "tst_deviceactions.moc"
