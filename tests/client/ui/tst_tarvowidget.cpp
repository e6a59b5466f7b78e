/*
 * Drives a device panel through its request queue, its state changes and its handling of server
 * signals, and checks both the panel's fields and what its widgets show. Requests go from the
 * panel through the client to a fake server, whose scripted answers come back into a recording
 * subclass of the panel, so a test can tell which reply met which request. Tests that need the
 * server script its answers first, then connect, then post. The others leave the client
 * unconnected and call the panel's methods directly. Server and client are made anew for each test
 * row.
 */
#include "audiolevelwidget.h"
#include "cannedchain.h"
#include "codecwidget.h"
#include "commandkeywords.h"
#include "fakeserver.h"
#include "panelmodel.h"
#include "rpcasynccallwatcher.h"
#include "tarvoclient.h"
#include "tarvowidget.h"
#include "wiretext.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Records the replies the queue hands to the handlers.
class RecordingPanel : public TarvoWidget
{
public:
    using TarvoWidget::TarvoWidget;

    // One call of handleReply with its three arguments copied, so that a test can look at them
    // after the panel has dropped the request.
    struct Handled
    {
        int kind;
        PanelRequest request;
        RpcMessage reply;
    };
    // In the order in which the replies were handled, which need not be the order of posting.
    QList<Handled> handled;

protected:
    // The base class version is not called, so the made-up replies of these tests are recorded
    // without being interpreted as device data.
    void handleReply(int kind, const PanelRequest &request, const RpcMessage &reply) override
    {
        handled.append({kind, request, reply});
    }
};

// The one item a request of the tests asks for.
QString itemOf(const PanelRequest &request)
{
    // get_if gives null when the request holds another alternative. That case, and a request with
    // no item or several, yields an empty string, which matches neither "alpha" nor "beta".
    const auto *get = std::get_if<DeviceGetRequest>(&request);
    return get && get->items.size() == 1 ? QString::fromStdString(get->items.front()) : QString();
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// The item name appears on the wire as "GET:alpha", the text by which the fake server is told
// which request to answer, delay or ignore.
const DeviceGetRequest alpha{DeviceRequest::NoCodec, 0, {"alpha"}};
const DeviceGetRequest beta{DeviceRequest::NoCodec, 0, {"beta"}};

} // namespace

// The device panel: its request queue against a fake server, its reset and
// state, the preset lists it offers and the audio levels it shows.
class TestTarvoWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void repliesReachTheirRequests_data();
    void repliesReachTheirRequests();
    void lateReplyAfterReset();
    void failedCall();
    void notStarted();
    void initialize();
    void resetDevice();
    void panelState();
    void takeTextFieldChanges();
    void codingPresetsFor_data();
    void codingPresetsFor();
    void setCodingPresets_data();
    void setCodingPresets();
    void setCodecCoding();
    void audioLevels_data();
    void audioLevels();
    void infoSignal();

private:
    bool connectClient();

    FakeServer *server = nullptr;
    TarvoClient *client = nullptr;
};

// Qt Test calls this before every test function and again before every data row, so scripted
// answers and counted frames do not carry over from one row to the next.
void TestTarvoWidget::init()
{
    server = new FakeServer;
    client = new TarvoClient;
}

// Runs after a failed row too. The panels are local to the test functions and are gone by now, so
// none is left holding the client pointer. The client goes before the server it may still be
// connected to.
void TestTarvoWidget::cleanup()
{
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
}

bool TestTarvoWidget::connectClient()
{
    return CannedChain::connect(*client, *server);
}

void TestTarvoWidget::repliesReachTheirRequests_data()
{
    QTest::addColumn<int>("alphaDelay");
    QTest::addColumn<int>("betaDelay");

    QTest::newRow("in order") << 0 << 200;
    // Beta is answered at once and alpha 400 ms later, so the replies arrive in the reverse of the
    // order of posting.
    QTest::newRow("the second overtakes the first") << 400 << 0;
}

