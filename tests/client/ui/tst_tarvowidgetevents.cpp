/*
 * Feeds hand-written server events straight into a ready device panel and checks what becomes of
 * its connections, fields, sounds and requests. Qt Test calls init and cleanup around each data
 * row, so a row gets its own fake server, connected client and panel; only the sound player is
 * shared, and init empties its counts. A test first calls readyPanel, which brings the panel
 * through its start requests, then builds event texts and passes them through signalOf to the
 * panel's event handler. What the handler changes by itself is checked right after the call, while
 * replies to requests it sends need the event loop and are waited for.
 */
#include "audiolevelwidget.h"
#include "cannedchain.h"
#include "codecwidget.h"
#include "fakeserver.h"
#include "recordingsoundplayer.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvowidget.h"
#include "wirerecords.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Wraps an event text as the client would deliver it. The text goes in as a view with an explicit
// length, so the bytes must outlive the parsing; callers that pass a temporary do so inside the
// same full expression as the handler call, which keeps it alive until the handler returns.
RpcMessage signalOf(const QByteArray &body)
{
    RpcMessage message;
    message.type = RpcMessage::SignalMessage;
    message.body = CommandMessage(std::string_view(body.constData(), std::size_t(body.size())));
    return message;
}

// Builds a call or data line event for device 7. The caller's rest must end each of its fields
// with a semicolon, as nothing is added after it. The network is fixed to eth.1; tests that need
// another one replace that field in the finished text.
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
    // Qt Test runs this slot once before all others; init and cleanup run around every data row,
    // and a slot ending in _data fills the table for the test of the same name.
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
    void hugeLists_data();
    void hugeLists();
    void defaultNetwork();
    void defaultCodec();
    void textField_data();
    void textField();
    void longTextField_data();
    void longTextField();
    void audioLevels_data();
    void audioLevels();
    void staleDataConnections();
    void manyDataConnections();
    void sipRegistration_data();
    void sipRegistration();

private:
    // Panel of device 7, ready, with sounds on the recording player.
    TarvoWidget *readyPanel(unsigned widgetOptions = 3);

    // These three are owned by the test: init makes the server and client, readyPanel the panel,
    // and cleanup deletes them and sets them back to null.
    FakeServer *server = nullptr;
    TarvoClient *client = nullptr;
    TarvoWidget *panel = nullptr;
    // Counts plays by sound path. It is a member, not made per row, so it outlives every panel
    // that holds its address.
    RecordingSoundPlayer player;
    QString incoming;
    QString hangup;
};

void TestTarvoWidgetEvents::initTestCase()
{
    // The sounds need only exist; the recording player reads nothing.
    incoming = QFINDTESTDATA("tst_tarvowidgetevents.cpp");
    // The second sound has to be a different file from the first: plays are counted by path, and
    // one shared path would mix incoming and hangup counts. QFINDTESTDATA gives an empty string
    // when the file is not found, which the next check turns into a clear failure.
    hangup = QFINDTESTDATA("tst_tarvowidgetinit.cpp");
    QVERIFY(!incoming.isEmpty() && !hangup.isEmpty());
}

// A fresh server starts with no recorded frames, so the request counts in the tests include the
// panel's own start requests and nothing from an earlier row. A failed check here makes Qt Test
// skip the test function but still run cleanup.
void TestTarvoWidgetEvents::init()
{
    server = new FakeServer;
    client = new TarvoClient;
    QVERIFY(CannedChain::connect(*client, *server));
    CannedChain::answer(*server);
    // The player lives as long as the test object, so without this the plays of the previous row
    // would be counted again.
    player.plays.clear();
}

// Goes from user to used: the panel works on the client, and the client is connected to the
// server. The panel may still be null if a test ended before readyPanel, and deleting null does
// nothing.
void TestTarvoWidgetEvents::cleanup()
{
    delete panel;
    panel = nullptr;
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
}

