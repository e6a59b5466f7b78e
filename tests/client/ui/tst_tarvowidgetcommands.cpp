/*
 * Drives one device panel against a fake server on the loopback address and checks the bytes it
 * sends, what it shows while a request waits and what is left after the reply. A typical test
 * scripts the server first, then calls connectClient() and makeReadyPanel(), and then issues a
 * command through the panel's send functions or an imitated operator action. Server, client and
 * panel are members rebuilt by init() and torn down by cleanup(), so data rows do not affect one
 * another. Modal boxes block inside the call that opens them, so a ModalAnswer script has to exist
 * before that call.
 */
#include "codecwidget.h"
#include "fakeserver.h"
#include "modalanswer.h"
#include "panelcombobox.h"
#include "panelgridarea.h"
#include "panelmodel.h"
#include "phonebookwidget.h"
#include "programtranslations.h"
#include "qlineeditex.h"
#include "qplaintexteditex.h"
#include "rebootwidget.h"
#include "rpcasynccallwatcher.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvowidget.h"
#include "turnwheel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QScrollBar>
#include <QTranslator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The box must hold the given standard button, since button() gives null for one it lacks. A
// failed QVERIFY returns from this helper alone: the calling script or test carries on and meets
// the recorded failure at its end.
void press(QWidget *modal, QMessageBox::StandardButton button)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box);
    box->button(button)->click();
}

// The coding's own wire text, not the preset's (which leads with its name).
QString wire(const CodingPreset &preset)
{
    return static_cast<const CodingParameters &>(preset).toText();
}

// Builds the expected coding text from a fresh preset, so the tests need no hard-coded codec
// string. The name is needed to make the preset but does not lead the result.
QString coding(const char *name, int algorithm)
{
    return wire(PanelModel::preset(QLatin1String(name), algorithm));
}

} // namespace

// The operator's commands of a device panel: the exact request texts, the
// display while a command waits, and the model or the restored display
// after its reply, including the codec's objections.
class TestTarvoWidgetCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the slot of the same name plus _data and runs it once per row.
    // QFETCH finds a column by its name and type, so both halves of a pair must change together.
    void wireTexts_data();
    void wireTexts();
    void notReadySendsNothing();
    void samePickedNetworkSendsNothing();
    void wheelScrollsPastClosedCombo_data();
    void wheelScrollsPastClosedCombo();
    void networkTypeChangeClearsNumber_data();
    void networkTypeChangeClearsNumber();
    void defaultNetworkReply_data();
    void defaultNetworkReply();
    void codecModeReply_data();
    void codecModeReply();
    void codecReply_data();
    void codecReply();
    void setupCallReply_data();
    void setupCallReply();
    void setupCallAlreadyRegistered();
    void hangupCallReply();
    void callButtonWithoutNumber();
    void hangUpQuestion_data();
    void hangUpQuestion();
    void restart_data();
    void restart();
    void restartWithoutLink();
    void restartClosedWhilePending();
    void codingPresetOnIsdn_data();
    void codingPresetOnIsdn();
    void typedNumber();
    void clearNumberMenu_data();
    void clearNumberMenu();
    void deleteAllMenu_data();
    void deleteAllMenu();
    void dialFromHistory_data();
    void dialFromHistory();
    void historyDialShowsItsParty_data();
    void historyDialShowsItsParty();
    void catalogues_data();
    void catalogues();

private:
    // Gives false when the link is not up within the waiting time, so callers wrap it in QVERIFY
    // and stop there.
    bool connectClient();
    void makeReadyPanel(quint32 widgetOptions = 3, const QString &persistence = QStringLiteral("none"));
    QByteArray lastBody() const;

    // Plain owning pointers: init() creates them and cleanup() deletes them, the client before the
    // server it talks to.
    FakeServer *server = nullptr;
    TarvoClient *client = nullptr;
    std::unique_ptr<TarvoWidget> panel;
    // Set when a test puts the panel in a scrolled grid; goes after it.
    std::unique_ptr<PanelGridArea> area;
    // The presets makeReadyPanel() offers: this list for codec 1 and the next one for codec 2. The
    // first entry of each list is also the coding in force at the start.
    QList<CodingPreset> single;
    QList<CodingPreset> dual;
};

// Qt Test runs this before every data row, so a row starts with no recorded frames and no scripted
// answers. The preset names and algorithm numbers all differ, which lets a later comparison tell
// which preset is shown or in force.
void TestTarvoWidgetCommands::init()
{
    server = new FakeServer;
    client = new TarvoClient;
    single = {PanelModel::preset(QStringLiteral("S1"), 1), PanelModel::preset(QStringLiteral("S2"), 2)};
    dual = {PanelModel::preset(QStringLiteral("D1"), 3)};
}

// Runs after a failed row too, where an early return has left everything standing. The panel goes
// first because it was given the client pointer. It also goes before the area: inside the grid the
// area is its Qt ancestor and would delete it as a child, and the unique_ptr would then delete it
// a second time.
void TestTarvoWidgetCommands::cleanup()
{
    panel.reset();
    area.reset();
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
}

// The port is read from the running server, not fixed here, so the server must exist before this
// is called.
bool TestTarvoWidgetCommands::connectClient()
{
    client->address = QStringLiteral("127.0.0.1");
    client->port = server->port();
    client->connect();
    // connect() does not wait for the link. qWaitFor() keeps the event loop running while it polls
    // the state, without which the connection could make no progress.
    return QTest::qWaitFor([this] { return client->state() == RpcConnection::ConnectedState; });
}

// Device 7 on eth.0 in single mode, as its initialisation would leave it.
void TestTarvoWidgetCommands::makeReadyPanel(quint32 widgetOptions, const QString &persistence)
{
    // The setup goes straight into the panel's model and must send nothing, because several tests
    // count the server's frames from zero afterwards. It does not need a live link either:
    // restartWithoutLink() calls it while disconnected.
    DeviceWidgetOptions options;
    options.widgetOptions = widgetOptions;
    options.textPersistence = persistence;
    panel = std::make_unique<TarvoWidget>(client, 7, options);
    // The order matters to tests that step through the combo: eth.0 is the first entry, so one
    // step down reaches eth.1.
    panel->setAvailableNetworks({QStringLiteral("eth.0"), QStringLiteral("eth.1"), QStringLiteral("isdn.1")});
    panel->setDefaultNetwork(QStringLiteral("eth.0"));
    panel->setCodecMode(CodecMode::Single);
    panel->setCodingPresets(1, single);
    panel->setCodingPresets(2, dual);
    panel->setCodecCoding(1, single.first());
    panel->setCodecCoding(2, dual.first());
    panel->deviceState = 0;
    // Made ready last, since the send functions refuse to work while the panel is still
    // initialising; see notReadySendsNothing().
    panel->setPanelState(PanelState::PanelReady);
}