void TestTarvoWidget::repliesReachTheirRequests()
{
    QFETCH(int, alphaDelay);
    QFETCH(int, betaDelay);

    FakeServer::Answer alphaAnswer;
    alphaAnswer.body = "PARAM;return:OK;which:alpha;";
    alphaAnswer.delayMs = alphaDelay;
    // Answers are scripted before the connection is made, so they are in place when the first
    // request arrives.
    server->answer("GET:alpha", alphaAnswer);
    FakeServer::Answer betaAnswer;
    betaAnswer.body = "PARAM;return:OK;which:beta;";
    betaAnswer.delayMs = betaDelay;
    server->answer("GET:beta", betaAnswer);
    QVERIFY(connectClient());

    RecordingPanel panel(client, 7, DeviceWidgetOptions());
    // The two requests carry different kinds, so a reply handed to the wrong entry of the queue
    // would show in the kind as well as in the item.
    QVERIFY(panel.postRequest(alpha, WidgetRequestKind::ListCodec));
    QVERIFY(panel.postRequest(beta, WidgetRequestKind::GetCodec));
    // Nothing has run the event loop since the two posts, so no reply can have been handled yet.
    QCOMPARE(panel.pendingRequestCount(), 2);
    QTRY_COMPARE(panel.handled.size(), 2);

    // Each handler got the reply to its own request, in the order the
    // replies came.
    const bool overtaken = alphaDelay > betaDelay;
    // Here first means posted first, not handled first. With delays 400 and 0 the alpha reply is
    // handled last, so it is at index 1 and beta at index 0.
    const RecordingPanel::Handled &first = panel.handled.at(overtaken ? 1 : 0);
    const RecordingPanel::Handled &second = panel.handled.at(overtaken ? 0 : 1);
    QCOMPARE(first.kind, int(WidgetRequestKind::ListCodec));
    QCOMPARE(itemOf(first.request), QStringLiteral("alpha"));
    QCOMPARE(first.reply.type, RpcMessage::ResponseMessage);
    QCOMPARE(fieldText(first.reply.body, "which"), QStringLiteral("alpha"));
    QCOMPARE(second.kind, int(WidgetRequestKind::GetCodec));
    QCOMPARE(itemOf(second.request), QStringLiteral("beta"));
    QCOMPARE(fieldText(second.reply.body, "which"), QStringLiteral("beta"));
    QCOMPARE(panel.pendingRequestCount(), 0);
    // Polled, because a watcher may outlive the call of its handler by a turn of the event loop.
    QTRY_VERIFY(panel.findChildren<RpcAsyncCallWatcher *>().isEmpty());
}

void TestTarvoWidget::lateReplyAfterReset()
{
    // The delays set the order the test depends on: alpha's reply comes after the reset, which
    // follows the post directly, and well before beta's at 1000 ms. That leaves a span in which
    // the old reply has arrived and the new request is still pending.
    FakeServer::Answer slow;
    slow.body = "PARAM;return:OK;which:alpha;";
    slow.delayMs = 200;
    server->answer("GET:alpha", slow);
    FakeServer::Answer slower;
    slower.body = "PARAM;return:OK;which:beta;";
    slower.delayMs = 1000;
    server->answer("GET:beta", slower);
    QVERIFY(connectClient());

    RecordingPanel panel(client, 7, DeviceWidgetOptions());
    QVERIFY(panel.postRequest(alpha, WidgetRequestKind::GetDeviceInfo));
    // The reset empties the queue but does not call the request back: the server still gets it and
    // answers.
    panel.resetDevice(false);
    QCOMPARE(panel.pendingRequestCount(), 0);
    // A request of the new device state, still pending when the old reply comes.
    QVERIFY(panel.postRequest(beta, WidgetRequestKind::GetDeviceInfo));
    // Stored without a redraw: only a refresh would show it.
    panel.panelState = PanelState::PanelFailed;
    // Both requests have reached the server, the dropped one included, so two replies are on their
    // way.
    QVERIFY(server->waitForFrames(2));
    // The late reply ran nothing, redrew nothing, and its watcher is gone.
    QTRY_COMPARE(panel.findChildren<RpcAsyncCallWatcher *>().size(), 1);
    // Beta's reply is still due, so an entry here could only be the stale alpha reply.
    QVERIFY(panel.handled.isEmpty());
    // The reset drew this state. The failed state stored afterwards would appear here if the late
    // reply had caused a redraw.
    QCOMPARE(panel.codecWidget1->displayState, int(CodecDisplayState::DisplayNotConnected));
    // The late reply must not be counted against the new request, although both were posted with
    // the same kind.
    QCOMPARE(panel.pendingRequestCount(), 1);
    // The new request gets its own reply, and the panel redraws.
    QTRY_COMPARE(panel.handled.size(), 1);
    QCOMPARE(itemOf(panel.handled.first().request), QStringLiteral("beta"));
    QCOMPARE(fieldText(panel.handled.first().reply.body, "which"), QStringLiteral("beta"));
    // Handling a current reply ends in a redraw, which now picks up the state stored earlier.
    QCOMPARE(panel.codecWidget1->displayState, int(CodecDisplayState::DisplayInitFailed));
    QTRY_VERIFY(panel.findChildren<RpcAsyncCallWatcher *>().isEmpty());
}