// Returns null instead of using QVERIFY, because that macro returns without a value and so fits
// only void functions; callers wrap the call in QVERIFY themselves. The panel is stored in the
// member before anything can fail, so cleanup deletes it in either case.
TarvoWidget *TestTarvoWidgetEvents::readyPanel(unsigned widgetOptions)
{
    DeviceWidgetOptions options;
    options.widgetOptions = widgetOptions;
    panel = new TarvoWidget(client, 7, options);
    // Set before the sounds and before initialize, so that no event can reach another player.
    panel->soundPlayer = &player;
    panel->setIncomingCallSound(incoming);
    panel->setHangupCallSound(hangup);
    // A path that does not exist must leave the earlier sound in place. The call tests depend on
    // it: they count incoming plays under the first path, and those would be 0 if this one had
    // been taken.
    panel->setIncomingCallSound(QStringLiteral("/no/such/sound.wav"));
    // initialize only starts the requests; the panel is usable once the canned answers have
    // brought the pending count down to 0, which needs the event loop to run.
    if (!panel->initialize() || !QTest::qWaitFor([this] { return panel->pendingRequestCount() == 0; }))
        return nullptr;
    // No pending request is not enough: the start sequence may also have ended in another state.
    return panel->panelState == PanelState::PanelReady ? panel : nullptr;
}

void TestTarvoWidgetEvents::callLifecycle_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<unsigned>("widgetOptions");
    QTest::addColumn<int>("incomingPlays");
    QTest::addColumn<int>("hangupPlays");

    // The options 3 leave both codecs audible. 0x13 is 3 plus 0x10 and silences calls on codec 2;
    // 0x0B is 3 plus 0x08 and silences calls on codec 1. The third row combines 0x13 with a call
    // on codec 1 to show that the bit of one codec leaves the other's sounds alone.
    QTest::newRow("incoming codec 2") << QByteArray("codec.2") << QByteArray("incoming") << 3u << 1 << 1;
    QTest::newRow("incoming codec 2, display only") << QByteArray("codec.2") << QByteArray("incoming")
                                                    << 0x13u << 0 << 0;
    QTest::newRow("incoming codec 1, codec 2 display only") << QByteArray("codec.1") << QByteArray("incoming")
                                                            << 0x13u << 1 << 1;
    QTest::newRow("incoming codec 1, display only") << QByteArray("codec.1") << QByteArray("incoming")
                                                    << 0x0Bu << 0 << 0;
    // An outgoing call does not play the incoming sound, even though its first event says ringing,
    // but its end still plays the hangup sound.
    QTest::newRow("outgoing codec 1") << QByteArray("codec.1") << QByteArray("outgoing") << 3u << 0 << 1;
}

// Takes one call with id 41 from ringing to released and checks the connection object, the codec's
// display and the sounds at each stage.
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
    // The call is registered under the event's id. The pointer stays good over the next events
    // because they update the same object, but it must not be used after the disconnect below.
    auto *call = dynamic_cast<TarvoAudioConnection *>(panel->findConnection(41));
    QVERIFY(call);
    // The wire says commLink:audio for both codecs; the panel tells them apart by the codec field
    // and stores Audio2 for codec 2.
    QCOMPARE(call->commLink, codecIndex == 2 ? int(CommLink::Audio2) : int(CommLink::Audio));
    QCOMPARE(call->callStatus, int(CallStatus::Ringing));
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallSetup));
    // A repeated ring registers nothing new and plays nothing more.
    panel->handleEventSignal(signalOf(commStatus(41, "connecting", rest + "callStatus:ringing;")));
    panel->handleEventSignal(signalOf(commStatus(41, "connected", rest + "callStatus:established;codecRx:G722;")));
    QCOMPARE(call->commStatus, int(CommStatus::Connected));
    // Connected and established are not yet enough for the display: it stays at call setup until
    // the call status becomes synchronized.
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallSetup));
    panel->handleEventSignal(signalOf(commStatus(41, "connected", rest + "callStatus:synchronized;")));
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallEstablished));
    // Four things were reported for the call so far, yet there is one connection, since events
    // with a known id do not add another.
    QCOMPARE(panel->connections.size(), 1);

    panel->handleEventSignal(signalOf(commStatus(41, "disconnected", rest + "callStatus:released;")));
    // A disconnect removes the connection from the panel, so the lookup by id finds nothing.
    QVERIFY(!panel->findConnection(41));
    QVERIFY(codecPanel->displayState != int(CodecDisplayState::DisplayCallEstablished));

    QFETCH(int, incomingPlays);
    QFETCH(int, hangupPlays);
    // value() gives 0 for a path that was never played, which is what the silent rows expect.
    QCOMPARE(player.plays.value(incoming), incomingPlays);
    QCOMPARE(player.plays.value(hangup), hangupPlays);
}