// With no frame recorded this gives an empty body, so a comparison fails with a readable message
// where last() on an empty list would be invalid. Wait for the expected number of frames first, as
// the result is whatever arrived most recently.
QByteArray TestTarvoWidgetCommands::lastBody() const
{
    return server->frames.isEmpty() ? QByteArray() : server->frames.last().body;
}

// The command number selects the case of the same number in wireTexts(), so a new row needs a new
// case there.
void TestTarvoWidgetCommands::wireTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("body");

    // Fields go out in the byte order of their keys; values are escaped.
    QTest::newRow("default network") << 0 << QByteArray("PARAM;defaultNetwork:eth.1;target:device.7;");
    QTest::newRow("double mode") << 1 << QByteArray("PARAM;codecMode:double;target:device.7;");
    QTest::newRow("single mode") << 2 << QByteArray("PARAM;codecMode:single;target:device.7;");
    // The value is a;b\c before escaping. The semicolon would end the field, so it becomes \; and
    // the backslash becomes \\, which gives a\;b\\c on the wire. The C++ literal doubles each of
    // those backslashes once more.
    QTest::newRow("preset codec 2") << 3 << QByteArray("PARAM;codec.2:a\\;b\\\\c;target:device.7;");
    // Without a network and a coding the fields network and txCodec are left out altogether, not
    // sent empty. The comma between the numbers is the list separator and stays unescaped, while
    // the semicolon inside the first number is escaped.
    QTest::newRow("dial short form")
        << 4 << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:12\\;3,sip\\\\x;"
                           "target:device.7;");
    // Here both optional fields are present and fall into place by key: network lies between
    // commLink and numbers, and txCodec comes after target because "ta" sorts before "tx".
    QTest::newRow("dial long form")
        << 5 << QByteArray("DO;action:setupCall;codec:codec.2;commLink:audio;network:isdn.1;numbers:55,66;"
                           "target:device.7;txCodec:") + coding("t", 2).toLatin1() + ";";
    QTest::newRow("hang up") << 6 << QByteArray("DO;action:hangupCall;codec:codec.2;id:42;target:device.7;");
    QTest::newRow("restart")
        << 7 << QByteArray("DO;action:rebootDevice;password:pw\\;1\\\\x;target:device.7;");
    // An empty password still sends its field, with nothing between the colon and the semicolon.
    QTest::newRow("restart, empty password") << 8 << QByteArray("DO;action:rebootDevice;password:;target:device.7;");
}

void TestTarvoWidgetCommands::wireTexts()
{
    QFETCH(int, command);
    QFETCH(QByteArray, body);
    // Every expected body holds this text, so one rule covers all rows: the requests are recorded
    // but get no answer that could set off further traffic.
    server->ignore("target:device.7");
    QVERIFY(connectClient());
    makeReadyPanel();

    // The dialog is not opened. sendReboot() is called on it directly, which leaves out the
    // confirmation question and needs only the device number set beforehand.
    RebootWidget dialog(client);
    dialog.deviceId = 7;
    // Starts as false so that a row whose number has no case fails at the check below.
    bool sent = false;
    switch (command) {
    case 0:
        sent = panel->sendSetDefaultNetwork(QStringLiteral("eth.1"));
        break;
    case 1:
        sent = panel->sendSetCodecMode(CodecMode::Double);
        break;
    case 2:
        sent = panel->sendSetCodecMode(CodecMode::Single);
        break;
    case 3:
        sent = panel->sendSetCodec(2, QStringLiteral("a;b\\c"));
        break;
    case 4:
        sent = panel->sendDoSetupCall(1, {QStringLiteral("12;3"), QStringLiteral("sip\\x")});
        break;
    case 5:
        sent = panel->sendDoSetupCall(2, {QStringLiteral("55"), QStringLiteral("66")}, QStringLiteral("isdn.1"),
                                      PanelModel::preset(QStringLiteral("t"), 2));
        break;
    case 6:
        sent = panel->sendDoHangupCall(2, 42);
        break;
    case 7:
        sent = dialog.sendReboot(QStringLiteral("pw;1\\x"));
        break;
    case 8:
        sent = dialog.sendReboot(QString());
        break;
    }
    QVERIFY(sent);
    // A true result says that the request was handed over, not that it has arrived, so the server
    // has to be waited for before its frames are read.
    QVERIFY(server->waitForFrames(1));
    QCOMPARE(lastBody(), body);
}

void TestTarvoWidgetCommands::notReadySendsNothing()
{
    QVERIFY(connectClient());
    makeReadyPanel();
    // The link is up and the panel is otherwise complete, so the refusals that follow come from
    // the panel state alone.
    panel->setPanelState(PanelState::PanelInitializing);
    // What the operator picked goes back to the model's choice.
    panel->codecWidget1->networkCombo->setCurrentIndex(1);
    // Index 1 is eth.1. The refused send puts the combo back to eth.0 before it returns, as no
    // event loop runs between this call and the next check.
    QVERIFY(!panel->sendSetDefaultNetwork(QStringLiteral("eth.1")));
    QCOMPARE(panel->codecWidget1->networkCombo->currentData().toString(), QStringLiteral("eth.0"));
    QVERIFY(!panel->sendSetCodecMode(CodecMode::Double));
    QVERIFY(!panel->sendSetCodec(1, coding("x", 2)));
    QVERIFY(!panel->sendDoSetupCall(1, {QStringLiteral("1")}));
    QVERIFY(!panel->sendDoHangupCall(1, 3));
    panel->setPanelState(PanelState::PanelReady);
    // The panel is ready again, so this refusal comes from the value: the modes in use here are 0
    // for single and 1 for double, and 2 is neither.
    QVERIFY(!panel->sendSetCodecMode(2));
    // A frame sent by mistake would reach the server a little later, so the count is read after a
    // short run of the event loop. The pending count below does not depend on that delay.
    QTest::qWait(50);
    QCOMPARE(server->frames.size(), 0);
    QCOMPARE(panel->pendingRequestCount(), 0);
}

void TestTarvoWidgetCommands::samePickedNetworkSendsNothing()
{
    QVERIFY(connectClient());
    makeReadyPanel();
    // eth.0 is already the default network, so there is nothing to change and no request starts to
    // wait.
    panel->changeDefaultNetwork(panel->codecWidget1, QStringLiteral("eth.0"));
    QCOMPARE(panel->pendingRequestCount(), 0);
    // The operator's pick through the combo takes the same road.
    panel->codecWidget1->networkCombo->setFocus();
    // One step down from eth.0 lands on eth.1. Unlike a call to setCurrentIndex(), a key press
    // counts as a choice by the user, which is what has to lead to a request.
    QTest::keyClick(panel->codecWidget1->networkCombo, Qt::Key_Down);
    QCOMPARE(panel->pendingRequestCount(), 1);
    QVERIFY(server->waitForFrames(1));
    QCOMPARE(lastBody(), QByteArray("PARAM;defaultNetwork:eth.1;target:device.7;"));
}

