#include "cannedchain.h"
#include "codecwidget.h"
#include "fakeserver.h"
#include "recordingsoundplayer.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvowidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

RpcMessage signalOf(const QByteArray &body)
{
    RpcMessage message;
    message.type = RpcMessage::SignalMessage;
    message.body = CommandMessage(std::string_view(body.constData(), std::size_t(body.size())));
    return message;
}

QByteArray commStatus(int id, const QByteArray &status, const QByteArray &rest)
{
    return "EVENT;eventType:commStatus;source:device.7;id:" + QByteArray::number(id)
           + ";commStatus:" + status + ";network:eth.1;" + rest;
}

} // namespace

// A ready device panel following the server's events.
class TestTarvoWidgetEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void callLifecycle_data();
    void callLifecycle();
    void ignoredCommStatus_data();
    void ignoredCommStatus();
    void dataConnection();
    void deviceStatus_data();
    void deviceStatus();
    void networks();
    void defaultNetwork();
    void defaultCodec();
    void textField_data();
    void textField();
    void sipRegistration_data();
    void sipRegistration();

private:
    // Panel of device 7, ready, with sounds on the recording player.
    TarvoWidget *readyPanel(unsigned widgetOptions = 3);

    FakeServer *server = nullptr;
    TarvoClient *client = nullptr;
    TarvoWidget *panel = nullptr;
    RecordingSoundPlayer player;
    QString incoming;
    QString hangup;
};

void TestTarvoWidgetEvents::initTestCase()
{
    // The sounds need only exist; the recording player reads nothing.
    incoming = QFINDTESTDATA("tst_tarvowidgetevents.cpp");
    hangup = QFINDTESTDATA("tst_tarvowidgetinit.cpp");
    QVERIFY(!incoming.isEmpty() && !hangup.isEmpty());
}

void TestTarvoWidgetEvents::init()
{
    server = new FakeServer;
    client = new TarvoClient;
    QVERIFY(CannedChain::connect(*client, *server));
    CannedChain::answer(*server);
    player.plays.clear();
}

void TestTarvoWidgetEvents::cleanup()
{
    delete panel;
    panel = nullptr;
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
}

TarvoWidget *TestTarvoWidgetEvents::readyPanel(unsigned widgetOptions)
{
    DeviceWidgetOptions options;
    options.widgetOptions = widgetOptions;
    panel = new TarvoWidget(client, 7, options);
    panel->soundPlayer = &player;
    panel->setIncomingCallSound(incoming);
    panel->setHangupCallSound(hangup);
    panel->setIncomingCallSound(QStringLiteral("/no/such/sound.wav"));
    if (!panel->initialize() || !QTest::qWaitFor([this] { return panel->pendingRequestCount() == 0; }))
        return nullptr;
    return panel->panelState == PanelState::PanelReady ? panel : nullptr;
}

void TestTarvoWidgetEvents::callLifecycle_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<unsigned>("widgetOptions");
    QTest::addColumn<int>("incomingPlays");
    QTest::addColumn<int>("hangupPlays");

    QTest::newRow("incoming codec 2") << QByteArray("codec.2") << QByteArray("incoming") << 3u << 1 << 1;
    QTest::newRow("incoming codec 2, display only") << QByteArray("codec.2") << QByteArray("incoming")
                                                    << 0x13u << 0 << 0;
    QTest::newRow("incoming codec 1, codec 2 display only") << QByteArray("codec.1") << QByteArray("incoming")
                                                            << 0x13u << 1 << 1;
    QTest::newRow("incoming codec 1, display only") << QByteArray("codec.1") << QByteArray("incoming")
                                                    << 0x0Bu << 0 << 0;
    QTest::newRow("outgoing codec 1") << QByteArray("codec.1") << QByteArray("outgoing") << 3u << 0 << 1;
}

