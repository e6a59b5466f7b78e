/*
 * Drives a panel widget through its start-up exchange with a scripted server, then checks both
 * what the widget shows and which requests reached the server. A test first stores the server's
 * answers, mostly through CannedChain::answer, then builds a TarvoWidget for device 7 and starts
 * it, usually with runChain, which waits until no request is pending. The answers must be in place
 * before initialize(), because one reply leads to the next request and a refused or unusable one
 * ends the chain. The _data functions supply the rows, and each row gets its own server and
 * client, so recorded frames can be counted from zero.
 */
#include "cannedchain.h"
#include "codecwidget.h"
#include "fakeserver.h"
#include "tarvoclient.h"
#include "panelstyle.h"
#include "tarvowidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Lets a test ask whether an entry is offered without depending on its position in the list. An
// empty combo gives an empty list.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// The request kinds the fake server saw, by the text that marks each.
QList<QByteArray> requestMarks(const FakeServer &server)
{
    // The closing semicolon keeps similar texts apart: "GET:codecMode;" does not contain
    // "codecMode:single;", so asking for the mode and asking for the presets of a mode count as
    // different kinds.
    static const QByteArray marks[] = {"GET:connectionState;", "LIST:codec;", "LIST:textField;",
                                       "GET:codecMode;", "GET:codec.1;", "action:requestCalls;",
                                       "codecMode:single;", "codecMode:double;", "sipAccount:1;",
                                       "sipAccount:2;"};
    // Marks are collected in the order the frames arrived, repeats included. A frame holding two
    // marks adds both, in table order, and a frame holding none leaves no trace here.
    QList<QByteArray> seen;
    for (const FakeFrame &frame : server.frames)
        for (const QByteArray &mark : marks)
            if (frame.body.contains(mark))
                seen.append(mark);
    return seen;
}

} // namespace

// A device panel's initialisation against a fake server: from "Device not
// available" to a ready panel, and its failures.
class TestTarvoWidgetInit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after every data row, not once per function. The
    // other private slots are tests, apart from those ending in _data, which fill the table of the
    // test they are named after.
    void init();
    void cleanup();

    void readyPanel_data();
    void readyPanel();
    void restingPanel_data();
    void restingPanel();
    void title_data();
    void title();
    void failedStep_data();
    void failedStep();
    void networkConfigItems_data();
    void networkConfigItems();
    void presetReplyFails();
    void textFieldLines();
    void textFieldEditsWin_data();
    void textFieldEditsWin();

private:
    // A panel of device 7 whose initialisation has settled.
    void runChain(TarvoWidget &panel);

    // Both live for one row. Panels are handed the client pointer, and as locals of the test
    // functions they are destroyed before cleanup() deletes the client.
    FakeServer *server = nullptr;
    TarvoClient *client = nullptr;
};

void TestTarvoWidgetInit::init()
{
    server = new FakeServer;
    client = new TarvoClient;
    // The link is up before a test body starts; if it cannot be made, the row fails here instead
    // of later with a misleading panel state.
    QVERIFY(CannedChain::connect(*client, *server));
}

void TestTarvoWidgetInit::cleanup()
{
    // The client goes first, while the server it is connected to still exists.
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
}

// A failed check in here returns from this helper alone, so the calling test goes on to its own
// comparisons and may report further failures.
void TestTarvoWidgetInit::runChain(TarvoWidget &panel)
{
    QCOMPARE(panel.titleLabel->text(), QStringLiteral("Device not available"));
    QVERIFY(panel.initialize());
    // No pending request is the one end that success, failure and a resting panel have in common,
    // so callers check panelState themselves. The wait stops the first time it sees zero.
    QTRY_COMPARE(panel.pendingRequestCount(), 0);
}

void TestTarvoWidgetInit::readyPanel_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("codecMode");
    QTest::addColumn<QString>("persistence");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QString>("secondary");

    // Plain literals streamed into a row become QString, which suits the last three columns; the
    // first three are QByteArray columns and need the explicit constructor.
    QTest::newRow("single codec") << QByteArray("tarvo5ip") << QByteArray("2")
                                  << QByteArray("single") << "none" << "Tarvo5 IP" << "";
    QTest::newRow("double codec, text fields on the server")
        << QByteArray("tarvo5ips") << QByteArray("1") << QByteArray("double") << "server"
        << "Tarvo5 S-IP" << "";
    // Options are a hexadecimal text: c is 8 + 4. This is the row that expects a secondary
    // network, and networkConfigItems shows that c makes the panel ask for one.
    QTest::newRow("mobile unit") << QByteArray("dransel4g") << QByteArray("c")
                                 << QByteArray("single") << "local" << "Dransel 4G" << "mobile.1";
}