// The flag picks between the two combos of the given codec panel: true for the preset combo, false
// for the network combo.
void TestTarvoWidgetCommands::wheelScrollsPastClosedCombo_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<bool>("preset");
    QTest::newRow("codec 1 network") << 1 << false;
    QTest::newRow("codec 1 preset") << 1 << true;
    // (Codec 2's network combo is disabled in double mode.)
    QTest::newRow("codec 2 preset") << 2 << true;
}

void TestTarvoWidgetCommands::wheelScrollsPastClosedCombo()
{
    QFETCH(int, codec);
    QFETCH(bool, preset);
    QVERIFY(connectClient());
    makeReadyPanel();
    // Double mode makes the preset combo of codec 2 usable, which the last row needs.
    panel->setCodecMode(CodecMode::Double);
    // Both codecs get the list with two presets. The usual list of codec 2 has a single entry, and
    // a combo with one entry could not change under the wheel, so the test would prove nothing.
    panel->setCodingPresets(1, single);
    panel->setCodingPresets(2, single);
    panel->setCodecCoding(1, single.first());
    panel->setCodecCoding(2, single.first());
    panel->refresh();
    // Lower than the panel, so that the grid has to scroll.
    area = std::make_unique<PanelGridArea>();
    // The grid takes the panel in as a child widget while the unique_ptr still owns it, hence the
    // fixed order of deletion in cleanup().
    area->grid->addWidget(panel.get());
    area->resize(area->sizeHint().width(), 150);
    area->show();
    // The scroll range is settled once the window is laid out and shown. Read earlier, the maximum
    // could still be 0.
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QScrollBar *scroll = area->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    const int scrolledFrom = scroll->value();

    CodecWidget *codecWidget = panel->codecWidget(codec);
    PanelComboBox *combo = preset ? codecWidget->presetCombo : codecWidget->networkCombo;
    QVERIFY(combo->isVisible());
    QVERIFY(combo->count() > 1);
    // The combos stand at their first entry and the area at its top, so a turn towards the user is
    // the direction in which both have room to move. The opposite turn would leave both unchanged
    // whatever the code did.
    const int index = combo->currentIndex();
    // One notch away from the user, over the middle of the closed combo.
    turnWheel(combo, -120);

    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(panel->pendingRequestCount(), 0);
    // The area moves only if the combo lets the wheel event pass on to its parents. A combo that
    // merely swallowed it would keep its index but fail here.
    QVERIFY(scroll->value() > scrolledFrom);
    // Nothing went out before a request sent after it.
    QVERIFY(panel->sendSetCodecMode(CodecMode::Single));
    QVERIFY(server->waitForFrames(1));
    // Frames keep their order on the one connection. A request caused by the wheel would come
    // first, so it would show either as a second frame or as a body that does not mention
    // codecMode.
    QCOMPARE(server->frames.size(), 1);
    QVERIFY(lastBody().contains("codecMode"));
}

// A number belongs to a kind of network: an ISDN number means nothing on eth.0, whereas eth.0 and
// eth.1 are of one kind and the number stays usable.
void TestTarvoWidgetCommands::networkTypeChangeClearsNumber_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("isdn to eth") << "isdn.1" << "eth.0" << true;
    QTest::newRow("eth to eth") << "eth.0" << "eth.1" << false;
}

void TestTarvoWidgetCommands::networkTypeChangeClearsNumber()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, cleared);
    // The request stays unanswered, which holds the panel in its waiting state for the checks at
    // the end.
    server->ignore("target:device.7");
    QVERIFY(connectClient());
    makeReadyPanel();
    panel->setDefaultNetwork(from);
    // Added after the starting network is set, so that only the change under test can clear it.
    panel->codecWidget1->callInfo.addNumber(QStringLiteral("1234"));
    panel->changeDefaultNetwork(panel->codecWidget1, to);
    QCOMPARE(panel->pendingRequestCount(), 1);
    // The number goes or stays as soon as the request is sent, without waiting for the codec to
    // agree.
    QCOMPARE(panel->codecWidget1->callInfo.numbers.isEmpty(), cleared);
    // While the answer is awaited no preset is offered.
    QCOMPARE(panel->codecWidget1->presetCombo->count(), 0);
    QCOMPARE(panel->codecWidget2->presetCombo->count(), 0);
}

// return:OK alone is not enough. A cause under the codec's own key default_network or under the
// request's key defaultNetwork turns the reply into a refusal, just as return:ERROR or an error
// frame does.
void TestTarvoWidgetCommands::defaultNetworkReply_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("applied");

    QTest::newRow("OK") << int(FakeServer::Reply) << QByteArray("PARAM;return:OK;") << true;
    QTest::newRow("ERROR") << int(FakeServer::Reply) << QByteArray("PARAM;return:ERROR;") << false;
    QTest::newRow("OK with the codec's objection")
        << int(FakeServer::Reply) << QByteArray("PARAM;default_network:103-parameter set error;return:OK;")
        << false;
    QTest::newRow("OK with a cause under our key")
        << int(FakeServer::Reply) << QByteArray("PARAM;defaultNetwork:102-unknown parameter;return:OK;") << false;
    QTest::newRow("error frame") << int(FakeServer::ErrorFrame) << QByteArray() << false;
}

void TestTarvoWidgetCommands::defaultNetworkReply()
{
    QFETCH(int, action);
    QFETCH(QByteArray, reply);
    QFETCH(bool, applied);
    server->answer("defaultNetwork:", FakeServer::Action(action), reply, -10);
    // The preset lists asked for after a success stay unanswered, so both requests remain pending
    // and can be counted.
    server->ignore("LIST:codingPresets");
    QVERIFY(connectClient());
    makeReadyPanel();

    QVERIFY(panel->sendSetDefaultNetwork(QStringLiteral("eth.1")));
    // One request is pending at first. Success ends it and starts two list requests, which gives
    // 2, while a refusal just ends it, which gives 0. Neither final value equals the starting 1,
    // so the retry cannot pass before the reply is handled.
    QTRY_COMPARE(panel->pendingRequestCount(), applied ? 2 : 0);
    QCOMPARE(panel->defaultNetwork, applied ? QStringLiteral("eth.1") : QStringLiteral("eth.0"));
    // The default network belongs to the whole panel, so the combos of both codecs have to follow
    // it, or fall back to it after a refusal.
    for (CodecWidget *codec : {panel->codecWidget1, panel->codecWidget2})
        QCOMPARE(codec->networkCombo->currentData().toString(), panel->defaultNetwork);
    if (applied) {
        // The presets of the new network: single mode first.
        QVERIFY(server->waitForFrames(3));
        // Frame 0 is the network change itself, so the two list requests are frames 1 and 2. Their
        // order is part of the check.
        QCOMPARE(server->frames.at(1).body, QByteArray("PARAM;codecMode:single;target:device.7;LIST:codingPresets;"));
        QCOMPARE(server->frames.at(2).body, QByteArray("PARAM;codecMode:double;target:device.7;LIST:codingPresets;"));
    } else {
        // The preset combos were emptied while the request waited. A refusal has to bring back
        // both the lists, with 2 and 1 entries, and the selected entries.
        QCOMPARE(panel->codecWidget1->presetCombo->count(), single.size());
        QCOMPARE(panel->codecWidget2->presetCombo->count(), dual.size());
        QCOMPARE(panel->codecWidget1->presetCombo->currentText(), QStringLiteral("S1"));
        QCOMPARE(panel->codecWidget2->presetCombo->currentText(), QStringLiteral("D1"));
    }
}

