/*
 * Renders the main window, a single panel and two dialogs, checks their texts, sizes and sampled
 * pixels, and saves the pictures. The ready panels do not get their state from the fake server:
 * the tests write it into the model with makeReady() and PanelModel::addCall(), then call
 * refresh() before they show or compare anything. Audio levels take another way and go in as event
 * signals. Colours are checked in the grabbed image, at points translated from widget to picture
 * coordinates.
 */
#include "clientfixture.h"
#include "audiolevelwidget.h"
#include "codecwidget.h"
#include "connectionenums.h"
#include "panelmodel.h"
#include "rebootwidget.h"
#include "tarvoaudioconnection.h"
#include "panelstyle.h"
#include "tarvowidget.h"
#include "tarvomanabout.h"
#include "tarvomanclt.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPixmap>
#include <QTest>

// The main window connected to a fake server, with panels in four states
// (not available, initialising, ready single, ready double with a call and
// an incoming call), rendered offscreen; and the client's About dialog.
// The pictures are kept as test artifacts.
class TestClientScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void mainWindow();
    void aboutDialog();
    void restartDialog();
    void panelInCall();
};

namespace {

// A device the server has identified, as its model would read once the
// panel has loaded it: two networks on Ethernet, the presets, codec names.
void makeReady(TarvoWidget *panel, int mode, const QString &model)
{
    panel->titleLabel->setText(model);
    // The state is set by hand, as no exchange with a server brings the panel there.
    panel->panelState = PanelState::PanelReady;
    panel->deviceState = 0;
    panel->codecWidget1->setDeviceOptions(0x02);
    panel->codecWidget2->setDeviceOptions(0x02);
    panel->setCodecMode(mode);
    panel->setAvailableNetworks({QStringLiteral("eth.0"), QStringLiteral("mobile.0")});
    panel->setDefaultNetwork(QStringLiteral("eth.0"));
    // After the name come algorithm, audio mode, sample rate and bit rate.
    const QList<CodingPreset> presets = {PanelModel::preset(QStringLiteral("Opus 48k"), 19, 2, 48000, 128000),
                                         PanelModel::preset(QStringLiteral("G.722"), 3, 0, 16000, 64000)};
    panel->setCodingPresets(1, presets);
    panel->setCodingPresets(2, presets);
    // The codecs get different presets, Opus for codec 1 and G.722 for codec 2, so that a mix-up
    // of the two would show in the picture.
    panel->setCodecCoding(1, presets.first());
    panel->setCodecCoding(2, presets.last());
    // One registration of each outcome: codec 1 is registered without an error text, codec 2 is
    // not and carries 403.
    panel->setSipRegistration(1, true, QString());
    panel->setSipRegistration(2, false, QStringLiteral("403"));
    panel->codecWidget1->nameLabel->setText(QStringLiteral("STUDIO %1 A").arg(panel->deviceId()));
    panel->codecWidget2->nameLabel->setText(QStringLiteral("STUDIO %1 B").arg(panel->deviceId()));
}

QColor pixelIn(const QImage &picture, const QWidget *window, const QWidget *widget, QPoint at)
{
    // Widget coordinates are logical while the grabbed picture is in device pixels, so the mapped
    // point is scaled: with a ratio of 2, window point (4, 3) is read at (8, 6).
    return QColor(picture.pixel(widget->mapTo(window, at) * picture.devicePixelRatio()));
}

} // namespace

