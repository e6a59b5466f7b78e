/*
 * Runs a device against a simulated codec and checks the requests the codec receives, the states
 * the server announces and the values that end up in the model. Each test calls startDevice(),
 * which starts the codec and connects a device to it, then runs the event loop until an expected
 * state or request appears. init() collects the state changes, so a test can compare the whole
 * path, such as -3, -2, 0 for an identification without failure. Ticks are shortened for the whole
 * class; tests in which no call may time out lengthen them for their own duration.
 */
#include "codecprofile.h"
#include "codingparameters.h"
#include "probedevice.h"
#include "rpcconnection.h"
#include "simulatedcodec.h"
#include "tarvobaseconnection.h"
#include "tarvosimplecommand.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QtTest>

#include <memory>

namespace {

// One tick stands for one second of the links and the device timer: a call
// times out after 5 ticks, the device polls every 10.
constexpr int tick = 40;

// The links tick as in operation for a test whose subject is no time-out:
// no answer of a loaded machine comes near a time-out of seconds.
struct OperationTicks
{
    // The setting is static and so shared by all links. With 1000 ms ticks a call has five seconds
    // and a poll comes after ten; with the short tick these are 200 ms and 400 ms.
    OperationTicks() { RpcConnection::setTickIntervalForTesting(1000); }
    // Restoring in the destructor matters because a failed QCOMPARE or QVERIFY returns from the
    // test early, and the next test relies on the short tick.
    ~OperationTicks() { RpcConnection::setTickIntervalForTesting(tick); }
};

CodingParameters coding(const char *text)
{
    return CodingParameters::fromText(QString::fromLatin1(text));
}

} // namespace

// The codec link against a simulated codec: the chain's requests in order,
// its failures, polling, link loss and time-outs.
class TestIdentification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chainSendsStepsInOrder_data();
    void chainSendsStepsInOrder();
    void whatTheChainLearns_data();
    void whatTheChainLearns();
    void chainFailureRetriesFromStart_data();
    void chainFailureRetriesFromStart();
    void closingStepFailuresAreIgnored_data();
    void closingStepFailuresAreIgnored();
    void pollsNetworksWhileReady();
    void defaultNetworkChangeChecksPresetsAgain();
    void linkLossResetsAndReconnects();
    void timeOutDropsAndReopensLink();

private:
    void startDevice(const CodecProfile &profile);
    QByteArrayList requestsSince(qsizetype first) const;

    std::unique_ptr<TarvoServer> server;
    std::unique_ptr<SimulatedCodec> codec;
    // Registered in the server's device map by startDevice(); null until then and again after
    // cleanup().
    ProbeDevice *device = nullptr;
    QList<int> states; // every device state the server was told of
};

// Runs once before all tests, so the short tick is in place before the first link exists.
void TestIdentification::initTestCase()
{
    RpcConnection::setTickIntervalForTesting(tick);
}

void TestIdentification::init()
{
    server = std::make_unique<TarvoServer>();
    // Every test has at least this one preset, so the chain always has a coding to check with the
    // codec.
    server->codingPresets.insert(QStringLiteral("G722"), coding("G722"));
    // One test object serves all tests and rows, so the states of the previous run must go.
    states.clear();
    // The signal can arrive again with the state unchanged, so a repeat of the last entry is
    // dropped. A return to an earlier state is kept, as in -3, -2, -1, -2, 0.
    connect(server.get(), &TarvoServer::deviceChanged, this, [this](const TarvoDevice &changed) {
        if (states.isEmpty() || states.last() != changed.deviceState)
            states.append(changed.deviceState);
    });
}

// The server goes first: removing the codec under a running device would look like a lost link.
// The pointer is cleared because the device does not outlive the server.
void TestIdentification::cleanup()
{
    server.reset();
    codec.reset();
    device = nullptr;
}

// The order matters: the codec must listen before its port can be read, and the device needs that
// port before it connects. Tests may still set reactions after this returns, as the exchange
// proceeds only once the event loop runs.
void TestIdentification::startDevice(const CodecProfile &profile)
{
    codec = std::make_unique<SimulatedCodec>(profile);
    // Port 0 lets the system pick a free port, so test programs running side by side do not
    // collide.
    QVERIFY(codec->listen(0));
    device = new ProbeDevice(1, server.get());
    server->devices.insert(1, device);
    device->setPort(codec->port());
    // Matches the port:0 in the expected audio level subscription.
    device->setDatagramPort(0);
    // This is the device's own connect(), which opens the link, not the signal connection of
    // QObject.
    device->connect();
}