void TestTarvoWidgetInit::readyPanel()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, codecMode);
    QFETCH(QString, persistence);
    QFETCH(QString, secondary);
    CannedChain::Device device;
    device.secondaryNetwork = secondary.toLatin1();
    device.model = model;
    device.options = options;
    device.codecMode = codecMode;
    device.dstreamMode = "enabled";
    // 0x1E parts a codec from its text and 0x1D parts the records. The literals are split because
    // a hex escape takes in every hex digit after it: "\x1Efirst" would swallow the f.
    device.textFields = "codec.1\x1E" "first\x1D" "codec.2\x1E" "second";
    CannedChain::answer(*server, device);

    DeviceWidgetOptions widgetOptions;
    widgetOptions.textPersistence = persistence;
    TarvoWidget panel(client, 7, widgetOptions);
    runChain(panel);

    QCOMPARE(panel.panelState, int(PanelState::PanelReady));
    QVERIFY(panel.restartButton->isEnabled());
    // From here on this local hides the member of the same name, which is why the frames are read
    // through this->server below.
    const bool server = persistence == QLatin1String("server");
    // The order matters as much as the content. The list of texts is requested only in server
    // mode, and its place is between the codec list and the codec mode.
    QList<QByteArray> expected{"GET:connectionState;", "LIST:codec;"};
    if (server)
        expected.append("LIST:textField;");
    expected << "GET:codecMode;" << "GET:codec.1;" << "action:requestCalls;"
             << "codecMode:single;" << "codecMode:double;" << "sipAccount:1;" << "sipAccount:2;";
    QCOMPARE(requestMarks(*this->server), expected);

    QFETCH(QString, modelName);
    QCOMPARE(panel.modelName, modelName);
    QCOMPARE(panel.titleLabel->text(),
             modelName + QStringLiteral(" @ <a href=\"http://192.0.2.15/\">192.0.2.15</a>"));
    QCOMPARE(panel.codecWidget1->nameLabel->text(), QStringLiteral("Studio A"));
    QCOMPARE(panel.codecWidget2->nameLabel->text(), QStringLiteral("Studio B"));
    QCOMPARE(panel.codec2.name, QStringLiteral("Studio B"));
    QCOMPARE(panel.availableNetworks, QStringList({"eth.1", "isdn.1", "aoip"}));
    QCOMPARE(panel.defaultNetwork, QStringLiteral("eth.1"));
    QCOMPARE(panel.secondaryNetwork, secondary);
    const bool single = codecMode == "single";
    QCOMPARE(panel.codecMode, single ? int(CodecMode::Single) : int(CodecMode::Double));
    // The device reports "enabled" in every row, yet the panel is expected to hold 1 with a single
    // codec and 0 with a double one.
    QCOMPARE(panel.dstreamMode, single ? 1 : 0);
    QCOMPARE(panel.codec1.coding.toText(), QStringLiteral("G722"));
    QCOMPARE(panel.codec2.coding.toText(), QStringLiteral("PCMA"));
    QCOMPARE(panel.codec1.codingPresets.size(), 2);
    QCOMPARE(panel.codec2.codingPresets.size(), 1);
    QCOMPARE(comboTexts(panel.codecWidget2->presetCombo).contains(QStringLiteral("Phone")), true);
    QVERIFY(panel.sipRegistration1.registered);
    QVERIFY(!panel.sipRegistration2.registered);
    QCOMPARE(panel.sipRegistration2.error, QStringLiteral("403 Forbidden"));
    // With "none" and "local" the panel does not request the texts, so the ones the server holds
    // must not appear.
    QCOMPARE(panel.codecWidget1->textField->toPlainText(), server ? QStringLiteral("first") : QString());
    QCOMPARE(panel.codecWidget2->textField->toPlainText(), server ? QStringLiteral("second") : QString());
    // Filling the fields from the server must not count as an edit, or the panel would send the
    // same texts straight back.
    QCOMPARE(panel.textFieldChanges, 0);

    // What the operator sees of the ready panel.
    panel.resize(640, 300);
    panel.show();
    // The picture is taken once the window is really on screen, so that layout and painting have
    // taken place.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Turns the row's name into a file name: "double codec, text fields on the server" becomes
    // "double-codec-text-fields-on-the-server".
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                             .remove(QLatin1Char(','));
    // save() returns false when the file cannot be written, so the screenshot directory has to
    // exist for this test to pass.
    QVERIFY(panel.grab().save(QStringLiteral(TARVO_SCREENSHOT_DIR "/readypanel-%1.png").arg(name)));
}