void TestTarvoWidget::failedCall()
{
    // An error frame is still a reply: it goes through the same handler, with the server's code -5
    // in errorCode.
    server->answer("GET:alpha", FakeServer::ErrorFrame, QByteArray(), -5);
    QVERIFY(connectClient());
    RecordingPanel panel(client, 7, DeviceWidgetOptions());
    QVERIFY(panel.postRequest(alpha, WidgetRequestKind::SetCodec));
    QTRY_COMPARE(panel.handled.size(), 1);
    QCOMPARE(panel.handled.first().kind, int(WidgetRequestKind::SetCodec));
    QCOMPARE(panel.handled.first().reply.type, RpcMessage::ErrorMessage);
    QCOMPARE(panel.handled.first().reply.errorCode, -5);

    // The link goes down with a call pending: the call fails and still
    // reaches its own handler.
    server->ignore("GET:beta");
    QVERIFY(panel.postRequest(beta, WidgetRequestKind::DoSetupCall));
    // Waits until beta has gone out, so that the disconnection meets a call already under way and
    // not one still to be sent.
    QVERIFY(server->waitForFrames(2));
    client->disconnect();
    QTRY_COMPARE(panel.handled.size(), 2);
    QCOMPARE(panel.handled.last().kind, int(WidgetRequestKind::DoSetupCall));
    // The server sent nothing for beta, so the -6 comes from the client's side, unlike the -5
    // above.
    QCOMPARE(panel.handled.last().reply.errorCode, -6);
}

void TestTarvoWidget::notStarted()
{
    RecordingPanel panel(client, 7, DeviceWidgetOptions());
    // Not connected.
    QVERIFY(!panel.postRequest(alpha, WidgetRequestKind::GetCodec));
    // A refused post returns false and must leave no trace: no queue entry, no watcher and no call
    // of the handler later.
    QCOMPARE(panel.pendingRequestCount(), 0);
    QVERIFY(panel.findChildren<RpcAsyncCallWatcher *>().isEmpty());
    QVERIFY(panel.handled.isEmpty());
}

void TestTarvoWidget::initialize()
{
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    // Without a connection the first request cannot be posted, so the panel goes straight to the
    // failed state and shows it.
    QVERIFY(!panel.initialize());
    QCOMPARE(panel.panelState, int(PanelState::PanelFailed));
    QCOMPARE(panel.codecWidget1->statusLine->text(), QStringLiteral("Codec initialization failed"));

    // Matches what this panel asks of its device. With no answer the panel stays in the
    // initializing state long enough to be checked.
    server->ignore("target:device.7");
    QVERIFY(connectClient());
    QVERIFY(panel.initialize());
    QCOMPARE(panel.panelState, int(PanelState::PanelInitializing));
    QCOMPARE(panel.codecWidget2->statusLine->text(), QStringLiteral("Codec initialization in progress..."));
    QCOMPARE(panel.pendingRequestCount(), 1);
    QVERIFY(server->waitForFrames(1));
    // The 7 given to the constructor becomes device.7, and the seven items travel in a single
    // frame, which is why one request is pending.
    QCOMPARE(server->frames.first().body,
             QByteArray("PARAM;target:device.7;GET:connectionState;GET:deviceState;GET:deviceModel;"
                        "GET:deviceVersion;GET:deviceOptions;GET:deviceAddress;GET:devicePort;"));
}