// The expected mode is 1 for double once the change is accepted, and 0 for single when the panel
// has to fall back.
void TestTarvoWidgetCommands::codecModeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("mode");

    QTest::newRow("OK") << QByteArray("PARAM;return:OK;") << 1;
    QTest::newRow("ERROR") << QByteArray("PARAM;return:ERROR;") << 0;
    QTest::newRow("OK with the codec's objection") << QByteArray("PARAM;codec_mode:105-invalid value;return:OK;") << 0;
}

void TestTarvoWidgetCommands::codecModeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, mode);
    server->reply("codecMode:double", reply);
    QVERIFY(connectClient());
    // Codec panel 2's parts show only in double mode.
    makeReadyPanel(0);
    QVERIFY(panel->sendSetCodecMode(CodecMode::Double));
    // The second codec's parts appear as soon as the request is sent, before the reply. isHidden()
    // is used because the panel has no window on screen: isVisible() would be false in either
    // case, whereas isHidden() tells what was set on the frame itself.
    QVERIFY(!panel->codecWidget2->hideableFrames.first()->isHidden());
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
    // A refusal, or an OK with an objection under codec_mode, leaves the model at single and hides
    // the second codec's parts again.
    QCOMPARE(panel->codecMode, mode);
    QCOMPARE(panel->codecWidget2->hideableFrames.first()->isHidden(), mode == 0);
}

// The objection comes under dcodec_2, a different key from the codec.2 used in the request, and
// still has to outweigh the OK.
void TestTarvoWidgetCommands::codecReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("applied");

    QTest::newRow("OK") << QByteArray("PARAM;return:OK;") << true;
    QTest::newRow("ERROR") << QByteArray("PARAM;return:ERROR;") << false;
    QTest::newRow("OK with the codec's objection") << QByteArray("PARAM;dcodec_2:105-invalid value;return:OK;")
                                                   << false;
}

void TestTarvoWidgetCommands::codecReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, applied);
    server->reply("codec.2:", reply);
    QVERIFY(connectClient());
    makeReadyPanel();
    // The preset is added to codec 2's list next to D1. Without an entry of its own in the list,
    // the combo could not show D2 after an accepted change.
    const CodingPreset chosen = PanelModel::preset(QStringLiteral("D2"), 4);
    panel->setCodingPresets(2, {dual.first(), chosen});
    // Copies, not references: they have to keep the old codings while the panel's own may change.
    const CodingParameters before1 = panel->codec1.coding;
    const CodingParameters before2 = panel->codec2.coding;

    QVERIFY(panel->sendSetCodec(2, wire(chosen)));
    // No coding shows while the answer is awaited.
    QCOMPARE(panel->codecWidget2->presetCombo->currentIndex(), -1);
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
    QCOMPARE(panel->codec2.coding.toText(), applied ? wire(chosen) : before2.toText());
    // A change to codec 2 must leave codec 1 alone whatever the reply.
    QCOMPARE(panel->codec1.coding.toText(), before1.toText());
    QCOMPARE(panel->codecWidget2->presetCombo->currentText(), applied ? QStringLiteral("D2") : QStringLiteral("D1"));
}

// The line column is 0 for a call expected on the audio link of codec 1, and -1 when no call may
// be registered. An id together with return:ERROR still registers nothing.
void TestTarvoWidgetCommands::setupCallReply_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("line");

    QTest::newRow("registered on codec 1") << QStringList{"123"} << QByteArray("DO;id:31;return:OK;") << 0;
    // A number naming the other codec does not move the call there.
    QTest::newRow("number holding codec.2") << QStringList{"sip:codec.2@host"} << QByteArray("DO;id:31;return:OK;")
                                            << 0;
    QTest::newRow("no id") << QStringList{"123"} << QByteArray("DO;return:OK;") << -1;
    QTest::newRow("ERROR") << QStringList{"123"} << QByteArray("DO;id:31;return:ERROR;") << -1;
}

void TestTarvoWidgetCommands::setupCallReply()
{
    QFETCH(QStringList, numbers);
    QFETCH(QByteArray, reply);
    QFETCH(int, line);
    server->reply("setupCall", reply);
    QVERIFY(connectClient());
    makeReadyPanel();
    QVERIFY(panel->sendDoSetupCall(1, numbers));
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
    // The call is looked up by the id from the reply. dynamic_cast gives null both when there is
    // no such connection and when it is of another type, so one check covers both.
    auto *call = dynamic_cast<TarvoAudioConnection *>(panel->findConnection(31));
    if (line < 0) {
        QVERIFY(!call);
        return;
    }
    QVERIFY(call);
    QCOMPARE(call->commLink, line == 0 ? int(CommLink::Audio) : int(CommLink::Audio2));
    // The request named no network, so the new call carries the panel's default one.
    QCOMPARE(call->network, QStringLiteral("eth.0"));
    QCOMPARE(call->callInfo.numbers, numbers);
    // No coding was passed with the request either, and the call records that as invalid instead
    // of borrowing the codec's current coding.
    QCOMPARE(call->txCoding.algorithm, int(CodingAlgorithm::Invalid));
}

void TestTarvoWidgetCommands::setupCallAlreadyRegistered()
{
    // The id is chosen to meet the call added below: addCall() with codec index 0 makes one that
    // is found under id 20, and index 1 gives 21.
    server->reply("setupCall", "DO;id:20;return:OK;");
    QVERIFY(connectClient());
    makeReadyPanel();
    TarvoAudioConnection *known = PanelModel::addCall(panel.get(), 0, QStringLiteral("isdn.1"), CommStatus::Connected,
                                                      CallStatus::Established, CallDirection::Outgoing,
                                                      {QStringLiteral("999")}, QString());
    QVERIFY(known);
    QVERIFY(panel->sendDoSetupCall(1, {QStringLiteral("123")}));
    QTRY_COMPARE(panel->pendingRequestCount(), 0);
    // The same object must still be there, not an equal copy. Its network and number also stay as
    // they were, although the request carried 123 and would have used eth.0.
    QCOMPARE(panel->findConnection(20), known);
    QCOMPARE(known->network, QStringLiteral("isdn.1"));
    QCOMPARE(known->callInfo.numbers, QStringList{QStringLiteral("999")});
}