void TestTarvoWidgetInit::restingPanel_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("deviceState");

    // The connection state outweighs the device state: the reply says 0, but the panel must hold
    // -3 because the codec is not reached. An empty device state also ends as -3, while -1 is kept
    // as it is and has its own status text.
    QTest::newRow("server does not reach the codec")
        << QByteArray("PARAM;connectionState:disconnected;deviceState:0;return:OK;")
        << "Not connected to codec" << -3;
    QTest::newRow("no device state")
        << QByteArray("PARAM;connectionState:connected;deviceState:;return:OK;")
        << "Not connected to codec" << -3;
    QTest::newRow("not identified yet")
        << QByteArray("PARAM;connectionState:connected;deviceState:-1;return:OK;")
        << "Codec initialization in progress..." << -1;
}

void TestTarvoWidgetInit::restingPanel()
{
    QFETCH(QByteArray, reply);
    server->reply("GET:connectionState;", reply);
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    runChain(panel);
    QCOMPARE(panel.panelState, int(PanelState::PanelInitializing));
    QFETCH(QString, status);
    QCOMPARE(panel.codecWidget1->statusLine->text(), status);
    QCOMPARE(panel.codecWidget2->statusLine->text(), status);
    QFETCH(int, deviceState);
    QCOMPARE(panel.deviceState, deviceState);
    // The chain rests after its first request; a second frame would mean the panel went on without
    // a usable device.
    QCOMPARE(server->frames.size(), 1);
}

void TestTarvoWidgetInit::title_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("modelIndex");

    QTest::newRow("unknown model") << QByteArray("brellix") << QByteArray("10.1.2.3") << QByteArray("80")
                                   << "Unknown @ <a href=\"http://10.1.2.3/\">10.1.2.3</a>" << -1;
    // The device's port is not the web port: for this model 7071 gives 8081 in the link, while
    // 7079 in the next row gives a link without a port. The same 7071 on another model adds no
    // port either.
    QTest::newRow("web port") << QByteArray("vundalcodec") << QByteArray("10.1.2.3") << QByteArray("7071")
                              << "Vundal Codec @ <a href=\"http://10.1.2.3:8081/\">10.1.2.3</a>" << 16;
    QTest::newRow("port out of range") << QByteArray("vundalcodec") << QByteArray("10.1.2.3")
                                       << QByteArray("7079")
                                       << "Vundal Codec @ <a href=\"http://10.1.2.3/\">10.1.2.3</a>" << 16;
    QTest::newRow("port of another model") << QByteArray("kelvoflex") << QByteArray("10.1.2.3")
                                           << QByteArray("7071")
                                           << "KelvoFlex @ <a href=\"http://10.1.2.3/\">10.1.2.3</a>" << 20;
    // A URL needs brackets round an IPv6 address, but the visible text stays without them.
    QTest::newRow("IPv6") << QByteArray("tarvo6") << QByteArray("2001:db8::5") << QByteArray("80")
                          << "Tarvo6 @ <a href=\"http://[2001:db8::5]/\">2001:db8::5</a>" << 19;
    // Anything but a numeric address is shown as plain text, never as markup.
    QTest::newRow("markup") << QByteArray("tarvo6") << QByteArray("<a href=x>evil</a>")
                            << QByteArray("80") << "Tarvo6 @ <a href=x>evil</a>" << 19;
    QTest::newRow("host name") << QByteArray("tarvo6") << QByteArray("codec.example")
                               << QByteArray("80") << "Tarvo6 @ codec.example" << 19;
}

