/*
 * Checks what the codec panels show and allow for a given device model: background colour, status
 * text, enabled controls, registration badges, network names and layout. A local Device builds a
 * real TarvoWidget, and the tests write its model fields directly or through setters. After that
 * most of them call refresh() and read the child widgets of codecWidget1 and codecWidget2. Colours
 * are read back from the polished or painted widgets, so the style sheets are covered as well as
 * the state logic. Each test builds its own panel, so nothing carries over between tests or rows.
 */
#include "audiolevelwidget.h"
#include "codecwidget.h"
#include "connectionenums.h"
#include "panelmodel.h"
#include "panelstyle.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvodataconnection.h"
#include "tarvowidget.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

namespace {

// makeReady() offers this list. The default networks passed to it are taken from here, or are
// empty for no choice.
const QStringList networks = {QStringLiteral("eth.0"), QStringLiteral("isdn.1"), QStringLiteral("ll.1"),
                              QStringLiteral("mobile.0"), QStringLiteral("wifi.0")};

// The background the style sheets give a widget, as "r,g,b"; a codec
// panel's, as painted in its bottom margin.
QString colourOf(const QWidget *widget)
{
    // Style sheets take effect when a widget is polished, which normally happens on showing it. No
    // test here shows a widget, so without this call the palette could still hold the unstyled
    // colour.
    widget->ensurePolished();
    QColor colour = widget->palette().color(widget->backgroundRole());
    if (qobject_cast<const CodecWidget *>(widget)) {
        // grab() renders the panel into a picture without showing it. It is not a const member,
        // hence the cast.
        const QImage picture = const_cast<QWidget *>(widget)->grab().toImage();
        // Two pixels in from the left and on the last row but one, clear of the child widgets; a
        // picture 300 pixels high is read at y = 298.
        colour = picture.pixelColor(2, picture.height() - 2);
    }
    return QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// Sets the two fields the display tests depend on; the rest keep their defaults. Algorithm 3
// matches the G.722 preset that makeReady() installs.
CodingParameters coding(int algorithm, int audioMode = 0)
{
    CodingParameters result;
    result.algorithm = algorithm;
    result.audioMode = audioMode;
    return result;
}

// A device panel brought to a state by setting its model directly.
struct Device
{
    // The default of 3 has bits 0x01 and 0x02 set, which hides codec 2's panel whole in single
    // mode.
    explicit Device(quint32 widgetOptions = 3)
    {
        DeviceWidgetOptions options;
        options.widgetOptions = widgetOptions;
        // Built in the constructor body, when the client member it points to already exists.
        panel = std::make_unique<TarvoWidget>(&client, 7, options);
    }

    // Ready, on the network, in the mode, with G.722 as the only preset of
    // both lists.
    void makeReady(const QString &network, int mode, int deviceState = 0)
    {
        // These fields are written directly and makeReady() does not call refresh(). A test can
        // therefore change more of the model first, and must call refresh() itself before it reads
        // the widgets.
        panel->panelState = PanelState::PanelReady;
        panel->deviceState = deviceState;
        panel->setCodecMode(mode);
        panel->setAvailableNetworks(networks);
        panel->setDefaultNetwork(network);
        const CodingPreset g722 = PanelModel::preset(QStringLiteral("G722"), 3);
        // Preset lists are numbered from 1, one for each codec. Filling both lets either codec
        // find its coding among the presets.
        panel->setCodingPresets(1, {g722});
        panel->setCodingPresets(2, {g722});
    }

    // Takes the codec as 1 or 2 and passes it on counted from 0, so codec 2 becomes index 1.
    // Callers wrap the result in QVERIFY, so a null pointer fails the test.
    TarvoAudioConnection *addCall(int codecIndex, int commStatus, int callStatus, int direction,
                                  const QStringList &numbers, const QString &name)
    {
        // The call runs on the panel's default network, which is how the leased-line row gets a
        // call on ll.1. Only a panel without a default network falls back to eth.0.
        const QString network = panel->defaultNetwork.isEmpty() ? QStringLiteral("eth.0") : panel->defaultNetwork;
        return PanelModel::addCall(panel.get(), codecIndex - 1, network, commStatus, callStatus, direction,
                                   numbers, name);
    }

    // Declared before the panel because members are destroyed in reverse order: the panel, which
    // holds a pointer to the client, has to go first.
    TarvoClient client;
    std::unique_ptr<TarvoWidget> panel;
};

} // namespace

// The codec panels' display: colours, status texts, enabled controls,
// badges and layout, each set up through the device panel's model.
class TestCodecWidget : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void display_data();
    void display();
    void otherDisplayStates();
    void neutralFrame();
    void codec2InSingleMode_data();
    void codec2InSingleMode();
    void networkComboInDoubleMode();
    void badges_data();
    void badges();
    void secondBadge_data();
    void secondBadge();
    void codec2Badge();
    void networkNames_data();
    void networkNames();
    void textLineCount_data();
    void textLineCount();
    void serverNamesArePlainText();
    void numberToolTipIsPlainText_data();
    void numberToolTipIsPlainText();
};