// Takes a count noted earlier and returns a copy of what arrived after it. If nothing has arrived
// yet, the list is empty.
QByteArrayList TestIdentification::requestsSince(qsizetype first) const
{
    return codec->receivedRequests().mid(first);
}

void TestIdentification::chainSendsStepsInOrder_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArrayList>("requests");

    // Expected texts are compared byte for byte. Parameters stand in alphabetical order before the
    // GET and LIST items, and the items keep the order in which the chain asks for them.
    const QByteArray getDevice = "PARAM;target:general;GET:device;GET:version;GET:builddate;";
    const QByteArray listOptions = "PARAM;target:general;LIST:device_opts;";
    const QByteArray listNetworks = "PARAM;target:network;LIST:default_network;";
    const QByteArray getNetwork = "PARAM;target:network;GET:default_network;";
    const QByteArray getCoding = "PARAM;target:audio;GET:codec;GET:codec_tx;GET:codec_rx;";
    const QByteArray getSip = "PARAM;target:network;GET:sip_state;GET:eim_version;";
    // Sent only to firmware with a second SIP account, together with subscribeSip2 below;
    // whatTheChainLearns() tests the version limit.
    const QByteArray getSip2 =
        "PARAM;network:aoip;target:network;GET:sip_state2;GET:sip_state_cause2;";
    const QByteArray subscribeSip = "DO;action:subscribe;info:sip_registration;";
    const QByteArray subscribeSip2 = "DO;action:subscribe;info:sip_registration2;";
    const QByteArray subscribeNetwork = "DO;action:subscribe;info:network_info;";
    const QByteArray subscribeLevels =
        "DO;action:subscribe;event_type:audio_levels;period:150;port:0;";
    const QByteArray commEvents = "DO;action:request;event_type:comm_events;";
    // Builds the request by which the chain tests one preset. For single_codec, eth.1 and G722 it
    // gives
    // PARAM;alg:G722;codec_mode:single_codec;mode:mono;network:eth.1;target:audio;LIST:samplerate;
    // and so on for the others.
    auto check = [](const char *mode, const char *network, const char *alg) {
        return QByteArray("PARAM;alg:") + alg + ";codec_mode:" + mode + ";mode:mono;network:"
            + network + ";target:audio;LIST:samplerate;";
    };

    // Options asked (tarvo6, built 2021), one stream, second SIP account.
    QTest::newRow("single") << "single"
                            << QByteArrayList{getDevice,
                                              listOptions,
                                              listNetworks,
                                              getNetwork,
                                              "PARAM;target:audio;GET:codec_mode;GET:dstream_mode;",
                                              getCoding,
                                              getSip,
                                              getSip2,
                                              subscribeSip,
                                              subscribeSip2,
                                              subscribeNetwork,
                                              subscribeLevels,
                                              commEvents,
                                              check("single_codec", "eth.1", "G722"),
                                              check("single_codec", "eth.1", "GSM"),
                                              check("double_codec", "eth.1", "G722")};
    // Options not asked (built before they existed), double codec mode,
    // firmware without a second SIP account.
    QTest::newRow("double")
        << "double"
        << QByteArrayList{getDevice,
                          listNetworks,
                          getNetwork,
                          "PARAM;target:audio;GET:codec_mode;",
                          "PARAM;target:audio;GET:dcodec_1;GET:dcodec_2;GET:dcodec_tx_1;"
                          "GET:dcodec_rx_1;GET:dcodec_tx_2;GET:dcodec_rx_2;",
                          getSip,
                          subscribeSip,
                          subscribeNetwork,
                          subscribeLevels,
                          commEvents,
                          check("single_codec", "isdn.1", "G722"),
                          check("single_codec", "isdn.1", "GSM"),
                          check("double_codec", "isdn.1", "G722")};
    // Two streams: secondary network asked; mobile default network: modes
    // asked first, voice presets tested on gsm_voice in single mode only;
    // one id query per mobile network, in list order.
    QTest::newRow("mobile")
        << "mobile"
        << QByteArrayList{getDevice,
                          listOptions,
                          listNetworks,
                          "PARAM;target:network;GET:default_network;GET:secondary_network;",
                          "PARAM;target:audio;GET:codec_mode;GET:dstream_mode;",
                          getCoding,
                          getSip,
                          getSip2,
                          subscribeSip,
                          subscribeSip2,
                          subscribeNetwork,
                          subscribeLevels,
                          commEvents,
                          "PARAM;network:mobile.1;target:network;LIST:mode;",
                          check("single_codec", "mobile.1", "G722"),
                          check("single_codec", "gsm_voice", "GSM"),
                          "PARAM;network:mobile.1;target:network;LIST:mode;",
                          check("double_codec", "mobile.1", "G722"),
                          "PARAM;mode:data;network:mobile.1;target:network;GET:id;",
                          "PARAM;mode:data;network:mobile.2;target:network;GET:id;"};
    // The shortest chain: no options, no stream mode and no second SIP account are asked for, but
    // the preset checks are the same as for the single profile.
    QTest::newRow("minimal") << "minimal"
                             << QByteArrayList{getDevice,
                                               listNetworks,
                                               getNetwork,
                                               "PARAM;target:audio;GET:codec_mode;",
                                               getCoding,
                                               getSip,
                                               subscribeSip,
                                               subscribeNetwork,
                                               subscribeLevels,
                                               commEvents,
                                               check("single_codec", "eth.1", "G722"),
                                               check("single_codec", "eth.1", "GSM"),
                                               check("double_codec", "eth.1", "G722")};
}