// Each row is an event for the unregistered id 50 that must not create a connection: it ends
// something unknown, lacks the direction or network, is a coordination line, or is a data line
// that is not connected yet.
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
    // The id matches call 60 but the network does not, so the disconnect belongs to something else
    // and the call has to stay at connecting.
    panel->handleEventSignal(signalOf(other));
    QCOMPARE(panel->findConnection(60)->commStatus, int(CommStatus::Connecting));
}

// A data line is registered at connected and removed at disconnected, without a sound at either
// end; the call sounds belong to audio links.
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

    // The rows complete this text with a device state. A request count of 1 is the one made while
    // readyPanel started the panel; 2 means that the event made the panel start over.
    const QByteArray up = "EVENT;eventType:deviceStatus;connectionState:connected;deviceState:";
    QTest::newRow("ready, new state") << int(PanelState::PanelReady) << up + "2;" << int(PanelState::PanelReady) << 1;
    QTest::newRow("ready, disconnected")
        << int(PanelState::PanelReady)
        << QByteArray("EVENT;eventType:deviceStatus;connectionState:disconnected;deviceState:0;")
        << int(PanelState::PanelNotConnected) << 1;
    // Connected with an empty device state counts as not connected, just like an explicit
    // disconnect.
    QTest::newRow("ready, no state") << int(PanelState::PanelReady) << up + ";"
                                     << int(PanelState::PanelNotConnected) << 1;
    QTest::newRow("not connected") << int(PanelState::PanelNotConnected) << up + "0;"
                                   << int(PanelState::PanelReady) << 2;
    QTest::newRow("failed") << int(PanelState::PanelFailed) << up + "0;" << int(PanelState::PanelReady) << 2;
    QTest::newRow("initializing, identified") << int(PanelState::PanelInitializing) << up + "0;"
                                              << int(PanelState::PanelReady) << 2;
    // A device state of -1 does not identify the device, so the panel keeps waiting in its
    // initializing state and asks for nothing.
    QTest::newRow("initializing, not identified") << int(PanelState::PanelInitializing) << up + "-1;"
                                                  << int(PanelState::PanelInitializing) << 1;
}

void TestTarvoWidgetEvents::deviceStatus()
{
    QVERIFY(readyPanel());
    QFETCH(int, startState);
    QFETCH(QByteArray, body);
    // Forces the state the event is to meet; the panel has really started, so the canned server
    // can still answer if it starts again.
    panel->setPanelState(startState);
    panel->handleEventSignal(signalOf(body));
    // Rows that start over send new requests, and the end state is reached only with their
    // replies.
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
    // The byte 0x1D separates the records of a list.
    panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:eth.1\x1Disdn.1;"));
    QCOMPARE(panel->availableNetworks, QStringList({"eth.1", "isdn.1", "aoip"}));
    // The literal is split after the separator because a hex escape takes every hex digit that
    // follows: with the a of aoip joined on, it would be read as part of the number. The panel
    // adds its own aoip after the server's list without looking for one already there, so the name
    // appears twice here.
    panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:eth.1\x1D" "aoip;"));
    QCOMPARE(panel->availableNetworks, QStringList({"eth.1", "aoip", "aoip"}));
    // The chosen network survives the rebuilt list, since eth.1 is in both.
    QCOMPARE(panel->codecWidget1->networkCombo->currentData().toString(), QStringLiteral("eth.1"));
    panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:;"));
    // An empty list clears the server's networks, and only the panel's own entry is left.
    QCOMPARE(panel->availableNetworks, QStringList({"aoip"}));
    panel->handleEventSignal(signalOf("EVENT;eventType:secondaryNetwork;network:mobile.2;type:mobile;"));
    QCOMPARE(panel->secondaryNetwork, QStringLiteral("mobile.2"));
    panel->handleEventSignal(signalOf("EVENT;eventType:secondaryNetwork;network:;"));
    // An empty network name is ignored and does not clear the known secondary network.
    QCOMPARE(panel->secondaryNetwork, QStringLiteral("mobile.2"));
    QCOMPARE(server->frames.size(), before);
}