void TestCodecWidget::construction()
{
    // Nothing is set on the model, so the checks below describe a panel as its constructor leaves
    // it.
    Device device;
    const CodecWidget *one = device.panel->codecWidget1;
    const CodecWidget *two = device.panel->codecWidget2;
    QCOMPARE(colourOf(one), QStringLiteral("240,240,240"));
    QCOMPARE(one->statusLine->text(), QStringLiteral("Not connected to codec"));
    QCOMPARE(one->nameLabel->text(), QStringLiteral("NO NAME"));
    QCOMPARE(one->sipLabel->text(), QStringLiteral("S1"));
    // Only codec 1 has a second badge. QVERIFY leaves the test on a null pointer, before the next
    // line uses it.
    QVERIFY(one->secondSipLabel);
    QCOMPARE(one->secondSipLabel->text(), QStringLiteral("S2"));
    // isHidden() is used instead of isVisible(), which is false for every child of a panel that
    // has not been shown and so would prove nothing.
    QVERIFY(one->secondSipLabel->isHidden());
    QCOMPARE(two->sipLabel->text(), QStringLiteral("S2"));
    QVERIFY(!two->secondSipLabel);
    // Codec 2's own badge only with its option bit.
    QVERIFY(two->sipLabel->isHidden());
    QVERIFY(!one->sipLabel->isHidden());
    // Both panels start with all controls off. The call button has its 40 pixel size, the one used
    // while there is no call.
    for (const CodecWidget *codec : {one, two}) {
        QVERIFY(!codec->networkCombo->isEnabled());
        QVERIFY(!codec->presetCombo->isEnabled());
        QVERIFY(!codec->callButton->isEnabled());
        QVERIFY(!codec->directoryButton->isEnabled());
        QVERIFY(codec->numberLine->isReadOnly());
        QCOMPARE(codec->callButton->size(), QSize(40, 40));
        QVERIFY(!codec->callButton->accessibleName().isEmpty());
        QVERIFY(!codec->directoryButton->accessibleName().isEmpty());
        QVERIFY(!codec->callButton->icon().isNull());
        QVERIFY(!codec->directoryButton->icon().isNull());
        // The directions are unsigned, and QCOMPARE wants the same type on both sides, hence the
        // suffix.
        QCOMPARE(codec->txMeter->direction, 0u);
        QCOMPARE(codec->rxMeter->direction, 1u);
        QVERIFY(!codec->txMeter->isStereo());
        // Also keeps the loops over hideableFrames below from passing merely because the list is
        // empty.
        QCOMPARE(codec->hideableFrames.size(), 4);
    }
    // Widget options 3 (bit 0x01, no 0x04): codec 2 hidden whole, as in
    // single mode.
    QVERIFY(two->isHidden());
    // The hiding options concern codec 2 only; codec 1 keeps its frames.
    for (QWidget *frame : one->hideableFrames)
        QVERIFY(!frame->isHidden());
    // Without bit 0x01 only its controls are hidden.
    Device framesOnly(0x02);
    // The panel itself stays, so its status line can still be seen.
    QVERIFY(!framesOnly.panel->codecWidget2->isHidden());
    for (QWidget *frame : framesOnly.panel->codecWidget2->hideableFrames)
        QVERIFY(frame->isHidden());

    // Bit 0x04: double mode after a reset.
    Device doubleLayout(0x04);
    for (QWidget *frame : doubleLayout.panel->codecWidget2->hideableFrames)
        QVERIFY(!frame->isHidden());
}