void TestIdentification::chainSendsStepsInOrder()
{
    // The lengthened tick also puts the first network poll ten seconds away, so no poll can add a
    // request to the list compared below.
    const OperationTicks ticks;
    QFETCH(QString, profile);
    QFETCH(QByteArrayList, requests);
    // A voice preset beside the G722 one from init(), there before the chain starts so that its
    // checks include it. Single mode then checks both codings, double mode only G722.
    server->codingPresets.insert(QStringLiteral("Voice"), coding("GSM"));
    startDevice(CodecProfile::named(profile));

    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    QCOMPARE(codec->receivedRequests(), requests);
    // Reaching Ready is not enough: a failed first attempt followed by a successful retry would
    // also end there, but would leave a -1 in between.
    QCOMPARE(states, (QList<int>{-3, -2, 0}));
    // The timer keeps running in Ready because it drives the network polls.
    QVERIFY(device->timer().isActive());

    // What the chain learnt.
    const CodecProfile &p = codec->profile();
    // Both lists are joined with commas into plain strings, so a failure prints the two texts in
    // full.
    QCOMPARE(device->availableNetworks.join(QLatin1Char(',')).toStdString(),
             [&] {
                 std::string joined;
                 for (const std::string &n : p.networks)
                     joined += (joined.empty() ? "" : ",") + n;
                 return joined;
             }());
    QCOMPARE(device->defaultNetwork.toStdString(), p.defaultNetwork);
    QCOMPARE(device->versionText().toStdString(), p.version);
    // The codec's word for its mode becomes a number here: cmode_double is 1, anything else in
    // these profiles is 0.
    QCOMPARE(device->codecMode, p.codecMode == "cmode_double" ? 1 : 0);
    QVERIFY(device->sipRegistration1.registered);
    if (profile == QLatin1String("mobile")) {
        QCOMPARE(device->modelText(), QStringLiteral("dransel4g"));
        // Includes 0x04, the bit for asking the stream mode, and 0x08, the bit for asking the
        // secondary network. Both questions appear in this profile's expected requests.
        QCOMPARE(device->deviceOptions(), 0x1e);
        QCOMPARE(device->dstreamMode, 1);
        QCOMPARE(device->secondaryNetwork, QStringLiteral("eth.1"));
        QCOMPARE(device->sipRegistration2.error, QStringLiteral("123-not registered"));
        // An id was asked for mobile.1 and for mobile.2, but only the answer for mobile.1 leads to
        // a connection, stored under key 12.
        QCOMPARE(device->connections.keys(), QList<int>{12});
        QCOMPARE(device->connections.value(12)->network, QStringLiteral("mobile.1"));
        QCOMPARE(device->codec1.codingPresets.size(), 2); // G722 and the voice preset
        QCOMPARE(device->codec2.codingPresets.size(), 1);
    } else if (profile == QLatin1String("double")) {
        QCOMPARE(device->deviceOptions(), 0x01); // model 3, options not asked
        QCOMPARE(device->codec2.coding.toText(), QStringLiteral("PCMA"));
        QCOMPARE(device->eimVersion(), 0x1040002u);
    } else if (profile == QLatin1String("minimal")) {
        QCOMPARE(device->deviceOptions(), 0x01); // model 2
        QCOMPARE(device->modelText(), QStringLiteral("tarvo5"));
        QCOMPARE(device->eimVersion(), 0x1000000u);
    } else {
        // Has 0x04 but not 0x08: the stream mode was asked, the secondary network was not.
        QCOMPARE(device->deviceOptions(), 0x06);
        QCOMPARE(device->codec1.coding.algorithm, int(CodingAlgorithm::G722));
        QCOMPARE(device->codec1.codingPresets.size(), 2);
        QCOMPARE(device->codec1.codingPresets.first().name, QStringLiteral("G722"));
        // Double mode leaves voice presets out.
        QCOMPARE(device->codec2.codingPresets.size(), 1);
    }
}