void TestTarvoWidgetEvents::hugeLists_data()
{
    // Selects the route of the list: "event" for the event handler, otherwise the request text
    // whose reply carries it.
    QTest::addColumn<QByteArray>("via");
    QTest::newRow("networks event") << QByteArray("event");
    QTest::newRow("networks reply") << QByteArray("LIST:defaultNetwork;");
    QTest::newRow("presets reply") << QByteArray("LIST:codingPresets;");
}

// A list of 200,000 records keeps the first few, in order, and a short list
// after it replaces it whole.
void TestTarvoWidgetEvents::hugeLists()
{
    QFETCH(QByteArray, via);
    QVERIFY(readyPanel());
    const bool presets = via == "LIST:codingPresets;";
    QByteArray records;
    for (int i = 0; i < 200000; ++i)
        records += (presets ? "preset " : "eth.") + QByteArray::number(i) + "\x1D";
    // Sends a list over the row's route and tells whether it was taken in. The event is handled
    // within the call; for a reply the server's answer is set first, then the request is sent and
    // waited for, up to 20 seconds because of the long list.
    const auto deliver = [&](const QByteArray &list) {
        if (via == "event") {
            panel->handleEventSignal(signalOf("EVENT;eventType:availableNetworks;availableNetworks:" + list + ";"));
            return true;
        }
        // The canned chain answers each codec mode's list by its mode.
        server->reply(presets ? QByteArray("codecMode:single;") : via, "PARAM;" + QByteArray(presets ? "codingPresets:" : "defaultNetwork:") + list
                               + ";return:OK;");
        if (presets)
            panel->sendListCodingPresets(CodecMode::Single);
        else
            panel->sendListDefaultNetwork();
        return QTest::qWaitFor([this] { return panel->pendingRequestCount() == 0; }, 20000);
    };
    QVERIFY(deliver(records));
    if (presets) {
        QCOMPARE(panel->codec1.codingPresets.size(), WireRecords::maxPresets);
        // Records are numbered from 0, so the last one kept has the number of the limit minus one;
        // a list cut at the front or reordered would fail here.
        QCOMPARE(panel->codec1.codingPresets.last().name, QStringLiteral("preset %1").arg(WireRecords::maxPresets - 1));
    } else {
        // One more than the limit, because the panel's own aoip comes after the records kept.
        QCOMPARE(panel->availableNetworks.size(), WireRecords::maxNetworks + 1);
        QCOMPARE(panel->availableNetworks.at(WireRecords::maxNetworks - 1),
                 QStringLiteral("eth.%1").arg(WireRecords::maxNetworks - 1));
        QVERIFY(panel->codecWidget1->networkCombo->count() <= WireRecords::maxNetworks + 1);
    }
    // Two records must give exactly two, with nothing left from the long list before. The network
    // literal is split after the separator, as the e of eth would otherwise count as a hex digit.
    QVERIFY(deliver(presets ? "preset a\x1Dpreset b" : "eth.1\x1D" "eth.2"));
    if (presets)
        QCOMPARE(panel->codec1.codingPresets.size(), 2);
    else
        QCOMPARE(panel->availableNetworks, QStringList({"eth.1", "eth.2", "aoip"}));
}

void TestTarvoWidgetEvents::defaultNetwork()
{
    QVERIFY(readyPanel());
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultNetwork;network:eth.1;"));
    // The two requests are those of the start, one per codec mode; naming eth.1 again adds none.
    QCOMPARE(server->requests("LIST:codingPresets;").size(), 2);
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultNetwork;network:isdn.1;"));
    QCOMPARE(panel->defaultNetwork, QStringLiteral("isdn.1"));
    QCOMPARE(panel->codecWidget1->networkCombo->currentData().toString(), QStringLiteral("isdn.1"));
    // A changed network makes the panel list the presets again for both modes, so 2 becomes 4. The
    // entries at 2 and 3 are the new ones, single before double.
    QTRY_COMPARE(server->requests("LIST:codingPresets;").size(), 4);
    const QList<FakeFrame> presets = server->requests("LIST:codingPresets;");
    QVERIFY(presets.at(2).body.contains("codecMode:single;"));
    QVERIFY(presets.at(3).body.contains("codecMode:double;"));
    // Lets the replies to these requests arrive before cleanup deletes the panel.
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
}