void TestCodecWidget::display_data()
{
    // Rows are streamed in the order of these columns, with the inputs first and the expected
    // values from "state" on. A plain string literal in a row is stored as a QString.
    QTest::addColumn<int>("panelState");
    QTest::addColumn<int>("deviceState");
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("commStatus"); // 0: no call
    QTest::addColumn<int>("callStatus");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toDial");
    QTest::addColumn<bool>("withPreset");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("status");
    // Enabled: network combo, preset combo, phone book, call button.
    QTest::addColumn<QString>("enabled");
    // 40 without a call, 30 with one. display() also derives the button's accessible name from it.
    QTest::addColumn<int>("callButtonSize");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownNumber");

    const QString eth = QStringLiteral("eth.0");
    const QString ll = QStringLiteral("ll.1");
    const QStringList none;
    const QStringList one = {QStringLiteral("0301234")};
    const QString nobody;
    // The return type has to be written out: a deduced one would drop the reference and try to
    // copy the QTestData, which cannot be copied.
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    // In panel states 0 to 2 every control is off, although the model already has a network, a
    // preset list and a matching coding.
    row("not connected") << 0 << 0 << eth << 0 << 0 << 0 << none << nobody << "" << true << 0
                         << "240,240,240" << "Not connected to codec" << "----" << 40 << "" << "";
    row("initialising") << 1 << 0 << eth << 0 << 0 << 0 << none << nobody << "" << true << 1
                        << "240,240,240" << "Codec initialization in progress..." << "----" << 40 << ""
                        << "";
    row("failed") << 2 << 0 << eth << 0 << 0 << 0 << none << nobody << "" << true << 2 << "166,166,166"
                  << "Codec initialization failed" << "----" << 40 << "" << "";
    // While the codec is not ready, network and preset can still be chosen, but the phone book and
    // the call button are off.
    row("not registered 2") << 3 << 2 << eth << 0 << 0 << 0 << none << nobody << "" << true << 3
                            << "166,166,166" << "Codec not registered on the network" << "NP--" << 40
                            << "" << "";
    row("not registered 3") << 3 << 3 << eth << 0 << 0 << 0 << none << nobody << "" << true << 3
                            << "166,166,166" << "Codec not registered on the network" << "NP--" << 40
                            << "" << "";
    row("SIM missing") << 3 << 4 << eth << 0 << 0 << 0 << none << nobody << "" << true << 3
                       << "166,166,166" << "SIM missing" << "NP--" << 40 << "" << "";
    row("SIM locked") << 3 << 5 << eth << 0 << 0 << 0 << none << nobody << "" << true << 3
                      << "166,166,166" << "SIM locked" << "NP--" << 40 << "" << "";
    row("PIN required") << 3 << 6 << eth << 0 << 0 << 0 << none << nobody << "" << true << 3
                        << "166,166,166" << "PIN required" << "NP--" << 40 << "" << "";
    row("other device state") << 3 << 9 << eth << 0 << 0 << 0 << none << nobody << "" << true << 3
                              << "166,166,166" << "Codec not ready" << "NP--" << 40 << "" << "";
    // A negative device state takes the same general text as the unlisted state 9 above.
    row("device state before identification") << 3 << -3 << eth << 0 << 0 << 0 << none << nobody
                                               << "" << true << 3 << "166,166,166" << "Codec not ready"
                                               << "NP--" << 40 << "" << "";
    // Shares display state 3 and its grey with a codec that is not ready, yet all four controls
    // are on because the device itself is ready and a number is present.
    row("idle, no network") << 3 << 0 << "" << 0 << 0 << 0 << none << nobody << "123" << true << 3
                            << "166,166,166" << "No network is currently selected" << "NPDC" << 40
                            << "" << "123";
    // Without a number there is nothing to dial, so the call button is off while the phone book, a
    // way to get a number, stays on.
    row("idle, no number") << 3 << 0 << eth << 0 << 0 << 0 << none << nobody << "" << true << 8
                           << "178,207,175" << "No dialing number is currently entered" << "NPD-"
                           << 40 << "" << "";
    // The call button does not depend on the preset: the row differs from "idle, ready" in its
    // status text alone.
    row("idle, no preset") << 3 << 0 << eth << 0 << 0 << 0 << none << nobody << "123" << false << 9
                           << "34,149,31" << "No preset is currently selected" << "NPDC" << 40 << ""
                           << "123";
    row("idle, ready") << 3 << 0 << eth << 0 << 0 << 0 << none << nobody << "123" << true << 9
                       << "34,149,31" << "Ready" << "NPDC" << 40 << "" << "123";
    // On a leased line the phone book is off, even when idle.
    row("idle on a leased line") << 3 << 0 << ll << 0 << 0 << 0 << none << nobody << "123" << true << 9
                                 << "34,149,31" << "Ready" << "NP-C" << 40 << "" << "123";
    // During a call on a dialling network only the call button stays on, now as the smaller
    // hang-up button. The number to dial is empty here, so the number shown comes from the call.
    row("ringing") << 3 << 0 << eth << 1 << 5 << 1 << one << "Studio B" << "" << true << 4
                   << "234,222,22" << "Receiving an incoming call" << "---C" << 30 << "Studio B"
                   << "0301234";
    row("redial pending") << 3 << 0 << eth << 1 << 3 << 0 << one << "Studio B" << "" << true << 4
                          << "234,222,22" << "Outgoing call redial pending" << "---C" << 30
                          << "Studio B" << "0301234";
    // An outgoing call without a name leaves the name line empty; compare "incoming, no name",
    // which shows "Unknown".
    row("dialling") << 3 << 0 << eth << 1 << 1 << 0 << one << "" << "" << true << 4 << "234,222,22"
                    << "Establishing an outgoing call" << "---C" << 30 << "" << "0301234";
    row("established") << 3 << 0 << eth << 2 << 6 << 0 << one << "Studio B" << "" << true << 4
                       << "234,222,22" << "Call in progress (negotiating)" << "---C" << 30
                       << "Studio B" << "0301234";
    // Call statuses 6 and 7 look the same to the user.
    row("negotiating") << 3 << 0 << eth << 2 << 7 << 0 << one << "Studio B" << "" << true << 4
                       << "234,222,22" << "Call in progress (negotiating)" << "---C" << 30
                       << "Studio B" << "0301234";
    row("waiting for sync") << 3 << 0 << eth << 2 << 8 << 0 << one << "Studio B" << "" << true << 4
                            << "234,222,22" << "Call in progress (waiting for sync)" << "---C" << 30
                            << "Studio B" << "0301234";
    // Call status 10 gives display state 6 and status 9 in the next row gives 5, so the two
    // numberings do not run in parallel.
    row("sync lost") << 3 << 0 << eth << 2 << 10 << 0 << one << "Studio B" << "" << true << 6
                     << "240,101,101" << "Call established (sync lost)" << "---C" << 30 << "Studio B"
                     << "0301234";
    row("synchronized") << 3 << 0 << eth << 2 << 9 << 0 << one << "Studio B" << "" << true << 5
                        << "212,44,44" << "Call established (synchronized)" << "---C" << 30
                        << "Studio B" << "0301234";
    // The call still carries a name and a number, but both lines are blank once it is being
    // released. The button keeps its hang-up form and stays enabled.
    row("releasing") << 3 << 0 << eth << 3 << 11 << 0 << one << "Studio B" << "" << true << 7
                     << "234,177,102" << "Releasing a call in progress" << "---C" << 30 << "" << "";
    // A missing number outweighs the name: "Studio B" is known but not shown.
    row("incoming, no caller id") << 3 << 0 << eth << 1 << 5 << 1 << none << "Studio B" << "" << true
                                  << 4 << "234,222,22" << "Receiving an incoming call" << "---C" << 30
                                  << "No caller ID" << "";
    row("incoming, no name") << 3 << 0 << eth << 2 << 9 << 1 << one << "" << "" << true << 5
                             << "212,44,44" << "Call established (synchronized)" << "---C" << 30
                             << "Unknown" << "0301234";
    // The reverse of the other calls: on a leased line the network combo stays on during the call
    // and the button, though drawn as hang-up, is off.
    row("call on a leased line") << 3 << 0 << ll << 2 << 9 << 0 << one << "" << "" << true << 5
                                 << "212,44,44" << "Call established (synchronized)" << "N---" << 30
                                 << "" << "0301234";
}