void TestTarvoWidgetInit::title()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, port);
    CannedChain::Device device;
    device.model = model;
    device.address = address;
    device.port = port;
    CannedChain::answer(*server, device);
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    runChain(panel);
    QCOMPARE(panel.panelState, int(PanelState::PanelReady));
    QFETCH(QString, title);
    QCOMPARE(panel.titleLabel->text(), title);
    // The quote and "http" in the searched text tell the panel's own link from the markup row,
    // whose address starts with <a href=x> and must therefore be shown in plain text.
    QCOMPARE(panel.titleLabel->textFormat(), title.contains(QStringLiteral("<a href=\"http")) ? Qt::RichText
                                                                                             : Qt::PlainText);
    QFETCH(int, modelIndex);
    QCOMPARE(panel.deviceModel, modelIndex);
}

void TestTarvoWidgetInit::failedStep_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<FakeServer::Action>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("requests");

    // These are the chain's requests in sending order, so the index of a step also tells how many
    // frames the server has seen when it fails: step 2 fails as the third request.
    const QByteArray steps[] = {"GET:connectionState;", "LIST:codec;LIST:defaultNetwork;", "LIST:textField;",
                                "GET:codecMode;", "GET:codec.1;"};
    for (int i = 0; i < 5; ++i) {
        QTest::addRow("step %d refused", i) << steps[i] << FakeServer::Reply
                                            << QByteArray("PARAM;return:ERROR;") << i + 1;
        QTest::addRow("step %d error frame", i) << steps[i] << FakeServer::ErrorFrame << QByteArray() << i + 1;
    }
    // These two replies say OK but carry no usable codec mode. The panel has to treat them like a
    // refusal of step 3, hence four requests.
    QTest::newRow("no codec mode") << QByteArray("GET:codecMode;") << FakeServer::Reply
                                   << QByteArray("PARAM;defaultNetwork:eth.1;return:OK;") << 4;
    QTest::newRow("codec mode unknown") << QByteArray("GET:codecMode;") << FakeServer::Reply
                                        << QByteArray("PARAM;codecMode:triple;return:OK;") << 4;
}

void TestTarvoWidgetInit::failedStep()
{
    QFETCH(QByteArray, step);
    QFETCH(FakeServer::Action, action);
    QFETCH(QByteArray, body);
    CannedChain::answer(*server);
    // Set after the canned answers, so that this one step fails while those before it still
    // succeed.
    server->answer(step, action, body, -5);
    DeviceWidgetOptions options;
    // Without server mode the text list would not be requested: step 2 could not fail and the
    // later counts would be one too high.
    options.textPersistence = QStringLiteral("server");
    TarvoWidget panel(client, 7, options);
    runChain(panel);
    QCOMPARE(panel.panelState, int(PanelState::PanelFailed));
    QCOMPARE(panel.codecWidget1->statusLine->text(), QStringLiteral("Codec initialization failed"));
    QVERIFY(!panel.restartButton->isEnabled());
    QFETCH(int, requests);
    QCOMPARE(server->frames.size(), requests);
    if (step == "GET:codecMode;")
        QCOMPARE(panel.codecMode, int(CodecMode::Unknown));
}

void TestTarvoWidgetInit::networkConfigItems_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("items");

    // Bit 4 adds the dstreamMode item, and c, which is 8 + 4, adds secondaryNetwork after it. Text
    // that is not hexadecimal counts as 0 and yields the two basic items.
    QTest::newRow("0") << QByteArray("0") << QByteArray("GET:defaultNetwork;GET:codecMode;");
    QTest::newRow("4") << QByteArray("4") << QByteArray("GET:defaultNetwork;GET:codecMode;GET:dstreamMode;");
    QTest::newRow("c") << QByteArray("c")
                       << QByteArray("GET:defaultNetwork;GET:codecMode;GET:dstreamMode;GET:secondaryNetwork;");
    QTest::newRow("not hexadecimal") << QByteArray("zz") << QByteArray("GET:defaultNetwork;GET:codecMode;");
}

void TestTarvoWidgetInit::networkConfigItems()
{
    QFETCH(QByteArray, options);
    CannedChain::Device device;
    device.options = options;
    CannedChain::answer(*server, device);
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    runChain(panel);
    const QList<FakeFrame> requests = server->requests("GET:codecMode;");
    QCOMPARE(requests.size(), 1);
    QFETCH(QByteArray, items);
    // The end of the body is compared, since other fields may stand before the items; on failure
    // the whole body is printed.
    QVERIFY2(requests.first().body.endsWith(items), requests.first().body.constData());
    QCOMPARE(panel.codecWidget1->deviceOptions, options == "zz" ? 0u : options.toUInt(nullptr, 16));
}