void TestTarvoWidgetEvents::defaultCodec()
{
    // The panel takes codec 2 and the dstream mode only as far as the codec mode allows. The same
    // dstreamMode:enabled gives 1 in single mode and 0 in double mode.
    QVERIFY(readyPanel());
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultCodec;codecMode:single;dstreamMode:enabled;"
                                   "codec.1:PCMA;codec.2:G722;"));
    QCOMPARE(panel->codecMode, int(CodecMode::Single));
    QCOMPARE(panel->dstreamMode, 1);
    QCOMPARE(panel->codec1.coding.toText(), QStringLiteral("PCMA"));
    // The event names G722 for codec 2, but in single mode there is no second codec and its coding
    // is invalid.
    QCOMPARE(panel->codec2.coding.algorithm, int(CodingAlgorithm::Invalid));
    QCOMPARE(panel->codecWidget1->presetCombo->findText(QStringLiteral("Music")) >= 0, true);

    panel->handleEventSignal(signalOf("EVENT;eventType:defaultCodec;codecMode:double;dstreamMode:enabled;"
                                   "codec.1:G722;codec.2:PCMA;"));
    QCOMPARE(panel->codecMode, int(CodecMode::Double));
    QCOMPARE(panel->dstreamMode, 0);
    QCOMPARE(panel->codec2.coding.toText(), QStringLiteral("PCMA"));

    // An unknown codec mode drops the whole event: the PCMA sent with it must not reach codec 1,
    // which keeps G722.
    panel->handleEventSignal(signalOf("EVENT;eventType:defaultCodec;codecMode:triple;codec.1:PCMA;"));
    QCOMPARE(panel->codecMode, int(CodecMode::Double));
    QCOMPARE(panel->codec1.coding.toText(), QStringLiteral("G722"));
}

void TestTarvoWidgetEvents::textField_data()
{
    // In this column 2 marks unpushed edits for codec 2, and 0 means none.
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("expected");

    const QString mine = QStringLiteral("mine");
    // The server repeats a push to its sender. When the text equals the one pushed, the field
    // keeps what it shows, so typing that went on in the meantime is not lost.
    QTest::newRow("echo of the push") << 0 << true << mine << "mine edited" << QByteArray("mine") << "mine edited";
    QTest::newRow("other text during the push") << 0 << true << mine << mine << QByteArray("other") << "other";
    QTest::newRow("server text over a pushed edit") << 0 << false << QString() << "edit" << QByteArray("other")
                                                    << "other";
    // On the wire a line break is the byte 0x1F and the text is UTF-8.
    QTest::newRow("two lines, UTF-8") << 0 << false << QString() << "" << QByteArray("Caf\xC3\xA9\x1Fzwei")
                                      << QString::fromUtf8("Caf\xC3\xA9\nzwei");
    // An edit not yet pushed wins over any text of the server.
    QTest::newRow("edit not yet pushed") << 2 << false << QString() << "typed" << QByteArray("other") << "typed";
    QTest::newRow("edit after the push") << 2 << true << mine << "mine typed" << QByteArray("other")
                                         << "mine typed";
}

void TestTarvoWidgetEvents::textField()
{
    QVERIFY(readyPanel());
    QFETCH(bool, pending);
    QFETCH(QString, pushed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, wire);
    QFETCH(int, changes);
    panel->codecWidget2->textField->setPlainText(shown);
    // Set after the field's text, so that whatever filling the field recorded as a change is
    // replaced by the row's value.
    panel->textFieldChanges = changes;
    panel->textPushPending = pending ? 2 : 0;
    // The list counts from 0, so index 1 belongs to codec 2.
    panel->pushedText[1] = pushed;
    panel->handleEventSignal(signalOf("EVENT;eventType:textField;codec:codec.2;textField:" + wire + ";"));
    QFETCH(QString, expected);
    QCOMPARE(panel->codecWidget2->textField->toPlainText(), expected);
    // Whatever the row, an event for the codec ends the wait for the push and forgets the pushed
    // text, while the mark for unpushed edits stays as it was.
    QCOMPARE(panel->textPushPending, 0);
    QVERIFY(panel->pushedText[1].isEmpty());
    QCOMPARE(panel->textFieldChanges, changes);
    QVERIFY(panel->codecWidget1->textField->toPlainText().isEmpty());

    // There is no codec 3, so the event must not fall through to one of the two fields.
    panel->handleEventSignal(signalOf("EVENT;eventType:textField;codec:codec.3;textField:x;"));
    QCOMPARE(panel->codecWidget2->textField->toPlainText(), expected);
}