void TestCodecWidget::display()
{
    QFETCH(int, panelState);
    QFETCH(int, deviceState);
    QFETCH(QString, network);
    QFETCH(int, commStatus);
    QFETCH(int, callStatus);
    QFETCH(int, direction);
    QFETCH(QStringList, numbers);
    QFETCH(QString, name);
    QFETCH(QString, toDial);
    QFETCH(bool, withPreset);
    QFETCH(int, state);
    QFETCH(QString, colour);
    QFETCH(QString, status);
    QFETCH(QString, enabled);
    QFETCH(int, callButtonSize);
    QFETCH(QString, shownName);
    QFETCH(QString, shownNumber);

    Device device;
    device.makeReady(network, CodecMode::Double, deviceState);
    // Replaces the ready state that makeReady() has just set. The order matters: the lists are
    // filled first, so the rows for states 0 to 2 show that the panel state alone turns the
    // controls off.
    device.panel->panelState = panelState;
    CodecWidget *codec = device.panel->codecWidget1;
    // 13 matches no entry of the G.722-only preset list, which makes the panel report that no
    // preset is selected.
    device.panel->codec1.coding = coding(withPreset ? 3 : 13);
    // Puts the number where the panel keeps a number to be dialled, as no call exists at this
    // point.
    if (!toDial.isEmpty())
        codec->callInfo.addNumber(toDial);
    if (commStatus != 0)
        QVERIFY(device.addCall(1, commStatus, callStatus, direction, numbers, name));
    // Brings the widgets in line with the fields written directly above; they are read only after
    // this.
    device.panel->refresh();

    QCOMPARE(codec->displayState, state);
    QCOMPARE(colourOf(codec), colour);
    QCOMPARE(codec->statusLine->text(), status);
    // Folds four flags into one string so that a failure shows them together: "NP--" means both
    // combos on, phone book and call button off.
    const QString seen = QString(codec->networkCombo->isEnabled() ? u'N' : u'-')
                         + (codec->presetCombo->isEnabled() ? u'P' : u'-')
                         + (codec->directoryButton->isEnabled() ? u'D' : u'-')
                         + (codec->callButton->isEnabled() ? u'C' : u'-');
    QCOMPARE(seen, enabled);
    QCOMPARE(codec->callButton->size(), QSize(callButtonSize, callButtonSize));
    QCOMPARE(codec->callButton->accessibleName(),
             callButtonSize == 30 ? QStringLiteral("Hang up") : QStringLiteral("Call"));
    QCOMPARE(codec->callerNameLine->text(), shownName);
    // An empty name hides its line instead of leaving a blank field.
    QCOMPARE(codec->callerNameLine->isHidden(), shownName.isEmpty());
    QCOMPARE(codec->numberLine->text(), shownNumber);
    // Holds in each row, so with these widget options the number cannot be edited by typing.
    QVERIFY(codec->numberLine->isReadOnly());
}

void TestCodecWidget::otherDisplayStates()
{
    Device device;
    CodecWidget *codec = device.panel->codecWidget1;
    // Values just outside and far outside the known range of 0 to 9.
    for (int state : {-1, 10, 99}) {
        // A known state in between makes the next call a real change, since setState() ignores a
        // repeated state. It also paints 240,240,240 first, so the darker grey below proves a
        // repaint.
        codec->setState(0);
        codec->setState(state);
        QCOMPARE(colourOf(codec), QStringLiteral("166,166,166"));
        QCOMPARE(codec->statusLine->text(), QStringLiteral("Codec not ready"));
    }
    // The same state again changes neither colour nor text.
    codec->setState(9);
    // Together with the next line, plants a text and a colour that state 9 would not give. Had the
    // repeated setState(9) done any work, it would have replaced both.
    codec->statusLine->setText(QStringLiteral("marker"));
    PanelStyle::setState(codec, 0);
    codec->setState(9);
    QCOMPARE(codec->statusLine->text(), QStringLiteral("marker"));
    QCOMPARE(colourOf(codec), QStringLiteral("240,240,240"));
}