void TestTarvoWidgetCommands::hangupCallReply()
{
    QVERIFY(connectClient());
    makeReadyPanel();
    TarvoAudioConnection *call = PanelModel::addCall(panel.get(), 1, QStringLiteral("eth.0"), CommStatus::Connected,
                                                     CallStatus::Established, CallDirection::Outgoing,
                                                     {QStringLiteral("5")}, QString());
    QVERIFY(call);
    // The replies are handed straight to the handler, so no request is sent. The request names
    // codec 2 and id 21, which fits the call added with index 1.
    const HangupCallRequest request{2, QStringLiteral("21")};
    RpcMessage reply;
    reply.type = RpcMessage::ResponseMessage;
    reply.body = CommandMessage(std::string_view("DO;id:99;return:OK;"));
    // An id the model does not hold changes nothing.
    panel->handleDoHangupCallReply(request, reply);
    QCOMPARE(call->commStatus, int(CommStatus::Connected));
    reply.body = CommandMessage(std::string_view("DO;id:21;return:ERROR;"));
    panel->handleDoHangupCallReply(request, reply);
    QCOMPARE(call->commStatus, int(CommStatus::Connected));
    // The accepted reply comes last because it is the one that changes the call: the two before it
    // need the call still connected. The test asks just that the status moves on, not which one
    // follows.
    reply.body = CommandMessage(std::string_view("DO;id:21;return:OK;"));
    panel->handleDoHangupCallReply(request, reply);
    QVERIFY(call->commStatus != int(CommStatus::Connected));
}

void TestTarvoWidgetCommands::callButtonWithoutNumber()
{
    QVERIFY(connectClient());
    makeReadyPanel();
    bool asked = false;
    // Closes whatever box appears so that an unexpected one fails the check below instead of
    // blocking the test for good.
    ModalAnswer script([&](QWidget *modal) {
        asked = true;
        modal->close();
    }, ModalAnswer::EveryModal);
    // Neither the codec nor the passed call information has a number, and there is no call to hang
    // up, so the button has nothing to do.
    panel->callOrHangUp(panel->codecWidget1, TarvoCallInfo());
    QTest::qWait(50);
    QVERIFY(!asked);
    QCOMPARE(panel->pendingRequestCount(), 0);
}

// In the last row the call vanishes while the question is still open, and the answer is then Yes.
void TestTarvoWidgetCommands::hangUpQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("callEndsMeanwhile");

    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << false;
    QTest::newRow("Yes after the call ended during the question") << int(QMessageBox::Yes) << true;
}

void TestTarvoWidgetCommands::hangUpQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, callEndsMeanwhile);
    server->ignore("hangupCall");
    QVERIFY(connectClient());
    makeReadyPanel();
    // Index 1 puts the call on codec 2 under id 21, the two values the request has to name at the
    // end.
    QVERIFY(PanelModel::addCall(panel.get(), 1, QStringLiteral("eth.0"), CommStatus::Connected,
                                CallStatus::Established, CallDirection::Incoming, {QStringLiteral("5")}, QString()));
    // Runs inside callOrHangUp(), while the question is open. Its captures are references to
    // locals of this test, so the script must not outlive them.
    ModalAnswer script([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Release call"));
        QCOMPARE(box->text(), QStringLiteral("Are you sure you want to hang up?"));
        // Cancel is the default, so a stray Enter does not end a call. The cast is needed because
        // defaultButton() and button() return different pointer types and QCOMPARE wants both
        // sides alike.
        QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Cancel));
        // Takes the call out of the model before the answer is given. The request must still go
        // out with id 21, so the panel cannot depend on finding the call again after the question.
        if (callEndsMeanwhile)
            panel->removeConnection(21);
        press(modal, QMessageBox::StandardButton(answer));
    }, ModalAnswer::EveryModal);
    panel->callOrHangUp(panel->codecWidget2, TarvoCallInfo());
    QCOMPARE(script.answeredCount(), 1);
    // No frame is expected after Cancel, so there is nothing to wait for but a short time in which
    // a wrong one would show up.
    if (answer == QMessageBox::Cancel) {
        QTest::qWait(50);
        QCOMPARE(server->frames.size(), 0);
        return;
    }
    QVERIFY(server->waitForFrames(1));
    QCOMPARE(lastBody(), QByteArray("DO;action:hangupCall;codec:codec.2;id:21;target:device.7;"));
}

// An empty box text means that no message may appear. The cause counts only when the result is not
// OK: with return:OK even a wrong password cause is passed over, and with return:ERROR that cause
// gets a text of its own while another one gives plain "Error".
void TestTarvoWidgetCommands::restart_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("box");

    QTest::newRow("accepted") << QByteArray("DO;return:OK;") << int(FakeServer::Reply) << QString();
    QTest::newRow("OK whatever the cause") << QByteArray("DO;cause:100-wrong password;return:OK;")
                                           << int(FakeServer::Reply) << QString();
    QTest::newRow("wrong password") << QByteArray("DO;cause:100-wrong password;return:ERROR;")
                                    << int(FakeServer::Reply) << QStringLiteral("Wrong password");
    QTest::newRow("other cause") << QByteArray("DO;cause:105-invalid value;return:ERROR;") << int(FakeServer::Reply)
                                 << QStringLiteral("Error");
    QTest::newRow("error frame") << QByteArray() << int(FakeServer::ErrorFrame) << QStringLiteral("Error");
}