void TestTarvoWidgetInit::presetReplyFails()
{
    CannedChain::answer(*server);
    TarvoWidget panel(client, 7, DeviceWidgetOptions());
    runChain(panel);
    QCOMPARE(comboTexts(panel.codecWidget2->presetCombo).contains(QStringLiteral("Phone")), true);

    // Asked again, the panel offers nothing until the answer; a refusal
    // brings back what it offered before.
    server->reply("codecMode:double;", "PARAM;return:ERROR;");
    // The entries are taken away inside this call, before any reply can be handled, so the next
    // line can see the list without them.
    QVERIFY(panel.sendListCodingPresets(CodecMode::Double));
    QVERIFY(!comboTexts(panel.codecWidget2->presetCombo).contains(QStringLiteral("Phone")));
    QTRY_COMPARE(panel.pendingRequestCount(), 0);
    QVERIFY(comboTexts(panel.codecWidget2->presetCombo).contains(QStringLiteral("Phone")));
    // The stored presets survive the refusal too, and a failed request at this stage does not take
    // a ready panel back to failed.
    QCOMPARE(panel.codec2.codingPresets.size(), 1);
    QCOMPARE(panel.panelState, int(PanelState::PanelReady));
    QVERIFY(!panel.sendListCodingPresets(3));
}

void TestTarvoWidgetInit::textFieldLines()
{
    CannedChain::Device device;
    // 0x1F stands for a line break inside a text. The record for codec.3 matches neither widget,
    // and the last record has no 0x1E, so codec 2 stays empty.
    device.textFields = "codec.1\x1E" "Caf\xC3\xA9\x1F" "line two\x1D" "codec.3\x1E" "ignored\x1D" "codec.2";
    CannedChain::answer(*server, device);
    DeviceWidgetOptions options;
    options.textPersistence = QStringLiteral("server");
    TarvoWidget panel(client, 7, options);
    runChain(panel);
    QCOMPARE(panel.codecWidget1->textField->toPlainText(), QString::fromUtf8("Caf\xC3\xA9\nline two"));
    QCOMPARE(panel.codecWidget2->textField->toPlainText(), QString());
    QCOMPARE(panel.textFieldChanges, 0);
}

void TestTarvoWidgetInit::textFieldEditsWin_data()
{
    // Both numbers are bit masks: 1 is codec 1 and 2 is codec 2.
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("pushing");
    QTest::newRow("edit not yet pushed") << 1 << 0;
    QTest::newRow("push under way") << 0 << 1;
    QTest::newRow("other codec edited") << 2 << 0;
}

// The server's list of texts does not put its copy over the operator's
// text that has not reached it yet.
void TestTarvoWidgetInit::textFieldEditsWin()
{
    QFETCH(int, changes);
    QFETCH(int, pushing);
    CannedChain::Device device;
    device.textFields = "codec.1\x1E" "server copy";
    CannedChain::answer(*server, device);
    DeviceWidgetOptions options;
    options.textPersistence = QStringLiteral("server");
    TarvoWidget panel(client, 7, options);
    // runChain is not used here because the edit must fall between the first request and its
    // reply. Nothing is received until the event loop runs, so the next three lines act in that
    // gap.
    QVERIFY(panel.initialize());
    panel.codecWidget1->setTextFieldText(QStringLiteral("typed"));
    // Written after the text is set, so the row's value stands whatever setting the text did to
    // the marks.
    panel.textFieldChanges = changes;
    panel.textPushPending = pushing;
    QVERIFY(QTest::qWaitFor([&panel] { return panel.panelState == PanelState::PanelReady; }));
    // Read as ((changes & 1) || pushing). For "other codec edited" 2 & 1 is 0 and nothing is being
    // pushed, so the server's copy may replace codec 1's text.
    QCOMPARE(panel.codecWidget1->textField->toPlainText(),
             changes & 1 || pushing ? QStringLiteral("typed") : QStringLiteral("server copy"));
    QCOMPARE(panel.textFieldChanges, changes);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included below
// it.
QTEST_MAIN(TestTarvoWidgetInit)
#include "tst_tarvowidgetinit.moc"