void TestCodecWidget::neutralFrame()
{
    // Codec 1 only displays, in a neutral colour.
    Device device(0x08 | 0x20 | 0x40);
    CodecWidget *codec = device.panel->codecWidget1;
    QVERIFY(codec->readOnly);
    QVERIFY(codec->neutralFrame);
    // The options used here make codec 1 read-only and leave codec 2 in use.
    QVERIFY(!device.panel->codecWidget2->readOnly);
    device.makeReady(QStringLiteral("eth.0"), CodecMode::Double);
    device.panel->codec1.coding = coding(3);
    codec->callInfo.addNumber(QStringLiteral("123"));
    device.panel->refresh();
    // State and text are worked out as for an ordinary panel. Only the colour differs: 240,240,240
    // instead of the green 34,149,31.
    QCOMPARE(codec->displayState, int(CodecDisplayState::DisplayReady));
    QCOMPARE(codec->statusLine->text(), QStringLiteral("Ready"));
    QCOMPARE(colourOf(codec), QStringLiteral("240,240,240"));
    QVERIFY(!codec->networkCombo->isEnabled());
    QVERIFY(!codec->presetCombo->isEnabled());
    QVERIFY(!codec->directoryButton->isEnabled());
    QVERIFY(!codec->callButton->isEnabled());
    QVERIFY(codec->numberLine->isReadOnly());
    // Codec 2 takes typed numbers (bit 0x40) and has its colours.
    CodecWidget *two = device.panel->codecWidget2;
    QVERIFY(!two->numberLine->isReadOnly());
    // Codec 2 was given no number, so it has the pale green of DisplayReadyNoNumber.
    QCOMPARE(colourOf(two), QStringLiteral("178,207,175"));
    // State 0 always paints its colour.
    codec->setState(CodecDisplayState::DisplayInitFailed);
    // An ordinary panel would turn 166,166,166 here.
    QCOMPARE(colourOf(codec), QStringLiteral("240,240,240"));
    // Paints the frame red past the codec's own logic. The neutral colour equals that of state 0,
    // so without this step the last check would pass even if nothing were painted.
    PanelStyle::setState(codec, 5);
    QCOMPARE(colourOf(codec), QStringLiteral("212,44,44"));
    codec->setState(CodecDisplayState::DisplayNotConnected);
    QCOMPARE(colourOf(codec), QStringLiteral("240,240,240"));
}

void TestCodecWidget::codec2InSingleMode_data()
{
    // The casts in the rows make the values match this column type; a bare 0x02 would be an int.
    QTest::addColumn<quint32>("widgetOptions");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<QString>("mode");

    // The four rows cover each audio mode name once and each of the two ways to hide codec 2
    // twice.
    QTest::newRow("frames hidden, mono") << quint32(0x02) << 0 << "Mono";
    QTest::newRow("frames hidden, dual mono") << quint32(0x02) << 1 << "Dual mono";
    QTest::newRow("panel hidden, stereo") << quint32(0x03) << 2 << "Stereo";
    QTest::newRow("panel hidden, joint stereo") << quint32(0x03) << 3 << "Joint stereo";
}

void TestCodecWidget::codec2InSingleMode()
{
    QFETCH(quint32, widgetOptions);
    QFETCH(int, audioMode);
    QFETCH(QString, mode);

    Device device(widgetOptions);
    device.makeReady(QStringLiteral("eth.0"), CodecMode::Single);
    // The audio mode is set on codec 1 only, yet its name has to appear in codec 2's text.
    device.panel->codec1.coding = coding(3, audioMode);
    device.panel->refresh();
    CodecWidget *two = device.panel->codecWidget2;
    QCOMPARE(two->displayState, device.panel->codecWidget1->displayState);
    // The comparison above would also pass if both panels were wrong in the same way; this one
    // fixes the value. No number was entered, hence DisplayReadyNoNumber.
    QCOMPARE(two->displayState, int(CodecDisplayState::DisplayReadyNoNumber));
    QCOMPARE(colourOf(two), QStringLiteral("178,207,175"));
    QCOMPARE(two->statusLine->text(), QStringLiteral("Single codec mode (%1)").arg(mode));
    // Bit 0x01 chooses between hiding the panel and hiding its frames.
    const bool wholePanel = widgetOptions & 0x01;
    QCOMPARE(two->isHidden(), wholePanel);
    // Exactly one of the two is hidden. With the whole panel gone its frames keep their own
    // visible flag.
    for (QWidget *frame : two->hideableFrames)
        QCOMPARE(frame->isHidden(), !wholePanel);
    // Codec 1's meters show both channels when codec 2 is hidden.
    QCOMPARE(device.panel->codecWidget1->txMeter->isStereo(), wholePanel);

    // Double mode shows codec 2 whole again, with mono meters on codec 1.
    device.panel->setCodecMode(CodecMode::Double);
    // No refresh() comes in between: setCodecMode() has to update the layout by itself.
    QVERIFY(!two->isHidden());
    for (QWidget *frame : two->hideableFrames)
        QVERIFY(!frame->isHidden());
    QVERIFY(!device.panel->codecWidget1->txMeter->isStereo());
}