void TestTarvoWidget::resetDevice()
{
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    QCOMPARE(panel.titleLabel->text(), QStringLiteral("Device not available"));
    QCOMPARE(panel.restartButton->text(), QStringLiteral("Restart"));
    QCOMPARE(panel.modelName, QStringLiteral("Unknown"));
    QCOMPARE(panel.codecWidget1->nameLabel->text(), QStringLiteral("NO NAME"));

    // Gives the fields values other than those after a reset, so that each check below proves the
    // reset wrote the field.
    panel.setPanelState(PanelState::PanelReady);
    panel.deviceState = 0;
    panel.deviceOptions = 0x1f;
    panel.modelName = QStringLiteral("dransel4g");
    panel.deviceAddress = QStringLiteral("10.0.0.7");
    panel.titleLabel->setText(QStringLiteral("dransel4g"));
    panel.textFieldChanges = 2;
    panel.codecWidget1->callInfo.addNumber(QStringLiteral("123"));
    panel.codecWidget1->nameLabel->setText(QStringLiteral("Studio"));
    QVERIFY(panel.restartButton->isEnabled());

    panel.resetDevice(false);
    QCOMPARE(panel.panelState, int(PanelState::PanelNotConnected));
    QCOMPARE(panel.titleLabel->text(), QStringLiteral("Device not available"));
    QVERIFY(!panel.restartButton->isEnabled());
    QCOMPARE(panel.modelName, QStringLiteral("Unknown"));
    QVERIFY(panel.deviceAddress.isEmpty());
    QCOMPARE(panel.deviceOptions, 0u);
    // An unknown device state is -3, not 0, since 0 is a value the panel can hold while it is
    // ready.
    QCOMPARE(panel.deviceState, -3);
    // The count of text field changes survives the reset. It is cleared by takeTextFieldChanges().
    QCOMPARE(panel.textFieldChanges, 2);
    QCOMPARE(panel.codecWidget1->displayState, int(CodecDisplayState::DisplayNotConnected));
    QCOMPARE(panel.codecWidget1->statusLine->text(), QStringLiteral("Not connected to codec"));
    // Not full: the codec panel keeps its name and the call to dial.
    QCOMPARE(panel.codecWidget1->nameLabel->text(), QStringLiteral("Studio"));
    QCOMPARE(panel.codecWidget1->callInfo.numbers, QStringList{QStringLiteral("123")});

    // A full reset also clears what the user sees as the codec's identity and the numbers to dial.
    panel.resetDevice(true);
    QCOMPARE(panel.codecWidget1->nameLabel->text(), QStringLiteral("NO NAME"));
    QVERIFY(panel.codecWidget1->callInfo.numbers.isEmpty());
}

void TestTarvoWidget::panelState()
{
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    // The same state again does not redraw.
    panel.codecWidget1->statusLine->setText(QStringLiteral("marker"));
    // A new panel is in this state already. A redraw would write "Not connected to codec" over the
    // marker.
    panel.setPanelState(PanelState::PanelNotConnected);
    QCOMPARE(panel.codecWidget1->statusLine->text(), QStringLiteral("marker"));
    panel.setPanelState(PanelState::PanelFailed);
    QCOMPARE(panel.codecWidget1->statusLine->text(), QStringLiteral("Codec initialization failed"));
    QVERIFY(!panel.restartButton->isEnabled());
    panel.setPanelState(PanelState::PanelReady);
    QVERIFY(panel.restartButton->isEnabled());
}

void TestTarvoWidget::takeTextFieldChanges()
{
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    panel.textFieldChanges = 2;
    // Reading the count also sets it to zero, so a second call reports nothing and the same
    // changes are not taken twice.
    QCOMPARE(panel.takeTextFieldChanges(), 2);
    QCOMPARE(panel.takeTextFieldChanges(), 0);
}

// Codec 1 is offered the single list on an ISDN network or in mode 0, and the double list
// otherwise. Codec 2 gets the double list whatever the network and mode. Other codec numbers get
// an empty list.
void TestTarvoWidget::codingPresetsFor_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("expected"); // 1 single list, 2 double list, 0 empty

    QTest::newRow("isdn double, codec 1") << "isdn.1" << 1 << 1 << 1;
    QTest::newRow("eth double, codec 1") << "eth.0" << 1 << 1 << 2;
    QTest::newRow("eth single, codec 1") << "eth.0" << 0 << 1 << 1;
    // Mode -1, not yet known, counts like double and not like single.
    QTest::newRow("eth mode unknown, codec 1") << "eth.0" << -1 << 1 << 2;
    QTest::newRow("no network single, codec 1") << "" << 0 << 1 << 1;
    QTest::newRow("isdn single, codec 2") << "isdn.1" << 0 << 2 << 2;
    QTest::newRow("eth double, codec 2") << "eth.0" << 1 << 2 << 2;
    QTest::newRow("codec 3") << "eth.0" << 1 << 3 << 0;
    QTest::newRow("codec 0") << "isdn.1" << 0 << 0 << 0;
}