void TestTarvoWidgetEvents::callLifecycle()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, source);
    QFETCH(unsigned, widgetOptions);
    QVERIFY(readyPanel(widgetOptions));
    const QByteArray rest = "commLink:audio;codec:" + codec + ";commSource:" + source + ";";
    const int codecIndex = codec == "codec.2" ? 2 : 1;
    CodecWidget *codecPanel = panel->codecWidget(codecIndex);

    panel->handleEventSignal(signalOf(commStatus(41, "connecting", rest + "callStatus:ringing;numbers:0301234;")));
    auto *call = dynamic_cast<TarvoAudioConnection *>(panel->findConnection(41));
    QVERIFY(call);
    QCOMPARE(call->commLink, codecIndex == 2 ? int(CommLink::Audio2) : int(CommLink::Audio));
    QCOMPARE(call->callStatus, int(CallStatus::Ringing));
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallSetup));
    // A repeated ring registers nothing new and plays nothing more.
    panel->handleEventSignal(signalOf(commStatus(41, "connecting", rest + "callStatus:ringing;")));
    panel->handleEventSignal(signalOf(commStatus(41, "connected", rest + "callStatus:established;codecRx:G722;")));
    QCOMPARE(call->commStatus, int(CommStatus::Connected));
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallSetup));
    panel->handleEventSignal(signalOf(commStatus(41, "connected", rest + "callStatus:synchronized;")));
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallEstablished));
    QCOMPARE(panel->connections.size(), 1);

    panel->handleEventSignal(signalOf(commStatus(41, "disconnected", rest + "callStatus:released;")));
    QVERIFY(!panel->findConnection(41));
    QVERIFY(codecPanel->displayState != int(CodecDisplayState::DisplayCallEstablished));

    QFETCH(int, incomingPlays);
    QFETCH(int, hangupPlays);
    QCOMPARE(player.plays.value(incoming), incomingPlays);
    QCOMPARE(player.plays.value(hangup), hangupPlays);
}

void TestTarvoWidgetEvents::ignoredCommStatus_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("unknown id disconnected")
        << commStatus(50, "disconnected", "commLink:audio;codec:codec.1;commSource:incoming;");
    QTest::newRow("no direction") << commStatus(50, "connecting", "commLink:audio;codec:codec.1;");
    QTest::newRow("coordination line")
        << commStatus(50, "connected", "commLink:coord;commSource:incoming;");
    QTest::newRow("data still connecting") << commStatus(50, "connecting", "commLink:data;");
    QTest::newRow("no network")
        << QByteArray("EVENT;eventType:commStatus;id:50;commStatus:connecting;commLink:audio;"
                      "codec:codec.1;commSource:incoming;");
}

void TestTarvoWidgetEvents::ignoredCommStatus()
{
    QVERIFY(readyPanel());
    QFETCH(QByteArray, body);
    panel->handleEventSignal(signalOf(body));
    QVERIFY(panel->connections.isEmpty());
    QVERIFY(player.plays.isEmpty());

    // A known call is not touched by an event for another network.
    panel->handleEventSignal(signalOf(commStatus(60, "connecting",
                                              "commLink:audio;codec:codec.1;commSource:outgoing;callStatus:proceeding;")));
    QVERIFY(panel->findConnection(60));
    QByteArray other = commStatus(60, "disconnected", "commLink:audio;codec:codec.1;commSource:outgoing;");
    other.replace("network:eth.1", "network:isdn.1");
    panel->handleEventSignal(signalOf(other));
    QCOMPARE(panel->findConnection(60)->commStatus, int(CommStatus::Connecting));
}

void TestTarvoWidgetEvents::dataConnection()
{
    QVERIFY(readyPanel());
    panel->handleEventSignal(signalOf(commStatus(70, "connected", "commLink:data;")));
    QVERIFY(panel->findConnection(70));
    QCOMPARE(panel->findConnection(70)->commLink, int(CommLink::Data));
    panel->handleEventSignal(signalOf(commStatus(70, "disconnected", "commLink:data;")));
    QVERIFY(!panel->findConnection(70));
    QVERIFY(player.plays.isEmpty());
}