void TestCodecWidget::networkComboInDoubleMode()
{
    Device device;
    device.makeReady(QStringLiteral("eth.0"), CodecMode::Double);
    device.panel->refresh();
    QVERIFY(device.panel->codecWidget1->networkCombo->isEnabled());
    // In double mode the network is chosen on codec 1's panel; codec 2's combo is off even when
    // idle.
    QVERIFY(!device.panel->codecWidget2->networkCombo->isEnabled());
    QVERIFY(device.addCall(2, CommStatus::Connected, CallStatus::Synchronized, CallDirection::Outgoing,
                           {QStringLiteral("1")}, QString()));
    device.panel->refresh();
    // Codec 1 has no call of its own, but the one on codec 2 is enough to lock its network combo.
    QVERIFY(!device.panel->codecWidget1->networkCombo->isEnabled());
    QVERIFY(!device.panel->codecWidget2->networkCombo->isEnabled());
    // Confirms that the call landed on codec 2, so the locked combo above is not the effect of a
    // call on codec 1.
    QCOMPARE(device.panel->codecWidget2->displayState, int(CodecDisplayState::DisplayCallEstablished));
}

void TestCodecWidget::badges_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("dataConnection");
    QTest::addColumn<QString>("expected");

    // Without registration the network plays no part: grey when there is no error text, red when
    // there is one.
    QTest::newRow("not registered") << false << "" << "eth.0" << 3 << false << "166,166,166";
    QTest::newRow("registration failed") << false << "403 forbidden" << "eth.0" << 3 << false
                                         << "212,44,44";
    QTest::newRow("ethernet") << true << "" << "eth.0" << 3 << false << "34,149,31";
    // Algorithm 17 stays pale even with a data connection, while algorithm 3 on the same network
    // turns full green as soon as there is one.
    QTest::newRow("mobile voice") << true << "" << "mobile.0" << 17 << true << "178,207,175";
    QTest::newRow("mobile data, no connection") << true << "" << "mobile.0" << 3 << false
                                                << "178,207,175";
    QTest::newRow("mobile data, connection") << true << "" << "mobile.0" << 3 << true << "34,149,31";
    QTest::newRow("wi-fi, no connection") << true << "" << "wifi.0" << 3 << false << "178,207,175";
    QTest::newRow("wi-fi, connection") << true << "" << "wifi.0" << 3 << true << "34,149,31";
    // Registered, but on a network that gets the pale green whatever the coding of the other rows;
    // an empty network below is treated alike.
    QTest::newRow("isdn") << true << "" << "isdn.1" << 3 << false << "178,207,175";
    QTest::newRow("no network") << true << "" << "" << 3 << false << "178,207,175";
}

void TestCodecWidget::badges()
{
    QFETCH(bool, registered);
    QFETCH(QString, error);
    QFETCH(QString, network);
    QFETCH(int, algorithm);
    QFETCH(bool, dataConnection);
    QFETCH(QString, expected);

    Device device;
    device.makeReady(network, CodecMode::Double);
    device.panel->codec1.coding = coding(algorithm);
    // Account 1 belongs to codec 1's badge. A non-empty error matters only in the row where
    // registration is false.
    device.panel->setSipRegistration(1, registered, error);
    if (dataConnection) {
        auto *data = new TarvoDataConnection;
        // Set up on the row's own network and already connected, which is the condition that turns
        // the mobile and Wi-Fi badges from pale to full green.
        QVERIFY(data->setup(40, network, CommStatus::Connected));
        QVERIFY(device.panel->addConnection(data));
    }
    device.panel->refresh();
    QCOMPARE(colourOf(device.panel->codecWidget1->sipLabel), expected);
    // Back to grey when the device goes.
    device.panel->resetDevice(false);
    // No refresh() is called after the reset, and the red badge of a failed registration has to
    // return to grey just like the green ones.
    QCOMPARE(colourOf(device.panel->codecWidget1->sipLabel), QStringLiteral("166,166,166"));
}

void TestCodecWidget::secondBadge_data()
{
    // Unsigned, hence the u suffix on the values in the rows.
    QTest::addColumn<unsigned>("deviceOptions");
    QTest::addColumn<int>("dstream");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("expected");

    // The default network is Ethernet (green), the secondary one ISDN (pale).
    QTest::newRow("dual stream follows the secondary network") << 0x08u << 1 << 0 << true
                                                               << "178,207,175";
    // The two bits apply to opposite cases: 0x08 shows the badge with dual stream on, 0x10 with it
    // off. Each bit alone has no effect in the other case.
    QTest::newRow("dual stream without its bit") << 0x10u << 1 << 0 << false << "";
    // Without dual stream the badge follows the default network, so it is green although the
    // secondary network is ISDN.
    QTest::newRow("no dual stream, bit 0x10") << 0x10u << 0 << 0 << true << "34,149,31";
    QTest::newRow("no dual stream, bit 0x08 only") << 0x08u << 0 << 0 << false << "";
    // Both bits are set, so only the double mode can be what hides the badge.
    QTest::newRow("double mode hides it") << 0x18u << 1 << 1 << false << "";
}