void TestTarvoWidget::codingPresetsFor()
{
    QFETCH(QString, network);
    QFETCH(int, mode);
    QFETCH(int, codec);
    QFETCH(int, expected);

    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    panel.codec1.codingPresets = {PanelModel::preset(QStringLiteral("single"), 3)};
    panel.codec2.codingPresets = {PanelModel::preset(QStringLiteral("double"), 19), PanelModel::preset(QStringLiteral("d2"), 3)};
    panel.defaultNetwork = network;
    panel.codecMode = mode;
    // Must stay a reference: the checks below compare addresses to tell which list was returned,
    // and a copy would have an address of its own.
    const QList<CodingPreset> &offered = panel.codingPresetsFor(codec);
    // Indexed by the expected column. Slot 0 is a filler, since rows expecting 0 take the other
    // branch.
    const QList<CodingPreset> *lists[] = {nullptr, &panel.codec1.codingPresets, &panel.codec2.codingPresets};
    if (expected == 0) {
        QVERIFY(offered.isEmpty());
        // One shared empty list.
        QCOMPARE(&offered, &panel.codingPresetsFor(-1));
    } else {
        QCOMPARE(&offered, lists[expected]);
    }
}

// A list is stored under its number, and the combo box of a codec is filled only if that codec is
// currently offered this list. So list 2 reaches codec 2 in every mode, and codec 1 only off ISDN
// in double mode.
void TestTarvoWidget::setCodingPresets_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("list");
    QTest::addColumn<bool>("codec1Filled");
    QTest::addColumn<bool>("codec2Filled");

    QTest::newRow("double list, eth double") << "eth.0" << 1 << 2 << true << true;
    QTest::newRow("double list, isdn double") << "isdn.1" << 1 << 2 << false << true;
    QTest::newRow("double list, eth single") << "eth.0" << 0 << 2 << false << true;
    QTest::newRow("single list, isdn double") << "isdn.1" << 1 << 1 << true << false;
    QTest::newRow("single list, eth single") << "eth.0" << 0 << 1 << true << false;
    // The list is kept but shown nowhere: codec 1 uses the double list here, and codec 2 does not
    // use the single one.
    QTest::newRow("single list, eth double") << "eth.0" << 1 << 1 << false << false;
    QTest::newRow("list 3") << "eth.0" << 0 << 3 << false << false;
}

void TestTarvoWidget::setCodingPresets()
{
    QFETCH(QString, network);
    QFETCH(int, mode);
    QFETCH(int, list);
    QFETCH(bool, codec1Filled);
    QFETCH(bool, codec2Filled);

    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    panel.defaultNetwork = network;
    panel.codecMode = mode;
    const QList<CodingPreset> presets = {PanelModel::preset(QStringLiteral("Opus"), 19), PanelModel::preset(QStringLiteral("G722"), 3)};
    panel.setCodingPresets(list, presets);
    const QStringList names = {QStringLiteral("Opus"), QStringLiteral("G722")};
    QCOMPARE(comboTexts(panel.codecWidget1->presetCombo), codec1Filled ? names : QStringList());
    QCOMPARE(comboTexts(panel.codecWidget2->presetCombo), codec2Filled ? names : QStringList());
    // QComboBox selects the first item added to an empty box by itself, so -1 shows that the panel
    // takes the selection back. Filling the list must not look like a chosen preset.
    QCOMPARE(panel.codecWidget1->presetCombo->currentIndex(), -1);
    if (list == 1)
        QCOMPARE(panel.codec1.codingPresets.size(), 2);
    if (list == 2)
        QCOMPARE(panel.codec2.codingPresets.size(), 2);
    if (list == 3)
        QVERIFY(panel.codec1.codingPresets.isEmpty() && panel.codec2.codingPresets.isEmpty());
}

void TestTarvoWidget::setCodecCoding()
{
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    // In single mode codec 1 offers list 1, so the presets set next reach its combo box and can be
    // selected there.
    panel.codecMode = CodecMode::Single;
    panel.setCodingPresets(1, {PanelModel::preset(QStringLiteral("Opus"), 19), PanelModel::preset(QStringLiteral("G722"), 3)});
    CodingParameters g722;
    g722.algorithm = 3;
    // The coding's algorithm, 3, is that of the second preset, so the combo box moves to "G722".
    panel.setCodecCoding(1, g722);
    QCOMPARE(panel.codec1.coding.toText(), g722.toText());
    QCOMPARE(panel.codecWidget1->presetCombo->currentText(), QStringLiteral("G722"));
    QCOMPARE(panel.codecWidget1->algorithmLabel->text(), QStringLiteral("G.722"));
    // A coding no preset has: the algorithm is shown, no preset.
    CodingParameters celp;
    celp.algorithm = 13;
    panel.setCodecCoding(1, celp);
    QCOMPARE(panel.codecWidget1->presetCombo->currentIndex(), -1);
    QCOMPARE(panel.codecWidget1->algorithmLabel->text(), QStringLiteral("Celp"));
    // There is no codec 3, so the call changes neither codec: the first keeps the 13 set above,
    // the second its initial -1.
    panel.setCodecCoding(3, g722);
    QCOMPARE(panel.codec1.coding.algorithm, 13);
    QCOMPARE(panel.codec2.coding.algorithm, -1);
}