void TestTarvoWidgetCommands::restart()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, action);
    QFETCH(QString, box);
    server->answer("rebootDevice", FakeServer::Action(action), reply, -5);
    QVERIFY(connectClient());
    makeReadyPanel();
    // The address is there for the dialog's title, checked below. The request itself names the
    // device by number.
    panel->deviceAddress = QStringLiteral("10.0.0.9");

    QString dialogTitle;
    QString boxTitle;
    QString boxText;
    // One script answers up to three modals, told apart first by class and then by icon: the
    // password dialog, the confirmation and, after a failure, the message. Clicking OK opens the
    // confirmation inside that click, so the script is entered again before its first run has
    // returned.
    ModalAnswer script([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<RebootWidget *>(modal)) {
            dialogTitle = dialog->windowTitle();
            QCOMPARE(dialog->deviceId, 7u);
            QTest::keyClicks(dialog->passwordEdit, QStringLiteral("secret"));
            dialog->okButton->click();
            return;
        }
        auto *question = qobject_cast<QMessageBox *>(modal);
        QVERIFY(question);
        if (question->icon() == QMessageBox::Question) {
            QCOMPARE(question->text(), QStringLiteral("Are you sure you want to restart this device?"));
            press(modal, QMessageBox::Yes);
            return;
        }
        boxTitle = question->windowTitle();
        boxText = question->text();
        press(modal, QMessageBox::Ok);
    }, ModalAnswer::EveryModal);
    panel->rebootButtonClicked();
    QCOMPARE(dialogTitle, QStringLiteral("Restart 10.0.0.9"));
    // rebootButtonClicked() comes back after the last box is closed, so the request and its reply
    // are already over and no waiting is needed.
    QCOMPARE(server->requests("rebootDevice").size(), 1);
    QCOMPARE(server->requests("rebootDevice").first().body,
             QByteArray("DO;action:rebootDevice;password:secret;target:device.7;"));
    QCOMPARE(boxText, box);
    QCOMPARE(boxTitle, box.isEmpty() ? QString() : QStringLiteral("Restart"));
}

void TestTarvoWidgetCommands::restartWithoutLink()
{
    makeReadyPanel();
    RebootWidget dialog(client);
    dialog.deviceId = 7;
    // There was no connectClient(), so the send fails at once. Both buttons have to stay usable,
    // or the operator could neither try again nor leave.
    QVERIFY(!dialog.sendReboot(QStringLiteral("secret")));
    QVERIFY(dialog.okButton->isEnabled());
    QVERIFY(dialog.cancelButton->isEnabled());

    // Cancel in the confirmation closes the whole dialog.
    ModalAnswer script([&](QWidget *modal) {
        // Two modals come up, the dialog itself and then its confirmation. The pointer comparison
        // tells them apart.
        if (modal == &dialog) {
            dialog.okButton->click();
            return;
        }
        press(modal, QMessageBox::Cancel);
    }, ModalAnswer::EveryModal);
    QCOMPARE(dialog.exec(), int(RebootWidget::Cancelled));
}

void TestTarvoWidgetCommands::restartClosedWhilePending()
{
    FakeServer::Answer late;
    late.body = "DO;return:OK;";
    // Long enough for the dialog to be closed before the answer arrives, which is the order of
    // events under test.
    late.delayMs = 300;
    server->answer("rebootDevice", late);
    QVERIFY(connectClient());
    RebootWidget dialog(client);
    dialog.deviceId = 7;
    ModalAnswer script([&](QWidget *modal) {
        if (modal == &dialog) {
            // click() returns after the confirmation has been answered with Yes and the request
            // has been sent, so the waiting state can be checked right away.
            dialog.okButton->click();
            // Waiting: both buttons off, then the operator closes the window.
            QVERIFY(!dialog.okButton->isEnabled());
            QVERIFY(!dialog.cancelButton->isEnabled());
            dialog.reject();
            return;
        }
        press(modal, QMessageBox::Yes);
    }, ModalAnswer::EveryModal);
    // Closing the dialog while it waits ends exec() as a cancel, although the server is about to
    // accept the request.
    QCOMPARE(dialog.exec(), int(RebootWidget::Cancelled));
    QVERIFY(server->waitForFrames(1));
    // The late answer has come and been handled once its watcher is gone.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChildren<RpcAsyncCallWatcher *>().isEmpty(), 10000);
    // The late OK must neither turn the cancelled result into a success nor bring the window back.
    // The dialog object is still alive here, and its watcher had to be handled before these checks
    // mean anything.
    QCOMPARE(dialog.result(), int(RebootWidget::Cancelled));
    QVERIFY(!dialog.isVisible());
}

// The bodies column lists a piece of text for each expected request, in sending order. An empty
// list means that the choice is refused and nothing is sent.
void TestTarvoWidgetCommands::codingPresetOnIsdn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("codec2InCall");
    QTest::addColumn<bool>("validInDouble");
    QTest::addColumn<QByteArrayList>("bodies");

    QTest::newRow("double, codec 2 in a call, not valid in double") << 1 << true << false << QByteArrayList();
    QTest::newRow("single, valid in double: switch to double")
        << 0 << false << true << QByteArrayList{"codecMode:double", "codec.1:"};
    QTest::newRow("double, not valid in double: switch to single")
        << 1 << false << false << QByteArrayList{"codecMode:single", "codec.1:"};
}

void TestTarvoWidgetCommands::codingPresetOnIsdn()
{
    QFETCH(int, mode);
    QFETCH(bool, codec2InCall);
    QFETCH(bool, validInDouble);
    QFETCH(QByteArrayList, bodies);
    server->ignore("target:device.7");
    QVERIFY(connectClient());
    makeReadyPanel(0x02);
    panel->deviceOptions = 0x01;
    panel->setDefaultNetwork(QStringLiteral("isdn.1"));
    panel->setCodecMode(mode);
    // A call on codec 2 stops the panel from leaving double mode, so a preset that does not work
    // there cannot be chosen.
    if (codec2InCall) {
        QVERIFY(PanelModel::addCall(panel.get(), 1, QStringLiteral("isdn.1"), CommStatus::Connected,
                                    CallStatus::Established, CallDirection::Outgoing, {QStringLiteral("5")},
                                    QString()));
    }
    // D1 stands for a coding that fits double mode, S2 for one that does not. Both differ from S1,
    // the coding codec 1 starts with, so the choice is a real change.
    const CodingPreset chosen = validInDouble ? dual.first() : single.at(1);
    panel->changeCodingPreset(panel->codecWidget1, wire(chosen));
    // Counted straight after the call: the mode change and the coding are sent together, the
    // second without waiting for the reply to the first.
    QCOMPARE(panel->pendingRequestCount(), int(bodies.size()));
    if (bodies.isEmpty()) {
        // After a refusal the label describes the coding still in force, not the one that was
        // picked.
        QCOMPARE(panel->codecWidget1->algorithmLabel->text(), panel->codec1.coding.description());
        return;
    }
    // The mode has to arrive before the coding. Matching a piece of each body is enough for that,
    // as wireTexts() covers the full texts.
    QVERIFY(server->waitForFrames(int(bodies.size())));
    for (int i = 0; i < bodies.size(); ++i)
        QVERIFY2(server->frames.at(i).body.contains(bodies.at(i)), server->frames.at(i).body.constData());
}