// Each row changes the model name, build date, option list and eim version in the codec's answers,
// and states what the device makes of them. The limits are tested from both sides, one row just
// below and one just above.
void TestIdentification::whatTheChainLearns_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("buildDate");
    QTest::addColumn<QByteArray>("options"); // the codec's device_opts, comma-separated
    QTest::addColumn<QByteArray>("eim");
    QTest::addColumn<int>("modelIndex");
    QTest::addColumn<QString>("modelText");
    QTest::addColumn<bool>("optionsAsked");
    QTest::addColumn<int>("deviceOptions");
    QTest::addColumn<uint>("eimVersion");

    // The build date is recent enough, but this model is left out whatever its date. Its options
    // then come from the model alone, and the ip_dcodec that the codec would report has no effect.
    QTest::newRow("tarvo5 never asked") << QByteArray("tarvo5") << QByteArray("2021-01-01")
                                        << QByteArray("ip_dcodec") << QByteArray("1.0.0") << 2
                                        << "tarvo5" << false << 0x01 << 0x1000000u;
    // Together with the next row this fixes the limit: a codec built on 2016-12-20 is not asked
    // for its options, one built on 2016-12-21 is.
    QTest::newRow("built the day before") << QByteArray("kelvo+s") << QByteArray("2016-12-20")
                                          << QByteArray("ip_dcodec") << QByteArray("1.0.0") << 1
                                          << "kelvo+s" << false << 0 << 0x1000000u;
    QTest::newRow("built on the day") << QByteArray("kelvo+s") << QByteArray("2016-12-21")
                                      << QByteArray("ip_dcodec") << QByteArray("1.0.0") << 1
                                      << "kelvo+s" << true << 0x02 << 0x1000000u;
    // The text names the limit day itself, but only the year-month-day form is understood. The
    // date stays invalid, and a codec without a valid date is not asked.
    QTest::newRow("date in another form")
        << QByteArray("tarvo5s") << QByteArray("21.12.2016") << QByteArray("ip_dcodec")
        << QByteArray("1.0.0") << 3 << "tarvo5s" << false << 0x01 << 0x1000000u;
    // An unknown name gives index -1 and the text Unknown, yet does not stop identification; the
    // date alone then decides whether options are asked.
    QTest::newRow("unknown model, asked")
        << QByteArray("tarvo99") << QByteArray("2020-05-05") << QByteArray("isdn_dcodec,ip_dsipsvr")
        << QByteArray("1.0.0") << -1 << "Unknown" << true << 0x11 << 0x1000000u;
    // The name the codec sends is not always the one shown: brellix is index 14 and is shown as
    // holvane.
    QTest::newRow("renamed model") << QByteArray("brellix") << QByteArray("2020-05-05")
                                   << QByteArray("hardware_5,hardware_7") << QByteArray("1.0.0")
                                   << 14 << "holvane" << true << 0x20 << 0x1000000u;
    QTest::newRow("hardware 5 on model 1")
        << QByteArray("kelvo+s") << QByteArray("2020-05-05") << QByteArray("hardware_5")
        << QByteArray("1.0.0") << 1 << "kelvo+s" << true << 0x20 << 0x1000000u;
    // On this model hardware_5 alone sets nothing, although it gives 0x20 on model 1. In the
    // "renamed model" row hardware_7 stands beside it, and the bit is set.
    QTest::newRow("hardware 5 on model 14")
        << QByteArray("brellix") << QByteArray("2020-05-05") << QByteArray("hardware_5")
        << QByteArray("1.0.0") << 14 << "holvane" << true << 0 << 0x1000000u;
    // Neither 0, 1 nor x sets the bit for several streams: the result is 0x04 alone, while a count
    // of 2 in the next row gives 0x0c.
    QTest::newRow("streams 0, 1, x") << QByteArray("tarvo6") << QByteArray("2020-05-05")
                                     << QByteArray("ip_dstream_0,ip_dstream_x,ip_dstream_1")
                                     << QByteArray("1.0.0") << 19 << "tarvo6" << true << 0x04
                                     << 0x1000000u;
    QTest::newRow("streams 2") << QByteArray("tarvo6") << QByteArray("2020-05-05")
                               << QByteArray("ip_dstream_2") << QByteArray("1.0.0") << 19
                               << "tarvo6" << true << 0x0c << 0x1000000u;
    // Version parts are hexadecimal: 2.0.f is 0x200000f and 2.0.10 is 0x2000010, the very next
    // number. The second SIP account begins just there.
    QTest::newRow("eim 2.0.f: one SIP account")
        << QByteArray("tarvo6") << QByteArray("2020-05-05") << QByteArray()
        << QByteArray("2.0.f") << 19 << "tarvo6" << true << 0 << 0x200000fu;
    QTest::newRow("eim 2.0.10: two") << QByteArray("tarvo6") << QByteArray("2020-05-05")
                                     << QByteArray() << QByteArray("2.0.10") << 19 << "tarvo6"
                                     << true << 0 << 0x2000010u;
    // A version without three parts counts as 0, which is below the limit, so only one SIP account
    // is asked for.
    QTest::newRow("eim with two parts") << QByteArray("tarvo6") << QByteArray("2020-05-05")
                                        << QByteArray() << QByteArray("2.1") << 19 << "tarvo6"
                                        << true << 0 << 0u;
}