void TestTarvoWidgetEvents::sipRegistration_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<int>("applied");

    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("2") << QByteArray("2") << 2;
    // An empty or unknown account number is applied to account 1.
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("3") << QByteArray("3") << 1;
}

void TestTarvoWidgetEvents::sipRegistration()
{
    QVERIFY(readyPanel());
    QFETCH(QByteArray, account);
    QFETCH(int, applied);
    // Starts from registered, so that the failure after it is a visible change and not just the
    // default value.
    panel->handleEventSignal(signalOf("EVENT;eventType:sipRegistration;sipAccount:" + account
                                   + ";sipRegistration:registered;sipRegistrationError:;"));
    panel->handleEventSignal(signalOf("EVENT;eventType:sipRegistration;sipAccount:" + account
                                   + ";sipRegistration:failed;sipRegistrationError:408 Timeout;"));
    // A reference into the panel, so it also shows what the last event below changes.
    const SipRegistration &registration = applied == 2 ? panel->sipRegistration2 : panel->sipRegistration1;
    QVERIFY(!registration.registered);
    QCOMPARE(registration.error, QStringLiteral("408 Timeout"));
    // Without an error field the event still sets the account back to registered.
    panel->handleEventSignal(signalOf("EVENT;eventType:sipRegistration;sipAccount:" + account
                                   + ";sipRegistration:registered;"));
    QVERIFY(registration.registered);
}

void TestTarvoWidgetEvents::longTextField_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("cut");

    QByteArray lines;
    // Adds 80 bytes at a time until 1 MiB is reached, which takes 13,108 lines or 1,048,640 bytes.
    while (lines.size() < (1 << 20))
        lines += QByteArray(79, 'y') + '\x1f';
    QByteArray short4k;
    for (int i = 0; i < 50; ++i)
        short4k += QByteArray(79, 's') + '\x1f';
    QTest::newRow("1 MiB in one line") << QByteArray(1 << 20, 'x') << true;
    QTest::newRow("1 MiB in 80-character lines") << lines << true;
    // Only 608 characters in all, but one line of 600. Together with the 4,000 characters in short
    // lines and the 500 in one line, which stay whole, it shows that the length of a single line
    // decides as well as the total.
    QTest::newRow("a long line after short ones") << "one\x1ftwo\x1f" + QByteArray(600, 'z') << true;
    QTest::newRow("4,000 characters in short lines") << short4k << false;
    QTest::newRow("500 characters in one line") << QByteArray(500, 'w') << false;
}