void TestTarvoWidgetEvents::deviceStatus_data()
{
    QTest::addColumn<int>("startState");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("endState");
    QTest::addColumn<int>("deviceInfoRequests");

    const QByteArray up = "EVENT;eventType:deviceStatus;connectionState:connected;deviceState:";
    QTest::newRow("ready, new state") << int(PanelState::PanelReady) << up + "2;" << int(PanelState::PanelReady) << 1;
    QTest::newRow("ready, disconnected")
        << int(PanelState::PanelReady)
        << QByteArray("EVENT;eventType:deviceStatus;connectionState:disconnected;deviceState:0;")
        << int(PanelState::PanelNotConnected) << 1;
    QTest::newRow("ready, no state") << int(PanelState::PanelReady) << up + ";"
                                     << int(PanelState::PanelNotConnected) << 1;
    QTest::newRow("not connected") << int(PanelState::PanelNotConnected) << up + "0;"
                                   << int(PanelState::PanelReady) << 2;
    QTest::newRow("failed") << int(PanelState::PanelFailed) << up + "0;" << int(PanelState::PanelReady) << 2;
    QTest::newRow("initializing, identified") << int(PanelState::PanelInitializing) << up + "0;"
                                              << int(PanelState::PanelReady) << 2;
    QTest::newRow("initializing, not identified") << int(PanelState::PanelInitializing) << up + "-1;"
                                                  << int(PanelState::PanelInitializing) << 1;
}

void TestTarvoWidgetEvents::deviceStatus()
{
    QVERIFY(readyPanel());
    QFETCH(int, startState);
    QFETCH(QByteArray, body);
    panel->setPanelState(startState);
    panel->handleEventSignal(signalOf(body));
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
    QFETCH(int, endState);
    QCOMPARE(panel->panelState, endState);
    QFETCH(int, deviceInfoRequests);
    QCOMPARE(server->requests("GET:connectionState;").size(), deviceInfoRequests);
    if (body.endsWith("deviceState:2;"))
        QCOMPARE(panel->deviceState, 2);
}

void TestTarvoWidgetEvents::networks()
{
    QVERIFY(readyPanel());
    const int before = server->frames.size();
    panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:eth.1\x1Disdn.1;"));
    QCOMPARE(panel->availableNetworks, QStringList({"eth.1", "isdn.1", "aoip"}));
    panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:eth.1\x1D" "aoip;"));
    QCOMPARE(panel->availableNetworks, QStringList({"eth.1", "aoip", "aoip"}));
    QCOMPARE(panel->codecWidget1->networkCombo->currentData().toString(), QStringLiteral("eth.1"));
    panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:;"));
    QCOMPARE(panel->availableNetworks, QStringList({"aoip"}));
    panel->handleEventSignal(signalOf("EVENT;eventType:secondaryNetwork;network:mobile.2;type:mobile;"));
    QCOMPARE(panel->secondaryNetwork, QStringLiteral("mobile.2"));
    panel->handleEventSignal(signalOf("EVENT;eventType:secondaryNetwork;network:;"));
    QCOMPARE(panel->secondaryNetwork, QStringLiteral("mobile.2"));
    QCOMPARE(server->frames.size(), before);
}

void TestTarvoWidgetEvents::defaultNetwork()
{
    QVERIFY(readyPanel());
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultNetwork;network:eth.1;"));
    QCOMPARE(server->requests("LIST:codingPresets;").size(), 2);
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultNetwork;network:isdn.1;"));
    QCOMPARE(panel->defaultNetwork, QStringLiteral("isdn.1"));
    QCOMPARE(panel->codecWidget1->networkCombo->currentData().toString(), QStringLiteral("isdn.1"));
    QTRY_COMPARE(server->requests("LIST:codingPresets;").size(), 4);
    const QList<FakeFrame> presets = server->requests("LIST:codingPresets;");
    QVERIFY(presets.at(2).body.contains("codecMode:single;"));
    QVERIFY(presets.at(3).body.contains("codecMode:double;"));
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
}