void TestIdentification::whatTheChainLearns()
{
    const OperationTicks ticks;
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, buildDate);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, eim);
    QFETCH(int, modelIndex);
    QFETCH(QString, modelText);
    QFETCH(bool, optionsAsked);
    QFETCH(int, deviceOptions);
    QFETCH(uint, eimVersion);

    // Only the fields under test are replaced; the rest of the profile keeps its default values,
    // which are enough to reach Ready.
    CodecProfile profile;
    profile.model = model.toStdString();
    profile.buildDate = buildDate.toStdString();
    profile.options.clear();
    // Splitting an empty array gives one empty item, not none. Without the check, the rows with no
    // options would hand the codec an option with an empty name.
    for (const QByteArray &item : options.split(','))
        if (!item.isEmpty())
            profile.options.push_back(item.toStdString());
    profile.eimVersion = eim.toStdString();
    startDevice(profile);
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));

    const QByteArrayList &requests = codec->receivedRequests();
    QCOMPARE(device->deviceModel, modelIndex);
    QCOMPARE(device->modelText(), modelText);
    QCOMPARE(requests.contains("PARAM;target:general;LIST:device_opts;"), optionsAsked);
    QCOMPARE(device->deviceOptions(), deviceOptions);
    // Holds for the dates used in the rows: those with dashes are valid, the one with dots is not.
    QCOMPARE(device->buildDate().isValid(), buildDate.contains('-'));
    // The option bits learnt in one step shape the text of later requests, so each question must
    // appear exactly when its bit is set.
    QCOMPARE(requests.contains("PARAM;target:network;GET:default_network;GET:secondary_network;"),
             bool(deviceOptions & TarvoDevice::IpDstreamMulti));
    QCOMPARE(requests.contains("PARAM;target:audio;GET:codec_mode;GET:dstream_mode;"),
             bool(deviceOptions & TarvoDevice::IpDstream));
    QCOMPARE(device->eimVersion(), eimVersion);
    // True only above 2.0.f. Both the state query and the subscription for the second account must
    // follow it.
    const bool secondAccount = eimVersion > 0x200000fu;
    QCOMPARE(requests.contains(
                 "PARAM;network:aoip;target:network;GET:sip_state2;GET:sip_state_cause2;"),
             secondAccount);
    QCOMPARE(requests.contains("DO;action:subscribe;info:sip_registration2;"), secondAccount);
}