// A text of the server too long to lay out is shown cut with a mark and
// read-only; the whole is kept, so a push or a save never takes the cut
// part for it.
void TestTarvoWidgetEvents::longTextField()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, cut);
    QVERIFY(readyPanel());
    // The panel has to be really visible, since a hidden field is neither laid out nor painted and
    // the timing would measure nothing.
    panel->resize(600, 300);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    CodecWidget *codec = panel->codecWidget2;
    // Latin-1 is enough here because the rows hold only ASCII; the line separator is turned into
    // the newline the field uses.
    QString whole = QString::fromLatin1(wire);
    whole.replace(QChar(0x1f), QLatin1Char('\n'));

    QElapsedTimer timer;
    timer.start();
    panel->handleEventSignal(signalOf("EVENT;eventType:textField;codec:codec.2;textField:" + wire + ";"));
    // Forces layout and painting inside the measured time; otherwise they could be put off until
    // after the timer is read.
    codec->textField->repaint();
    QCoreApplication::processEvents();
    // Laying the megabyte out took over a minute; the bound only catches
    // that, on a loaded machine with sanitizers.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));

    QCOMPARE(codec->isTextFieldCut(), cut);
    QCOMPARE(codec->textField->isReadOnly(), cut);
    QCOMPARE(codec->textFieldText(), whole);
    // Filling the field from the server is not an edit, even though the text shown differs from
    // the text received.
    QCOMPARE(panel->textFieldChanges, 0);
    const QString shown = codec->textField->toPlainText();
    if (cut) {
        // Leaves room for about 4,000 characters of text plus the mark.
        QVERIFY2(shown.size() < 4200, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.startsWith(QStringLiteral("[Text cut: ")));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The field holds the mark on its first line, then the start of the text, then an
        // ellipsis. Skipping past the first newline and chopping the last character leaves the
        // part that must match the start of the whole text.
        QVERIFY(whole.startsWith(shown.mid(shown.indexOf(QLatin1Char('\n')) + 1).chopped(1)));
        // For a person to look at: the field's start and the cut mark.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        // The row name becomes part of the file name, as in cuttextfield-1-MiB-in-one-line.png.
        // The build must define the directory as a string literal, and it has to exist, because
        // saving does not create it.
        QVERIFY(panel->grab().save(QStringLiteral(TARVO_SCREENSHOT_DIR "/cuttextfield-%1.png").arg(name)));
    } else {
        QCOMPARE(shown, whole);
    }
    // The same text again changes nothing; the push sends the whole text.
    panel->handleEventSignal(signalOf("EVENT;eventType:textField;codec:codec.2;textField:" + wire + ";"));
    QCOMPARE(codec->textFieldText(), whole);
    QVERIFY(panel->sendSetTextField(2));
    // A count of 1 also shows that neither event made the panel push by itself. The body must
    // equal the received bytes, with newlines turned back into separators and a trailing one kept.
    QTRY_COMPARE(server->requests("codec:codec.2;target:device.7;textField:").size(), 1);
    QCOMPARE(server->requests("codec:codec.2;target:device.7;textField:").first().body,
             "PARAM;codec:codec.2;target:device.7;textField:" + wire + ";");

    // Delete All empties the field and makes it editable again.
    codec->clearTextField();
    QVERIFY(!codec->isTextFieldCut());
    QVERIFY(!codec->textField->isReadOnly());
    QVERIFY(codec->textFieldText().isEmpty());
}

void TestTarvoWidgetEvents::audioLevels_data()
{
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<int>("bar");

    // The bar is 50 minus the level, held between 0 and 50: level 20 gives 30, level 51 would give
    // -1 and becomes 0, and level -7 would give 57 and becomes 50.
    QTest::newRow("full scale") << QByteArray("0") << 50;
    QTest::newRow("silence") << QByteArray("50") << 0;
    QTest::newRow("beyond silence") << QByteArray("51") << 0;
    QTest::newRow("middle") << QByteArray("20") << 30;
    QTest::newRow("beyond full scale") << QByteArray("-7") << 50;
    // These two rows lie on either side of the int limit: 50 minus -2147483597 is 2147483647, the
    // largest int, while one level lower the plain subtraction would no longer fit.
    QTest::newRow("int min + 51") << QByteArray("-2147483597") << 50;
    QTest::newRow("int min + 50") << QByteArray("-2147483598") << 50;
    QTest::newRow("int min") << QByteArray("-2147483648") << 50;
    // This level does not fit an int at all; it must still show as full scale and not be dropped
    // as unreadable.
    QTest::newRow("below int min") << QByteArray("-99999999999") << 50;
    QTest::newRow("int max") << QByteArray("2147483647") << 0;
}

// Every level of the peer gives the bar it means, without overflowing on
// the way (the sanitizer build aborts on that).
void TestTarvoWidgetEvents::audioLevels()
{
    QFETCH(QByteArray, level);
    QFETCH(int, bar);
    QVERIFY(readyPanel());
    // Start from the opposite bar, so that a dropped level shows.
    const QByteArray opposite = bar == 0 ? "0" : "50";
    panel->handleEventSignal(signalOf("EVENT;eventType:audioLevels;txL:" + opposite + ";txR:" + opposite
                                      + ";rxL:" + opposite + ";rxR:" + opposite + ";"));
    QCOMPARE(panel->codecWidget1->txMeter->level(0), bar == 0 ? 50 : 0);
    panel->handleEventSignal(signalOf("EVENT;eventType:audioLevels;txL:" + level + ";txR:" + level
                                      + ";rxL:" + level + ";rxR:" + level + ";"));
    for (AudioLevelWidget *meter : {panel->codecWidget1->txMeter, panel->codecWidget1->rxMeter}) {
        QCOMPARE(meter->level(0), bar);
        QCOMPARE(meter->level(1), bar);
    }
    // The event names no codec, and both codec panels show the same levels.
    QCOMPARE(panel->codecWidget2->txMeter->level(0), bar);
    QCOMPARE(panel->codecWidget2->rxMeter->level(0), bar);
}