void TestTarvoWidgetCommands::typedNumber()
{
    QVERIFY(connectClient());
    makeReadyPanel(0x40 | 0x03);
    CodecWidget *codec = panel->codecWidget1;
    // A name as if chosen from the phone book, set so that its removal by typing can be seen.
    codec->callInfo.name = QStringLiteral("From the book");
    panel->refresh();
    QVERIFY(!codec->numberLine->isReadOnly());
    // Typed key by key, so the space passes through the edit handling on its own. It is dropped
    // both from the stored number and from the line, which leaves 1234.
    QTest::keyClicks(codec->numberLine, QStringLiteral("12 34"));
    QCOMPARE(codec->callInfo.numbers, QStringList{QStringLiteral("1234")});
    QCOMPARE(codec->numberLine->text(), QStringLiteral("1234"));
    // The cursor stays where the operator typed.
    QCOMPARE(codec->numberLine->cursorPosition(), 4);
    // A pasted list keeps its first number only.
    QMetaObject::invokeMethod(codec, "callNumberTextEdited", Q_ARG(QString, QStringLiteral("12 34,56")));
    // The text is cut at the comma and its space removed: "12 34,56" gives 1234, and 56 is
    // dropped.
    QCOMPARE(codec->callInfo.numbers, QStringList{QStringLiteral("1234")});
    QCOMPARE(codec->numberLine->text(), QStringLiteral("1234"));
    // Typing forgets the name chosen from the phone book.
    QVERIFY(codec->callInfo.name.isEmpty());
    QVERIFY(codec->callButton->isEnabled());
}

// The action needs a number to clear and an idle codec. A call in progress disables it even when
// there is a number.
void TestTarvoWidgetCommands::clearNumberMenu_data()
{
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("number, idle") << true << false << true;
    QTest::newRow("no number") << false << false << false;
    QTest::newRow("number, in a call") << true << true << false;
}

void TestTarvoWidgetCommands::clearNumberMenu()
{
    QFETCH(bool, number);
    QFETCH(bool, inCall);
    QFETCH(bool, enabled);
    QVERIFY(connectClient());
    makeReadyPanel();
    CodecWidget *codec = panel->codecWidget1;
    if (number)
        codec->callInfo.addNumber(QStringLiteral("555"));
    if (inCall) {
        QVERIFY(PanelModel::addCall(panel.get(), 0, QStringLiteral("eth.0"), CommStatus::Connected,
                                    CallStatus::Established, CallDirection::Outgoing, {QStringLiteral("5")},
                                    QString()));
    }
    // The call information was changed directly, so the panel has to be brought up to date before
    // the menu looks at its state.
    panel->refresh();
    auto *line = static_cast<CodecWidgetUI::QLineEditEx *>(codec->numberLine);
    // The menu is handed over to the caller, and the unique_ptr deletes it together with its
    // actions.
    std::unique_ptr<QMenu> menu(line->createContextMenu());
    // The panel's own entry comes after the standard ones of the line edit, so it is the last
    // action.
    QAction *clear = menu->actions().last();
    QCOMPARE(clear->text(), QStringLiteral("Clear speed dial number"));
    QCOMPARE(clear->isEnabled(), enabled);
    // A disabled action ignores trigger(), so this line is right for every row. In a call the
    // number 555 has to survive it.
    clear->trigger();
    QCOMPARE(codec->callInfo.numbers.isEmpty(), enabled || !number);
}

// The changes column is how far textFieldChanges rises over one Delete All: by 2 with local or
// server persistence, by 0 with none or when the action is disabled on an empty field.
void TestTarvoWidgetCommands::deleteAllMenu_data()
{
    QTest::addColumn<QString>("persistence");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("changes");

    QTest::newRow("empty") << "local" << "" << false << 0;
    QTest::newRow("text, local") << "local" << "note" << true << 2;
    QTest::newRow("text, server") << "server" << "note" << true << 2;
    QTest::newRow("text, none") << "none" << "note" << true << 0;
}

void TestTarvoWidgetCommands::deleteAllMenu()
{
    QFETCH(QString, persistence);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(int, changes);
    QVERIFY(connectClient());
    makeReadyPanel(3, persistence);
    CodecWidget *codec = panel->codecWidget2;
    // A text that arrives from the server is no edit.
    codec->setTextFieldText(text);
    // Confirms that filling the field from the program has not counted, so the final value stems
    // from Delete All alone.
    QCOMPARE(panel->textFieldChanges, 0);
    auto *field = static_cast<CodecWidgetUI::QPlainTextEditEx *>(codec->textField);
    std::unique_ptr<QMenu> menu(field->createContextMenu());
    QAction *clear = menu->actions().last();
    QCOMPARE(clear->text(), QStringLiteral("Delete All"));
    QCOMPARE(clear->isEnabled(), enabled);
    clear->trigger();
    // The field ends empty if it was cleared or had nothing in it from the start. With persistence
    // none it is cleared as well, just without being counted.
    QCOMPARE(codec->textField->toPlainText().isEmpty(), enabled || text.isEmpty());
    QCOMPARE(panel->textFieldChanges, changes);
}

// A refusal text means a message box and no request, and an empty one means that the call is
// dialled. The network pots.1 is not among the three that makeReadyPanel() offers. Codec 2 is
// refused eth.1 because the default is eth.0, while codec 1 may dial there in the last row.
void TestTarvoWidgetCommands::dialFromHistory_data()
{
    QTest::addColumn<int>("codecIndex");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("network");
    QTest::addColumn<bool>("otherLive");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("no number") << 1 << QStringList() << "eth.0" << false << "No number to dial!";
    QTest::newRow("network not offered") << 1 << QStringList{"1"} << "pots.1" << false
                                         << "Network not available for this codec!";
    QTest::newRow("codec 2 off the default network") << 2 << QStringList{"1"} << "eth.1" << false
                                                     << "Network not available for this codec!";
    QTest::newRow("other codec live elsewhere") << 1 << QStringList{"1"} << "eth.1" << true
                                                << "Connection already established on another network!";
    QTest::newRow("dialled") << 1 << QStringList{"77", "78"} << "eth.1" << false << QString();
}