void TestTarvoWidgetEvents::defaultCodec()
{
    QVERIFY(readyPanel());
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultCodec;codecMode:single;dstreamMode:enabled;"
                                   "codec.1:PCMA;codec.2:G722;"));
    QCOMPARE(panel->codecMode, int(CodecMode::Single));
    QCOMPARE(panel->dstreamMode, 1);
    QCOMPARE(panel->codec1.coding.toText(), QStringLiteral("PCMA"));
    QCOMPARE(panel->codec2.coding.algorithm, int(CodingAlgorithm::Invalid));
    QCOMPARE(panel->codecWidget1->presetCombo->findText(QStringLiteral("Music")) >= 0, true);

    panel->handleEventSignal(signalOf("EVENT;eventType:defaultCodec;codecMode:double;dstreamMode:enabled;"
                                   "codec.1:G722;codec.2:PCMA;"));
    QCOMPARE(panel->codecMode, int(CodecMode::Double));
    QCOMPARE(panel->dstreamMode, 0);
    QCOMPARE(panel->codec2.coding.toText(), QStringLiteral("PCMA"));

    panel->handleEventSignal(signalOf("EVENT;eventType:defaultCodec;codecMode:triple;codec.1:PCMA;"));
    QCOMPARE(panel->codecMode, int(CodecMode::Double));
    QCOMPARE(panel->codec1.coding.toText(), QStringLiteral("G722"));
}

void TestTarvoWidgetEvents::textField_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("expected");

    const QString mine = QStringLiteral("mine");
    QTest::newRow("echo of the push") << true << mine << "mine edited" << QByteArray("mine") << "mine edited";
    QTest::newRow("other text during the push") << true << mine << mine << QByteArray("other") << "other";
    QTest::newRow("server text over an edit") << false << QString() << "edit" << QByteArray("other") << "other";
    QTest::newRow("two lines, UTF-8") << false << QString() << "" << QByteArray("Caf\xC3\xA9\x1Fzwei")
                                      << QString::fromUtf8("Caf\xC3\xA9\nzwei");
}

void TestTarvoWidgetEvents::textField()
{
    QVERIFY(readyPanel());
    QFETCH(bool, pending);
    QFETCH(QString, pushed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, wire);
    panel->codecWidget2->textField->setPlainText(shown);
    panel->textFieldChanges = 0;
    panel->textPushPending = pending ? 2 : 0;
    panel->pushedText[1] = pushed;
    panel->handleEventSignal(signalOf("EVENT;eventType:textField;codec:codec.2;textField:" + wire + ";"));
    QFETCH(QString, expected);
    QCOMPARE(panel->codecWidget2->textField->toPlainText(), expected);
    QCOMPARE(panel->textPushPending, 0);
    QVERIFY(panel->pushedText[1].isEmpty());
    QCOMPARE(panel->textFieldChanges, 0);
    QVERIFY(panel->codecWidget1->textField->toPlainText().isEmpty());

    panel->handleEventSignal(signalOf("EVENT;eventType:textField;codec:codec.3;textField:x;"));
    QCOMPARE(panel->codecWidget2->textField->toPlainText(), expected);
}

void TestTarvoWidgetEvents::sipRegistration_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<int>("applied");

    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("2") << QByteArray("2") << 2;
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("3") << QByteArray("3") << 1;
}

void TestTarvoWidgetEvents::sipRegistration()
{
    QVERIFY(readyPanel());
    QFETCH(QByteArray, account);
    QFETCH(int, applied);
    panel->handleEventSignal(signalOf("EVENT;eventType:sipRegistration;sipAccount:" + account
                                   + ";sipRegistration:registered;sipRegistrationError:;"));
    panel->handleEventSignal(signalOf("EVENT;eventType:sipRegistration;sipAccount:" + account
                                   + ";sipRegistration:failed;sipRegistrationError:408 Timeout;"));
    const SipRegistration &registration = applied == 2 ? panel->sipRegistration2 : panel->sipRegistration1;
    QVERIFY(!registration.registered);
    QCOMPARE(registration.error, QStringLiteral("408 Timeout"));
    panel->handleEventSignal(signalOf("EVENT;eventType:sipRegistration;sipAccount:" + account
                                   + ";sipRegistration:registered;"));
    QVERIFY(registration.registered);
}

QTEST_MAIN(TestTarvoWidgetEvents)
#include "tst_tarvowidgetevents.moc"