// A bar shows 50 minus the reported value, held between 0 and 50: rxL 20 gives 30, 51 gives 0 and
// -3 gives 50. Codec 1 shows all four values. Codec 2 takes the right channels, so txR 49 gives
// its tx bar 1.
void TestTarvoWidget::audioLevels_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QList<int>>("codec1"); // tx left, tx right, rx left, rx right
    QTest::addColumn<QList<int>>("codec2"); // tx, rx

    QTest::newRow("boundaries") << QByteArray("EVENT;eventType:audioLevels;rxL:51;rxR:-3;txL:0;txR:50;")
                                << QList<int>{50, 0, 0, 50} << QList<int>{0, 50};
    QTest::newRow("middle") << QByteArray("EVENT;eventType:audioLevels;rxL:20;rxR:30;txL:10;txR:49;")
                            << QList<int>{40, 1, 30, 20} << QList<int>{1, 20};
    // A missing or empty level keeps its bar as it was (5 before).
    QTest::newRow("missing levels") << QByteArray("EVENT;eventType:audioLevels;rxL:;txL:10;")
                                    << QList<int>{40, 5, 5, 5} << QList<int>{5, 5};
    // Text that is no number counts as 0, hence a full bar of 50, whereas an empty level leaves
    // the bar alone.
    QTest::newRow("not numbers") << QByteArray("EVENT;eventType:audioLevels;rxL:x;rxR:x;txL:x;txR:x;")
                                 << QList<int>{50, 50, 50, 50} << QList<int>{50, 50};
    // The event type lacks the final s, so the levels in it are ignored and the bars stay at 5.
    QTest::newRow("other event") << QByteArray("EVENT;eventType:audioLevel;rxL:0;rxR:0;txL:0;txR:0;")
                                 << QList<int>{5, 5, 5, 5} << QList<int>{5, 5};
}

void TestTarvoWidget::audioLevels()
{
    QFETCH(QByteArray, event);
    QFETCH(QList<int>, codec1);
    QFETCH(QList<int>, codec2);

    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    // Starts from 5, a value no level in the rows would produce, so an untouched bar can be told
    // from an updated one.
    panel.codecWidget1->setAudioLevels(5, 5, 5, 5);
    panel.codecWidget2->setAudioLevels(5, 5);
    RpcMessage message = RpcMessage::createSignal(CommandMessage(std::string_view(event.constData())));
    // Called directly, so no connection is needed and the bars are up to date when it returns.
    panel.handleEventSignal(message);
    const CodecWidget *one = panel.codecWidget1;
    QCOMPARE((QList<int>{one->txMeter->level(0), one->txMeter->level(1), one->rxMeter->level(0),
                         one->rxMeter->level(1)}),
             codec1);
    const CodecWidget *two = panel.codecWidget2;
    QCOMPARE((QList<int>{two->txMeter->level(0), two->rxMeter->level(0)}), codec2);
    // Codec 2 has one channel in each direction, so the second channel of its meter is never set.
    QCOMPARE(two->txMeter->level(1), 0);
}

void TestTarvoWidget::infoSignal()
{
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    // Assigned directly and not through setPanelState(), so nothing is drawn. The displayed state
    // then reveals whether a signal caused a redraw.
    panel.panelState = PanelState::PanelFailed;
    panel.handleInfoSignal(RpcMessage::createSignal(CommandMessage(std::string_view("INFO;source:device.7;"))));
    QCOMPARE(panel.codecWidget1->displayState, int(CodecDisplayState::DisplayNotConnected));
    panel.handleInfoSignal(
        RpcMessage::createSignal(CommandMessage(std::string_view("INFO;infoType:any;source:device.7;"))));
    // An infoType field is what makes the signal count: with it the panel redraws and shows the
    // stored failed state, without it nothing happened.
    QCOMPARE(panel.codecWidget1->displayState, int(CodecDisplayState::DisplayInitFailed));
}

// Supplies a main() with the application object that must exist before any widget is created.
QTEST_MAIN(TestTarvoWidget)
#include "tst_tarvowidget.moc"