// A newer data connection on a network shows that the older one ended.
void TestTarvoWidgetEvents::staleDataConnections()
{
    QVERIFY(readyPanel());
    panel->handleEventSignal(signalOf(commStatus(70, "connected", "commLink:data;")));
    // Same network, new id: the older connection 70 goes although no disconnect for it came.
    panel->handleEventSignal(signalOf(commStatus(71, "connected", "commLink:data;")));
    QVERIFY(!panel->findConnection(70));
    QVERIFY(panel->findConnection(71));
    QByteArray other = commStatus(72, "connected", "commLink:data;");
    other.replace("network:eth.1", "network:isdn.1");
    // Another network has its own data connection, so 71 and 72 stand side by side.
    panel->handleEventSignal(signalOf(other));
    QVERIFY(panel->findConnection(71));
    QVERIFY(panel->findConnection(72));
    // A call is no data connection: it stays.
    panel->handleEventSignal(signalOf(commStatus(80, "connecting", "commLink:audio;codec:codec.1;commSource:incoming;")));
    panel->handleEventSignal(signalOf(commStatus(73, "connected", "commLink:data;")));
    QVERIFY(panel->findConnection(80));
    QVERIFY(!panel->findConnection(71));
    // The three left are 72 on isdn.1, call 80 and the new 73.
    QCOMPARE(panel->connections.size(), 3);
    // After the new one closes, no data connection is left on the network.
    panel->handleEventSignal(signalOf(commStatus(73, "disconnected", "commLink:data;")));
    QVERIFY(!panel->findConnectionByNetwork(CommLink::Data, QStringLiteral("eth.1")));
}

// Data connections whose close never comes, on one network and on ever new
// ones: the panel keeps a codec's few, and its redraw stays cheap.
void TestTarvoWidgetEvents::manyDataConnections()
{
    QVERIFY(readyPanel());
    constexpr int count = 15000;
    // One log line per connection: kept out of the test's output.
    const QtMessageHandler testHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                                   const QString &) {});
    for (int id = 1; id <= count; ++id) {
        QByteArray event = commStatus(id, "connected", "commLink:data;");
        // Odd ids each get a network of their own, such as wifi.7, so replacing by network never
        // removes them and only a limit on the number can. Even ids stay on eth.1, where each
        // replaces the one before.
        if (id % 2)
            event.replace("network:eth.1", "network:wifi." + QByteArray::number(id));
        panel->handleEventSignal(signalOf(event));
    }
    qInstallMessageHandler(testHandler);
    QVERIFY2(panel->connections.size() <= 16, qPrintable(QString::number(panel->connections.size())));
    // The newest of each kind must survive: 15000 is even and on eth.1, 14999 is on its own wifi
    // network.
    QVERIFY(panel->findConnection(count));
    QVERIFY(panel->findConnection(count - 1));

    // A call still registers, rings and hangs up.
    panel->handleEventSignal(signalOf(commStatus(count + 1, "connecting",
                                                 "commLink:audio;codec:codec.1;commSource:incoming;callStatus:ringing;")));
    QCOMPARE(panel->codecWidget1->displayState, int(CodecDisplayState::DisplayCallSetup));
    // The call has to find room within the same limit, even after thousands of data connections.
    QVERIFY(panel->connections.size() <= 16);
    QVERIFY(panel->findConnection(count + 1));
    QElapsedTimer timer;
    timer.start();
    // Each redraw works through the connections kept, so 100 of them would be slow if the 7,500
    // wifi ones had piled up.
    for (int i = 0; i < 100; ++i)
        panel->refresh();
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    panel->handleEventSignal(signalOf(commStatus(count + 1, "disconnected", "commLink:audio;codec:codec.1;commSource:incoming;")));
    QVERIFY(!panel->findConnection(count + 1));
}

// Makes a main with a QApplication, which the widgets need. The moc include after it is required
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestTarvoWidgetEvents)
#include "tst_tarvowidgetevents.moc"