void TestCodecWidget::secondBadge()
{
    QFETCH(unsigned, deviceOptions);
    QFETCH(int, dstream);
    QFETCH(int, mode);
    QFETCH(bool, visible);
    QFETCH(QString, expected);

    Device device;
    device.makeReady(QStringLiteral("eth.0"), mode);
    // Written straight into the model. The two networks have different badge colours, so the
    // colour tells which of them the badge followed.
    device.panel->dstreamMode = dstream;
    device.panel->secondaryNetwork = QStringLiteral("isdn.1");
    // The second badge stands for account 2. It has to be registered, or the badge would be grey
    // on either network.
    device.panel->setSipRegistration(2, true, QString());
    device.panel->codecWidget1->setDeviceOptions(deviceOptions);
    // makeReady() already set this mode, but before the dual-stream mode, the secondary network
    // and the device options were in place.
    device.panel->setCodecMode(mode);
    device.panel->refresh();
    const QLabel *second = device.panel->codecWidget1->secondSipLabel;
    QCOMPARE(second->isHidden(), !visible);
    // The rows for a hidden badge have no expected colour.
    if (visible)
        QCOMPARE(colourOf(second), expected);
}

void TestCodecWidget::codec2Badge()
{
    Device device;
    device.makeReady(QStringLiteral("eth.0"), CodecMode::Double);
    // The accounts are given opposite results, so a badge that showed the wrong account would have
    // the wrong colour.
    device.panel->setSipRegistration(1, false, QStringLiteral("timeout"));
    device.panel->setSipRegistration(2, true, QString());
    // A bit of the device options, which are separate from the widget options passed to Device.
    device.panel->codecWidget2->setDeviceOptions(0x02);
    device.panel->refresh();
    QVERIFY(!device.panel->codecWidget2->sipLabel->isHidden());
    // Codec 2 shows account 2, codec 1 account 1.
    QCOMPARE(colourOf(device.panel->codecWidget2->sipLabel), QStringLiteral("34,149,31"));
    QCOMPARE(colourOf(device.panel->codecWidget1->sipLabel), QStringLiteral("212,44,44"));
}

void TestCodecWidget::networkNames_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<unsigned>("options");
    QTest::addColumn<QStringList>("networks");
    QTest::addColumn<QStringList>("names");

    // Port 0 has the plain name; higher ports keep their own number, so eth.2 is "Eth 2".
    QTest::newRow("ethernet") << 1 << 0u << QStringList{"eth.0", "eth.1", "eth.2"}
                              << QStringList{"Ethernet", "Eth 1 (ext)", "Eth 2 (ext)"};
    // Model 14 names only eth.1 differently; eth.2 remains external.
    QTest::newRow("auxiliary port") << 14 << 0u << QStringList{"eth.1", "eth.2"}
                                    << QStringList{"Eth 1 (aux)", "Eth 2 (ext)"};
    QTest::newRow("mobile") << 1 << 0u << QStringList{"mobile.0", "mobile.1"}
                            << QStringList{"Mobile", "Mob 1 (ext)"};
    // With option bit 0x20 names count from 1, one above the index: mobile.0 becomes "Mob 1" and
    // mobile.2 "Mob 3". The first two are internal, whereas without the bit mobile.1 is external.
    QTest::newRow("mobile numbered from 1") << 1 << 0x20u << QStringList{"mobile.0", "mobile.1", "mobile.2"}
                                            << QStringList{"Mob 1 (int)", "Mob 2 (int)", "Mob 3 (ext)"};
    // Six networks give four names: "aoip" and "x.1" are left out of the combo. Wi-Fi is counted
    // from 1, while ISDN, POTS and LL drop their number.
    QTest::newRow("others") << 1 << 0u << QStringList{"wifi.0", "isdn.2", "pots.1", "ll.3", "aoip", "x.1"}
                            << QStringList{"Wi-Fi 1", "ISDN", "POTS", "LL"};
}

void TestCodecWidget::networkNames()
{
    QFETCH(int, model);
    QFETCH(unsigned, options);
    QFETCH(QStringList, networks);
    QFETCH(QStringList, names);

    Device device;
    // Model and options shape the names, so both are set before the combo is filled.
    device.panel->deviceModel = model;
    CodecWidget *codec = device.panel->codecWidget1;
    codec->setDeviceOptions(options);
    codec->fillNetworkCombo(networks);
    QStringList shown;
    for (int i = 0; i < codec->networkCombo->count(); ++i)
        shown.append(codec->networkCombo->itemText(i));
    QCOMPARE(shown, names);
    // Filling leaves nothing selected, in place of the first entry a combo box would otherwise
    // pick.
    QCOMPARE(codec->networkCombo->currentIndex(), -1);
    codec->selectNetwork(networks.first());
    // The entry's data holds the network's identifier, which differs from the name shown, so
    // selection has to go by the data.
    QCOMPARE(codec->networkCombo->currentData().toString(), networks.first());
    // An unknown network clears the selection; keeping the earlier entry would show a network that
    // is not in use.
    codec->selectNetwork(QStringLiteral("eth.9"));
    QCOMPARE(codec->networkCombo->currentIndex(), -1);
}