void TestIdentification::chainFailureRetriesFromStart_data()
{
    QTest::addColumn<QString>("profile");
    // The enum values travel through the data table as int and are cast back in the test.
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("reaction");
    QTest::addColumn<QByteArray>("field"); // a profile value emptied instead, when set

    using C = SimulatedCodec;
    // The first rows let the same step fail in three ways: a refusal, an error frame, and a reply
    // without its return field. Each must count as a failure.
    QTest::newRow("device refused") << "single" << int(C::GetDevice) << int(C::Refuse) << QByteArray();
    QTest::newRow("device error frame")
        << "single" << int(C::GetDevice) << int(C::ErrorReply) << QByteArray();
    QTest::newRow("device without return")
        << "single" << int(C::GetDevice) << int(C::NoReturn) << QByteArray();
    QTest::newRow("options refused")
        << "single" << int(C::ListDeviceOptions) << int(C::Refuse) << QByteArray();
    QTest::newRow("networks refused")
        << "single" << int(C::ListNetworks) << int(C::Refuse) << QByteArray();
    // From here some rows use an ordinary Answer whose content is useless. The step must fail on
    // the missing value even though the codec reports success.
    QTest::newRow("no networks") << "single" << int(C::ListNetworks) << int(C::Answer)
                                 << QByteArray("networks");
    QTest::newRow("only commas") << "single" << int(C::ListNetworks) << int(C::Answer)
                                 << QByteArray("commas");
    QTest::newRow("no default network") << "single" << int(C::GetNetwork) << int(C::Answer)
                                        << QByteArray("defaultNetwork");
    QTest::newRow("unknown codec mode") << "single" << int(C::GetCodecMode) << int(C::Answer)
                                        << QByteArray("codecMode");
    QTest::newRow("no coding") << "single" << int(C::GetCoding) << int(C::Answer)
                               << QByteArray("coding");
    // Uses the double profile, because the separate codings of two codecs are asked only in double
    // codec mode.
    QTest::newRow("no second coding") << "double" << int(C::GetDoubleCoding) << int(C::Answer)
                                      << QByteArray("coding2");
    QTest::newRow("sip refused") << "single" << int(C::GetSipState) << int(C::Refuse)
                                 << QByteArray();
    QTest::newRow("sip 2 refused") << "single" << int(C::GetSipState2) << int(C::Refuse)
                                   << QByteArray();
}

void TestIdentification::chainFailureRetriesFromStart()
{
    QFETCH(QString, profile);
    QFETCH(int, request);
    QFETCH(int, reaction);
    QFETCH(QByteArray, field);
    // No answer may time out on a loaded machine; the test moves the retry
    // timer on itself instead of waiting its ten seconds.
    const OperationTicks ticks;

    // Kept unchanged so that the retry can run against a codec that answers properly.
    const CodecProfile good = CodecProfile::named(profile);
    CodecProfile bad = good;
    if (field == "networks")
        bad.networks.clear();
    else if (field == "commas")
        bad.networks = {"", "", ""};
    else if (field == "defaultNetwork")
        bad.defaultNetwork.clear();
    else if (field == "codecMode")
        bad.codecMode = "cmode_triple";
    else if (field == "coding")
        bad.coding.clear();
    else if (field == "coding2")
        bad.coding2.clear();
    startDevice(bad);
    // Set before the wait below runs the event loop, so the reaction is in place when the chain
    // reaches the step.
    codec->setReaction(SimulatedCodec::Request(request), SimulatedCodec::Reaction(reaction));

    // The failing step is the last request the codec sees until the retry.
    qsizetype sentAtFailure = -1;
    // Notes the request count at the moment of the first failure; the check for a negative value
    // keeps a later failure from overwriting it.
    connect(server.get(), &TarvoServer::deviceChanged, this, [&](const TarvoDevice &changed) {
        if (changed.deviceState == TarvoDevice::IdentificationFailed && sentAtFailure < 0)
            sentAtFailure = codec->receivedRequests().size();
    });
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::IdentificationFailed));
    QVERIFY(device->timer().isActive());
    QCOMPARE(device->timer().interval(), TarvoDevice::timerInterval());
    // The count has not grown since the failure, so the chain stopped at that step and sent none
    // of the following ones.
    QCOMPARE(sentAtFailure, codec->receivedRequests().size());
    // Turns the last request text back into its step, which proves that the intended step failed
    // and not an earlier one.
    QCOMPARE(SimulatedCodec::classify(CommandMessage(codec->receivedRequests().last().toStdString())),
             SimulatedCodec::Request(request));

    // The timer starts over from the first step, and this time it goes through.
    codec->setProfile(good);
    codec->setReaction(SimulatedCodec::Request(request), SimulatedCodec::Answer);
    const qsizetype before = codec->receivedRequests().size();
    // Zero makes the timer fire on the next pass of the event loop.
    device->pollTimer().start(0);
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    // The retry repeats the very first question, even if the failure came at a late step such as
    // the second SIP account.
    QCOMPARE(requestsSince(before).first(),
             QByteArray("PARAM;target:general;GET:device;GET:version;GET:builddate;"));
    // The second -2 is the retry. The link stayed up all along, otherwise a further -3 would stand
    // in the list.
    QCOMPARE(states, (QList<int>{-3, -2, -1, -2, 0}));
}