void TestTarvoWidgetCommands::dialFromHistory()
{
    QFETCH(int, codecIndex);
    QFETCH(QStringList, numbers);
    QFETCH(QString, network);
    QFETCH(bool, otherLive);
    QFETCH(QString, refusal);
    server->ignore("setupCall");
    QVERIFY(connectClient());
    makeReadyPanel();
    panel->setCodecMode(CodecMode::Double);
    // The other call is on codec 2 over eth.0, so dialling eth.1 from codec 1 would put the two
    // codecs on different networks.
    if (otherLive) {
        QVERIFY(PanelModel::addCall(panel.get(), 1, QStringLiteral("eth.0"), CommStatus::Connected,
                                    CallStatus::Established, CallDirection::Outgoing, {QStringLiteral("5")},
                                    QString()));
    }
    panel->refresh();
    CodecWidget *codec = panel->codecWidget(codecIndex);
    // A marker in the codec's call information: it shows after a refusal whether the entry was
    // left untouched, and after a dial whether it was replaced.
    codec->callInfo.addNumber(QStringLiteral("kept"));
    CallHistoryEntry entry;
    entry.name = QStringLiteral("Studio B");
    entry.setNumbers(numbers);
    entry.network = network;
    entry.txCodec = single.first();

    QString shown;
    ModalAnswer script([&](QWidget *modal) {
        // Acts as the operator in the phone book: the page and the entry have to be set before
        // accept(), because the caller reads them once the dialog closes.
        if (auto *dialog = qobject_cast<PhoneBookWidget *>(modal)) {
            dialog->currentPage = PhoneBookWidget::HistoryPage;
            dialog->callEntry = entry;
            dialog->accept();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Dial from call history"));
        shown = box->text();
        press(modal, QMessageBox::Ok);
    }, ModalAnswer::EveryModal);
    QMetaObject::invokeMethod(codec, "directoryButtonClicked");
    // Still empty if no message came up, which is what the dialled row expects.
    QCOMPARE(shown, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(codec->callInfo.numbers, QStringList{QStringLiteral("kept")});
        QCOMPARE(panel->pendingRequestCount(), 0);
        return;
    }
    // The entry's numbers replace the earlier one instead of being added to it.
    QCOMPARE(codec->callInfo.numbers, numbers);
    QVERIFY(server->waitForFrames(1));
    // The request uses the entry's own network and coding, and sends both numbers as a list. The
    // number line below shows just the first of them.
    QCOMPARE(lastBody(), QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;network:eth.1;numbers:77,78;"
                                    "target:device.7;txCodec:")
                             + wire(single.first()).toLatin1() + ";");
    QCOMPARE(codec->callerNameLine->text(), QStringLiteral("Studio B"));
    QCOMPARE(codec->numberLine->text(), QStringLiteral("77"));
}

void TestTarvoWidgetCommands::historyDialShowsItsParty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nameShown");

    QTest::newRow("unknown caller: the number alone") << QString() << false;
    QTest::newRow("named caller") << "Studio B" << true;
}

// A contact chosen first, then a call dialled from the history: the panel
// shows the history entry's party during the call and after it, never the
// contact chosen before.
void TestTarvoWidgetCommands::historyDialShowsItsParty()
{
    QFETCH(QString, name);
    QFETCH(bool, nameShown);
    // The id gives the test a handle to wait for the call and to end it later.
    server->reply("setupCall", "DO;id:31;return:OK;");
    QVERIFY(connectClient());
    makeReadyPanel();
    CodecWidget *codec = panel->codecWidget1;

    CallHistoryEntry entry;
    entry.name = name;
    entry.setNumbers({QStringLiteral("2003")});
    entry.network = QStringLiteral("eth.0");
    entry.txCodec = single.first();
    // Counts the dialogs so that one script can play both visits: the first picks a contact, the
    // second an entry from the history.
    int openings = 0;
    ModalAnswer script([&](QWidget *modal) {
        auto *dialog = qobject_cast<PhoneBookWidget *>(modal);
        QVERIFY(dialog);
        if (openings++ == 0) {
            dialog->currentPage = PhoneBookWidget::SelectContactPage;
            dialog->callEntry.name = QStringLiteral("Studio A");
            dialog->callEntry.setNumbers({QStringLiteral("1001")});
        } else {
            dialog->currentPage = PhoneBookWidget::HistoryPage;
            dialog->callEntry = entry;
        }
        dialog->accept();
    }, ModalAnswer::EveryModal);
    QMetaObject::invokeMethod(codec, "directoryButtonClicked");
    // The first visit merely fills in the contact. Its name and number must be on show now, or the
    // later check that they are gone would say nothing.
    QCOMPARE(codec->callerNameLine->text(), QStringLiteral("Studio A"));
    QCOMPARE(codec->numberLine->text(), QStringLiteral("1001"));

    QMetaObject::invokeMethod(codec, "directoryButtonClicked");
    QCOMPARE(openings, 2);
    // The call exists only once the reply with id 31 has been handled, so it is waited for before
    // the display is checked.
    QTRY_VERIFY_WITH_TIMEOUT(panel->findConnection(31), 10000);
    panel->refresh();
    QCOMPARE(codec->displayState, int(CodecDisplayState::DisplayCallSetup));
    QCOMPARE(codec->callerNameLine->text(), name);
    // With an unknown caller the name line is hidden, not left standing with the name of the
    // earlier contact.
    QCOMPARE(codec->callerNameLine->isHidden(), !nameShown);
    QCOMPARE(codec->numberLine->text(), QStringLiteral("2003"));

    // The call is over: the panel offers the same party again.
    panel->removeConnection(31);
    panel->refresh();
    // Ending the call must not bring back Studio A and 1001: what the panel now offers is the
    // party from the history.
    QCOMPARE(codec->callerNameLine->text(), name);
    QCOMPARE(codec->numberLine->text(), QStringLiteral("2003"));
}

// The texts stand in the same order as the lookups in catalogues(), since the two lists are
// compared position by position.
void TestTarvoWidgetCommands::catalogues_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("German") << "de"
                            << QStringList{"Verbindung beenden", "Passwort", "Falsches Passwort",
                                           "Netz für diesen Codec nicht verfügbar!", "Kurzwahlnummer löschen",
                                           "Alles löschen"};
    QTest::newRow("French") << "fr"
                            << QStringList{"Libérer l'appel", "Mot de passe", "Mot de passe incorrect",
                                           "Réseau non disponible pour ce codec !", "Effacer le numéro abrégé",
                                           "Tout supprimer"};
}

void TestTarvoWidgetCommands::catalogues()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    const QList<QTranslator *> translators = installProgramTranslators(QStringLiteral("TarvoManClt"), language);
    // Each lookup needs the exact context and source text. A miss returns the English source,
    // which then differs from the expected text. The results are copied while the translators are
    // still installed.
    const QStringList translated{
        QCoreApplication::translate("TarvoWidget", "Release call"),
        QCoreApplication::translate("RebootWidget", "Password"),
        QCoreApplication::translate("TarvoWidget", "Wrong password"),
        QCoreApplication::translate("CodecWidget", "Network not available for this codec!"),
        QCoreApplication::translate("CodecWidgetUI::QLineEditEx", "Clear speed dial number"),
        QCoreApplication::translate("CodecWidgetUI::QPlainTextEditEx", "Delete All")};
    // Taken out before the comparison, because a failing QCOMPARE returns at once. Translators
    // left behind would turn the English texts that other tests compare into German or French
    // ones.
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QCOMPARE(translated, texts);
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the test class with its Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestTarvoWidgetCommands)
#include "tst_tarvowidgetcommands.moc"