void TestCodecWidget::textLineCount_data()
{
    // 0 means no fixed height. Multiplying the largest count by a line spacing of 15 gives
    // 3,000,000,000, beyond a 32-bit int.
    QTest::addColumn<int>("lines");
    QTest::newRow("free") << 0;
    QTest::newRow("three") << 3;
    QTest::newRow("ten") << 10;
    // Set directly, past the reader's bound: the height computation must
    // not overflow.
    QTest::newRow("huge") << 200000000;
}

void TestCodecWidget::textLineCount()
{
    QFETCH(int, lines);
    // Built without Device, which has no parameter for the line count. The client again comes
    // first so that it outlives the panel.
    TarvoClient client;
    DeviceWidgetOptions options;
    options.textLineCount = lines;
    TarvoWidget panel(&client, 7, options);
    const CodecWidget *codec = panel.codecWidget1;
    // Depends on the font of the machine, so the expected heights are computed from it and not
    // written as constants.
    const int spacing = codec->textField->fontMetrics().lineSpacing();
    if (lines == 0) {
        QCOMPARE(codec->textField->minimumHeight(), 0);
        // Any large bound will do: it shows that the height was not fixed.
        QVERIFY(codec->textField->maximumHeight() > 1000);
        QCOMPARE(codec->middleBlock->minimumHeight(), 52);
        return;
    }
    // The count is limited before the multiplication, which keeps the product in range. With a
    // spacing of 15, three lines give 15 * 3 + 9 = 54.
    const int height = spacing * qMin(lines, DeviceWidgetOptions::maxTextLineCount) + 9;
    QCOMPARE(codec->textField->minimumHeight(), height);
    // Minimum and maximum are equal, so the layout can neither stretch nor squeeze the field.
    QCOMPARE(codec->textField->maximumHeight(), height);
    // The block never goes below 52. A field of 54 needs 56, while a spacing of 14 gives 14 * 3 +
    // 9 = 51 and leaves it at 52.
    QCOMPARE(codec->middleBlock->minimumHeight(), height > 52 ? height + 2 : 52);
}

void TestCodecWidget::serverNamesArePlainText()
{
    Device device;
    // A QLabel left at its default format guesses whether its text is markup, so a name containing
    // tags would be shown formatted instead of as it was sent.
    QCOMPARE(device.panel->codecWidget1->nameLabel->textFormat(), Qt::PlainText);
    QCOMPARE(device.panel->codecWidget1->algorithmLabel->textFormat(), Qt::PlainText);
}

void TestCodecWidget::numberToolTipIsPlainText_data()
{
    QTest::addColumn<QString>("number");
    // Shown as markup, the heading would lose its tags and the table its cell structure, so
    // neither would equal the number again.
    QTest::newRow("heading") << QStringLiteral("<h1>0301234</h1>");
    QTest::newRow("table") << QStringLiteral("<table><tr><td>1</td><td>2</td></tr></table>");
    // The entity has to survive as the five characters it consists of, not turn into a single
    // ampersand.
    QTest::newRow("entity and tag") << QStringLiteral("<b>12&amp;34</b> <img src=x>");
    // A number without markup has to come through unchanged too.
    QTest::newRow("plain") << QStringLiteral("+33 1 23 45");
}

// A number from the server is shown in the tooltip as the text it is, the
// way Qt renders a tooltip (as rich text when it looks like markup).
void TestCodecWidget::numberToolTipIsPlainText()
{
    QFETCH(QString, number);
    Device device;
    CodecWidget *codec = device.panel->codecWidget1;
    // The name contains tags as well, and none of it may turn up in the number's tooltip.
    codec->setCallInfo(QStringLiteral("<i>name</i>"), number);
    const QString tip = codec->numberLine->toolTip();
    QTextDocument shown;
    // Makes the same choice as Qt does for a tooltip, so the test accepts any way of escaping as
    // long as the reader sees the number itself.
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), number);
    // A line edit does not interpret markup, so the field has to receive the raw number and not
    // the text prepared for the tooltip.
    QCOMPARE(codec->numberLine->text(), number);
    // Without a number the tooltip has to be truly empty; leftover wrapping markup would still
    // count as a tooltip.
    codec->setCallInfo(QString(), QString());
    QVERIFY(codec->numberLine->toolTip().isEmpty());
}

// Creates a QApplication, which widgets, fonts and style sheets need. The moc include that follows
// supplies the meta-object code of the class defined above.
QTEST_MAIN(TestCodecWidget)
#include "tst_codecwidget.moc"