// These steps come after the values the device cannot do without, so a refusal costs only the
// feature concerned and the device still becomes Ready.
void TestIdentification::closingStepFailuresAreIgnored_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("reaction");
    using C = SimulatedCodec;
    QTest::newRow("subscription refused") << int(C::Subscribe) << int(C::Refuse);
    QTest::newRow("call states refused") << int(C::RequestCommEvents) << int(C::Refuse);
    QTest::newRow("coding check error frame") << int(C::CheckCoding) << int(C::ErrorReply);
    QTest::newRow("network modes refused") << int(C::ListNetworkModes) << int(C::Refuse);
    QTest::newRow("mobile id refused") << int(C::GetMobileId) << int(C::Refuse);
}

void TestIdentification::closingStepFailuresAreIgnored()
{
    QFETCH(int, request);
    QFETCH(int, reaction);
    // Of the named profiles only this one has mobile networks, and without them the requests for
    // network modes and mobile ids are never sent.
    startDevice(CodecProfile::named(QStringLiteral("mobile")));
    codec->setReaction(SimulatedCodec::Request(request), SimulatedCodec::Reaction(reaction));
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    // No -1 in the path: the failure did not send the chain back to its start.
    QCOMPARE(states, (QList<int>{-3, -2, 0}));
    if (request == SimulatedCodec::CheckCoding) // a failed check leaves no list
        QVERIFY(device->codec1.codingPresets.isEmpty());
}

// Runs on the short tick, where a poll comes every 10 ticks, or 400 ms.
void TestIdentification::pollsNetworksWhileReady()
{
    startDevice(CodecProfile());
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    const qsizetype before = codec->receivedRequests().size();
    // The codec's answers change while the device stays connected, so only a poll can bring the
    // new network into the model.
    CodecProfile changed = codec->profile();
    changed.networks = {"eth.1", "eth.2"};
    codec->setProfile(changed);

    // The codec counts a request before the device has read the reply. Waiting for a second poll
    // leaves time for the answer to the first to be stored.
    QTRY_VERIFY(requestsSince(before).size() >= 2);
    // In Ready the device repeats only the network list; no other step of the chain is sent again.
    for (const QByteArray &request : requestsSince(before))
        QCOMPARE(request, QByteArray("PARAM;target:network;LIST:default_network;"));
    QCOMPARE(device->availableNetworks, (QStringList{"eth.1", "eth.2"}));

    // An empty list is no news.
    changed.networks.clear();
    codec->setProfile(changed);
    const qsizetype later = codec->receivedRequests().size();
    QTRY_VERIFY(requestsSince(later).size() >= 1);
    QCOMPARE(device->availableNetworks, (QStringList{"eth.1", "eth.2"}));
    QCOMPARE(device->deviceState, int(TarvoDevice::Ready));
}

// Follows one device through several default networks. Each change makes the stored presets
// worthless, since the codec accepts codings per network, so the checks run again without a full
// identification.
void TestIdentification::defaultNetworkChangeChecksPresetsAgain()
{
    startDevice(CodecProfile());
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    QVERIFY(!device->codec1.codingPresets.isEmpty());
    const qsizetype before = codec->receivedRequests().size();

    device->setDefaultNetwork(QStringLiteral("eth.1")); // unchanged: nothing
    device->setDefaultNetwork(QStringLiteral("aoip"));
    QCOMPARE(device->deviceState, int(TarvoDevice::Ready));
    // Checked before the event loop runs: the old presets are dropped at once, not when the new
    // answers arrive.
    QVERIFY(device->codec2.codingPresets.isEmpty());
    // One preset, because init() supplied only G722 and aoip accepts it in single mode.
    QTRY_COMPARE(device->codec1.codingPresets.size(), 1);
    // aoip allows no second codec: the single-mode check only.
    QTRY_VERIFY(requestsSince(before).contains(
        "PARAM;alg:G722;codec_mode:single_codec;mode:mono;network:aoip;target:audio;"
        "LIST:samplerate;"));
    // Network polls may also stand among these requests, so only the absence of a double-mode
    // check is tested.
    for (const QByteArray &request : requestsSince(before))
        QVERIFY2(!request.contains("double_codec"), request.constData());

    device->setDefaultNetwork(QStringLiteral("mobile.1"));
    // Unlike aoip above, a mobile network takes the device out of Ready immediately.
    QCOMPARE(device->deviceState, int(TarvoDevice::NotReady));
    QTRY_VERIFY(requestsSince(before).contains(
        "PARAM;alg:G722;codec_mode:double_codec;mode:mono;network:mobile.1;target:audio;"
        "LIST:samplerate;"));

    // While identifying the network is only stored: nothing is queued.
    QTRY_VERIFY(device->commands().isEmpty());
    // The queue has just run empty; a poll would put a new command into it and spoil the last
    // check.
    device->pollTimer().stop();
    // Set by hand, because a real identification would queue commands of its own.
    device->setDeviceState(TarvoDevice::Identifying);
    device->setDefaultNetwork(QStringLiteral("eth.2"));
    QCOMPARE(device->defaultNetwork, QStringLiteral("eth.2"));
    QCOMPARE(device->deviceState, int(TarvoDevice::Identifying));
    QVERIFY(device->commands().isEmpty());
}