void TestClientScreenshot::mainWindow()
{
    ClientFixture fixture;
    // Device 2 is listed and stays in its initialisation: the server does
    // not answer it.
    fixture.server.ignore("target:device.2");
    // Four devices are configured, but only device 2 gets a record on the server. Device 1
    // therefore shows as not available, and devices 3 and 4 are given their state by hand below.
    const std::unique_ptr<TarvoManClt> window = fixture.makeSupervisedWindow(
        "<device id=\"1\"/><device id=\"2\"/><device id=\"3\"/><device id=\"4\" widgetOptions=\"2\"/>",
        ClientFixture::deviceRecords({2}));
    QVERIFY(window);
    // Waits until device 2's initialisation has been requested, so that its panel is in that state
    // when the picture is taken.
    QTRY_COMPARE(fixture.initialisations(2), 1);

    // Device 3: ready in single codec mode, a number to dial, stereo levels.
    TarvoWidget *single = window->devices.value(3);
    makeReady(single, CodecMode::Single, QStringLiteral("dransel4g"));
    single->codecWidget1->callInfo.addNumber(QStringLiteral("+49 30 1234567"));
    single->refresh();
    single->handleEventSignal(RpcMessage::createSignal(
        CommandMessage(std::string_view("EVENT;eventType:audioLevels;rxL:12;rxR:20;txL:2;txR:8;"))));

    // Device 4: ready in double codec mode; codec 1 in a call, codec 2 rung.
    TarvoWidget *twin = window->devices.value(4);
    makeReady(twin, CodecMode::Double, QStringLiteral("dransel4g"));
    const QString eth = QStringLiteral("eth.0");
    // addCall() returns null when the device refuses the call, so the check stops the test before
    // it compares a panel without one.
    QVERIFY(PanelModel::addCall(twin, 0, eth, CommStatus::Connected, CallStatus::Synchronized,
                                CallDirection::Outgoing, {QStringLiteral("0301234567")},
                                QStringLiteral("Radio Nord")));
    QVERIFY(PanelModel::addCall(twin, 1, eth, CommStatus::Connecting, CallStatus::Ringing,
                                CallDirection::Incoming, {QStringLiteral("sip:studio@example.net")},
                                QString()));
    // Both calls were put into the model directly; the refresh comes after them so that the panel
    // takes in the two together.
    twin->refresh();
    twin->handleEventSignal(RpcMessage::createSignal(
        CommandMessage(std::string_view("EVENT;eventType:audioLevels;rxL:6;rxR:30;txL:4;txR:45;"))));

    window->resize(900, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));

    const TarvoWidget *absent = window->devices.value(1);
    const TarvoWidget *starting = window->devices.value(2);
    QCOMPARE(absent->titleLabel->text(), QStringLiteral("Device not available"));
    QCOMPARE(absent->codecWidget1->statusLine->text(), QStringLiteral("Not connected to codec"));
    QCOMPARE(starting->codecWidget1->statusLine->text(),
             QStringLiteral("Codec initialization in progress..."));
    QCOMPARE(single->codecWidget1->statusLine->text(), QStringLiteral("Ready"));
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents, so
    // this proves that single mode hides the second codec.
    QVERIFY(single->codecWidget2->isHidden());
    QCOMPARE(twin->codecWidget1->statusLine->text(), QStringLiteral("Call established (synchronized)"));
    QCOMPARE(twin->codecWidget2->statusLine->text(), QStringLiteral("Receiving an incoming call"));
    // The incoming call was added with an empty name, for which the panel shows this text.
    QCOMPARE(twin->codecWidget2->callerNameLine->text(), QStringLiteral("Unknown"));

    const QImage picture = window->grab().toImage();
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanclt.png")));
    // Title bars in their grey, and each codec panel in its state's colour
    // (sampled just inside its left edge, below the header).
    const QWidget *top = window.get();
    QCOMPARE(pixelIn(picture, top, absent, QPoint(4, 3)), QColor(116, 113, 111));
    // Grey stands for the two panels that are not ready, green for ready, red for an established
    // call and yellow for an incoming one.
    const struct {
        const CodecWidget *codec;
        QColor colour;
    } panels[] = {
        {absent->codecWidget1, QColor(240, 240, 240)},
        {starting->codecWidget1, QColor(240, 240, 240)},
        {single->codecWidget1, QColor(34, 149, 31)},
        {twin->codecWidget1, QColor(212, 44, 44)},
        {twin->codecWidget2, QColor(234, 222, 22)},
    };
    for (const auto &panel : panels) {
        // One pixel in from the left edge, and one row above the last row of the middle block: a
        // block at y 20 with height 50 ends at row 69 and is sampled at row 68.
        const QPoint inside(1, panel.codec->middleBlock->y() + panel.codec->middleBlock->height() - 2);
        QCOMPARE(pixelIn(picture, top, panel.codec, inside), panel.colour);
    }
    // A meter lit green at its bottom on the double panel's transmit side.
    const AudioLevelWidget *meter = twin->codecWidget1->txMeter;
    // Column 5 lies in the bar, which starts at column 3. The caption takes the bottom 13 rows, so
    // the bar ends at height - 14 and this is its second row from below: at least two rows must be
    // lit.
    QCOMPARE(pixelIn(picture, top, meter, QPoint(5, meter->height() - 15)), QColor(34, 149, 31));
}

void TestClientScreenshot::aboutDialog()
{
    TarvoManAbout dialog(QLatin1String(TarvoManClt::programName),
                         QLatin1String(TarvoManClt::versionText));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage picture = dialog.grab().toImage();
    // Dividing by the ratio makes the check independent of screen scaling: at a ratio of 2 the
    // picture has 700 x 544 pixels and still counts as 350 x 272.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(350, 272));
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanclt-about.png")));
}

void TestClientScreenshot::restartDialog()
{
    RebootWidget dialog(nullptr);
    dialog.setWindowTitle(QStringLiteral("Restart 10.0.0.9"));
    dialog.setMinimumSize(250, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The text is typed as key events, so it passes through the field's own input handling like a
    // person's typing.
    QTest::keyClicks(dialog.passwordEdit, QStringLiteral("secret"));
    // What a person sees of the password: never its characters.
    QVERIFY(dialog.passwordEdit->displayText() != QLatin1String("secret"));
    // One mask character for each typed one.
    QCOMPARE(dialog.passwordEdit->displayText().size(), 6);
    const QImage picture = dialog.grab().toImage();
    // The size set above is a minimum, which the layout may exceed, so only a lower bound is
    // checked.
    QVERIFY(picture.width() >= 250 && picture.height() >= 100);
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanclt-restart.png")));
}

void TestClientScreenshot::panelInCall()
{
    // This panel stands alone, without a main window or a server, so its whole state comes from
    // the calls below.
    TarvoWidget panel(nullptr, 4, DeviceWidgetOptions());
    makeReady(&panel, CodecMode::Double, QStringLiteral("Device 4"));
    TarvoAudioConnection *call = PanelModel::addCall(&panel, 0, QStringLiteral("eth.0"), CommStatus::Connected,
                                                     CallStatus::Established, CallDirection::Outgoing,
                                                     {QStringLiteral("sip:studio-b@example.net")},
                                                     QStringLiteral("Studio B"));
    QVERIFY(call);
    // The device holds this same object, so the change reaches the panel's model; the refresh
    // after it is what brings the new status to the display.
    call->callStatus = CallStatus::Synchronized;
    panel.refresh();
    panel.resize(620, 260);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(panel.codecWidget1->displayState, int(CodecDisplayState::DisplayCallEstablished));
    QCOMPARE(panel.codecWidget1->callButton->accessibleName(), QStringLiteral("Hang up"));
    const QImage picture = panel.grab().toImage();
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanclt-panel-call.png")));
}

QTEST_MAIN(TestClientScreenshot)
#include "tst_clientscreenshot.moc"