// A lost link must clear what was learnt, finish every open call and then recover without help
// from the caller.
void TestIdentification::linkLossResetsAndReconnects()
{
    startDevice(CodecProfile());
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    QCOMPARE(device->modelText(), QStringLiteral("tarvo6"));

    // Two operator commands, one waiting on the codec, one queued behind it.
    codec->setReaction(SimulatedCodec::OtherRequest, SimulatedCodec::Ignore);
    // Handles to the calls, kept apart from the commands so that the outcome can be read after the
    // device has emptied its queue.
    QList<RpcAsyncCall> calls;
    for (int id : {5, 6}) {
        const RpcMessage request = RpcMessage::createRequest(
            id, CommandMessage(std::string_view("PARAM;target:general;GET:other;")));
        auto *command = new TarvoSimpleCommand(id, device);
        command->request = request.body;
        calls.append(*command);
        device->enqueue(command);
    }
    // Once this request has arrived, the first command is waiting for its answer, and the link can
    // be cut with both commands still open.
    QTRY_VERIFY(codec->receivedRequests().last().contains("GET:other"));

    codec->closeLink();
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::NotConnected));
    QCOMPARE(device->modelText(), QStringLiteral("Unknown"));
    QVERIFY(device->availableNetworks.isEmpty());
    // Polling stops while there is no link to poll over.
    QVERIFY(!device->timer().isActive());
    QVERIFY(device->commands().isEmpty());
    for (const RpcAsyncCall &call : calls) {
        QVERIFY(call.isFailed());
        // The command already sent and the one still in the queue end with the same error, so a
        // caller never waits for an answer that cannot come.
        QCOMPARE(call.errorCode(), int(RpcConnection::CanceledError));
    }

    // The link comes back by itself and the codec is identified again.
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    QCOMPARE(device->modelText(), QStringLiteral("tarvo6"));
}

// Relies on the short tick: the ignored call expires after 5 ticks of 40 ms, about 200 ms, well
// within the time the spy waits.
void TestIdentification::timeOutDropsAndReopensLink()
{
    startDevice(CodecProfile());
    codec->setReaction(SimulatedCodec::GetCodecMode, SimulatedCodec::Ignore);
    // Both spies exist before the event loop runs, so the first link is counted as well and the
    // reopened one is number two.
    QSignalSpy lost(codec.get(), &SimulatedCodec::linkLost);
    QSignalSpy linked(codec.get(), &SimulatedCodec::linkEstablished);
    QVERIFY(lost.wait());
    QVERIFY(states.contains(int(TarvoDevice::NotConnected)));
    // Reopened at once, not after the reconnection delay.
    QVERIFY(linked.count() >= 2 || linked.wait(3 * tick));

    // Without this every new attempt would time out at the same step and Ready would never come.
    codec->setReaction(SimulatedCodec::GetCodecMode, SimulatedCodec::Answer);
    const qsizetype before = codec->receivedRequests().size();
    QTRY_COMPARE(device->deviceState, int(TarvoDevice::Ready));
    // A new link starts identification from its first step; it does not resume at the call that
    // timed out.
    QVERIFY(requestsSince(before).contains(
        "PARAM;target:general;GET:device;GET:version;GET:builddate;"));
}

QTEST_GUILESS_MAIN(TestIdentification)

#include "tst_identification.moc"
