/*
 * Runs the whole client window against a fake server and follows the operator's texts to where
 * they are kept, the local file or the server. Most tests call saveTextFields themselves instead
 * of waiting for the window's timer, then read the file back or look at the frames the server
 * received. A panel tracks its texts in bit masks, 1 for codec 1 and 2 for codec 2: an edit sets a
 * bit in textFieldChanges, a push moves it to textPushPending, and the reply clears it. A save
 * that fails leaves the edit marked. Stored texts and settings must be written before the window
 * is made, since it loads them while being built.
 */
#include "cannedchain.h"
#include "clientfixture.h"
#include "codecwidget.h"
#include "messagerecorder.h"
#include "phonebookdialoggeometry.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"
#include "textfieldfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

// The window's side of the panels' free texts: pushed to the server every
// 5 s, or kept in a file of the client's own; and its settings file.
class TestTextFieldPersistence : public QObject
{
    Q_OBJECT

private slots:
    void localFile();
    void localFileUnwritableKeepsChanges();
    void localFileBeforeEveryPanelIsBuilt();
    void localFileDamagedLosesNothing();
    void serverPushes();
    void serverPushWhileDownIsRetried();
    void editDuringOutageWins_data();
    void editDuringOutageWins();
    void localFileKeepsCutText();
    void settingsRoundTrip();

private:
    // The mode becomes the textPersistence attribute of the configuration: "local", "server" or
    // "none" in these tests.
    std::unique_ptr<TarvoManClt> makeWindow(ClientFixture &fixture, const char *mode);
};

// Writes a configuration with devices 3 and 5 and opens a window on it. The result is null if the
// file cannot be opened, so callers check it before use. A second call on the same fixture
// replaces the file.
std::unique_ptr<TarvoManClt> TestTextFieldPersistence::makeWindow(ClientFixture &fixture, const char *mode)
{
    QFile file(fixture.configPath);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    // The port is taken from the running fake server, so the window connects to this fixture's
    // server.
    file.write("<settings version=\"1\"><server address=\"127.0.0.1\" port=\""
               + QByteArray::number(fixture.server.port()) + "\"/><devices textPersistence=\"" + mode
               + "\"><device id=\"3\"/><device id=\"5\"/></devices></settings>");
    // Closing flushes the buffered text; without it the window could read an incomplete
    // configuration.
    file.close();
    return fixture.makeWindow();
}

void TestTextFieldPersistence::localFile()
{
    ClientFixture fixture;
    const QString path = TextFieldFile::pathFor(fixture.configPath);
    TextFieldFile::DeviceTexts stored;
    stored.insert(5, {QStringLiteral("first\nsecond"), QString()});
    // Device 8 has an entry in the file but none in the configuration, so loading has to cope with
    // a text that no panel can show.
    stored.insert(8, {QStringLiteral("not configured"), QString()});
    QVERIFY(TextFieldFile::write(path, stored));

    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "local");
    QVERIFY(window);
    QCOMPARE(window->timer2->interval(), 10000);
    QVERIFY(window->timer2->isActive());
    TarvoWidget *five = window->devices.value(5);
    QCOMPARE(five->codecWidget1->textField->toPlainText(), QStringLiteral("first\nsecond"));
    // What was loaded is no edit: nothing is written.
    QCOMPARE(five->textFieldChanges, 0);
    // With the file gone, a save that wrote anything would bring it back, which makes its absence
    // a proof that unchanged panels are skipped.
    QFile::remove(path);
    window->saveTextFields(QStringLiteral("local"));
    QVERIFY(!QFileInfo::exists(path));

    QTest::keyClicks(five->codecWidget2->textField, QStringLiteral("x;y"));
    // Typing in codec 2 sets bit 2; codec 1's loaded text stays unmarked.
    QCOMPARE(five->textFieldChanges, 2);
    // Another mode's save leaves the marks alone.
    window->saveTextFields(QStringLiteral("server"));
    QCOMPARE(five->textFieldChanges, 2);
    window->saveTextFields(QStringLiteral("local"));
    QCOMPARE(five->textFieldChanges, 0);
    const QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    // The file had been removed, so there was no entry of device 8 left to carry over, and device
    // 3 has no text and gets no entry. Device 5 is written with both texts, although only codec 2
    // was edited.
    QCOMPARE(back.keys(), QList<unsigned>{5});
    QCOMPARE(back.value(5).texts.codec1, QStringLiteral("first\nsecond"));
    QCOMPARE(back.value(5).texts.codec2, QStringLiteral("x;y"));
}

// A panel not yet built loses nothing to a save meanwhile, and shows its
// text once built.
void TestTextFieldPersistence::localFileBeforeEveryPanelIsBuilt()
{
    ClientFixture fixture;
    const QString path = TextFieldFile::pathFor(fixture.configPath);
    TextFieldFile::DeviceTexts stored;
    stored.insert(3, {QStringLiteral("three"), QString()});
    stored.insert(7, {QString(), QStringLiteral("seven")});
    QVERIFY(TextFieldFile::write(path, stored));
    // The attributes are used when the configuration is written, so they are set first.
    fixture.devicesAttributes = " textPersistence=\"local\"";
    fixture.writeConfiguration("<device id=\"3\"/><device id=\"5\"/><device id=\"7\"/>");

    std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    // The second row comes after the constructor.
    QVERIFY(!window->devices.contains(7));
    TarvoWidget *three = window->devices.value(3);
    QVERIFY(three);
    QCOMPARE(three->codecWidget1->textField->toPlainText(), QStringLiteral("three"));
    // Loading leaves the cursor at the start of the field, so typed characters go in front:
    // "three" becomes "!three".
    QTest::keyClicks(three->codecWidget1->textField, QStringLiteral("!"));
    window->saveTextFields(QStringLiteral("local"));
    QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    // Device 7 has no panel at this moment, so its text can only come from what the file held.
    // Device 5 is empty and gets no entry.
    QCOMPARE(back.keys(), (QList<unsigned>{3, 7}));
    QCOMPARE(back.value(3).texts.codec1, QStringLiteral("!three"));
    QCOMPARE(back.value(7).texts.codec2, QStringLiteral("seven"));

    QVERIFY(ClientFixture::waitForPanels(*window));
    // The text loaded at the start reaches the late panel even though the file was rewritten in
    // between.
    QCOMPARE(window->devices.value(7)->codecWidget2->textField->toPlainText(), QStringLiteral("seven"));
    QTest::keyClicks(window->devices.value(7)->codecWidget2->textField, QStringLiteral("?"));
    window->saveTextFields(QStringLiteral("local"));
    back = TextFieldFile::read(path);
    QCOMPARE(back.keys(), (QList<unsigned>{3, 7}));
    QCOMPARE(back.value(7).texts.codec2, QStringLiteral("?seven"));
}

void TestTextFieldPersistence::localFileUnwritableKeepsChanges()
{
    ClientFixture fixture;
    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "local");
    QVERIFY(window);
    window->resize(520, 160);
    // The note and the status label can only report themselves visible inside a shown window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    TarvoWidget *three = window->devices.value(3);
    MessageRecorder log;
    QTest::keyClicks(three->codecWidget1->textField, QStringLiteral("a"));
    // The directory "missing" does not exist, so opening the file for writing fails.
    window->textFieldsPath = fixture.dir.filePath(QStringLiteral("missing/t.xml"));
    // Three ticks fail: the edit stays marked, one warning says why, and
    // the status bar shows it beside the link's state.
    for (int tick = 0; tick < 3; ++tick) {
        window->saveTextFields(QStringLiteral("local"));
        QCOMPARE(three->textFieldChanges, 1);
    }
    // The path is read while it still points to the missing directory, because the expected
    // message contains it. Three failures must give one warning, not one per tick.
    QCOMPARE(log.logged(QStringLiteral(" warn  \"Client::writeTextFields(filename=%1, error=")
                            .arg(window->textFieldsPath))
                 .size(),
             1);
    auto *note = window->statusBar()->findChild<QLabel *>(QStringLiteral("textFieldsStatus"));
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Text fields cannot be saved"));
    QVERIFY(window->statusLabel->isVisible());
    // Laid out whole before the picture is taken.
    QTRY_VERIFY(note->width() >= note->sizeHint().width());
    QVERIFY(window->grab().save(QStringLiteral(TARVO_SCREENSHOT_DIR "/textfields-unsaved.png")));

    // A writable path lets the next save through: the kept edit is written, its mark goes, and the
    // note disappears without any further action.
    window->textFieldsPath = fixture.dir.filePath(QStringLiteral("t.xml"));
    window->saveTextFields(QStringLiteral("local"));
    QCOMPARE(three->textFieldChanges, 0);
    QVERIFY(QFileInfo::exists(window->textFieldsPath));
    QVERIFY(!note->isVisible());
}

void TestTextFieldPersistence::localFileDamagedLosesNothing()
{
    ClientFixture fixture;
    const QString path = TextFieldFile::pathFor(fixture.configPath);
    // The bare & makes the second line invalid XML. The entries after it must still be read, among
    // them one for device 8, which has no panel.
    const QByteArray damaged = "<settings version=\"1\"><devices>\n"
                               "<device id=\"3\"><codec index=\"1\">Salt & pepper</codec></device>\n"
                               "<device id=\"5\"><codec index=\"2\">after</codec></device>\n"
                               "<device id=\"8\"><codec index=\"1\">no panel</codec></device>\n"
                               "</devices></settings>";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    // The recorder has to exist before the window does, because the warning is logged while the
    // file is loaded.
    MessageRecorder log;
    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "local");
    QVERIFY(window);
    QCOMPARE(log.logged(QStringLiteral(" warn  \"Client::readTextFields(filename=%1) XML error at "
                                       "line 2, column")
                            .arg(path))
                 .size(),
             1);
    TarvoWidget *three = window->devices.value(3);
    TarvoWidget *five = window->devices.value(5);
    QCOMPARE(three->codecWidget1->textField->toPlainText(), QStringLiteral("Salt & pepper"));
    QCOMPARE(five->codecWidget2->textField->toPlainText(), QStringLiteral("after"));

    QTest::keyClicks(five->codecWidget1->textField, QStringLiteral("x"));
    window->saveTextFields(QStringLiteral("local"));
    // Before the damaged file is replaced, its bytes are kept in a .bak copy, so whatever the
    // reader could not make out is not lost.
    QFile backup(path + QStringLiteral(".bak"));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), damaged);
    const QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    // Device 8 is carried over from the file though no panel holds its text, and the ampersand is
    // now written in a form that reads back.
    QCOMPARE(back.keys(), (QList<unsigned>{3, 5, 8}));
    QCOMPARE(back.value(3).texts.codec1, QStringLiteral("Salt & pepper"));
    QCOMPARE(back.value(5).texts.codec1, QStringLiteral("x"));
    QCOMPARE(back.value(5).texts.codec2, QStringLiteral("after"));
    QCOMPARE(back.value(8).texts.codec1, QStringLiteral("no panel"));
}

void TestTextFieldPersistence::serverPushes()
{
    ClientFixture fixture;
    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "server");
    QVERIFY(window);
    QCOMPARE(window->timer2->interval(), 5000);
    QVERIFY(fixture.server.waitForConnections(1));
    QTRY_COMPARE(window->client.state(), int(RpcConnection::ConnectedState));
    TarvoWidget *three = window->devices.value(3);
    TarvoWidget *five = window->devices.value(5);
    // The text is picked for its encoding: letters outside ASCII, a line break, and a semicolon,
    // which also ends a field in the protocol.
    five->codecWidget2->textField->setPlainText(QString::fromUtf8("\xc3\xa9t\xc3\xa9\nB;2"));
    five->codecWidget1->textField->setPlainText(QStringLiteral("A"));
    three->codecWidget1->textField->setPlainText(QStringLiteral("C"));
    QCOMPARE(five->textFieldChanges, 3);
    // Other requests that name textField may have been sent already, so only those after this
    // count are compared.
    const int before = int(fixture.server.requests("textField").size());
    window->saveTextFields(QStringLiteral("server"));
    // No reply can have been handled yet, so the state in between is visible: both bits have moved
    // from changed to pending, and pushedText holds the text under way, with index 1 for codec 2.
    QCOMPARE(five->textFieldChanges, 0);
    QCOMPARE(five->textPushPending, 3);
    QCOMPARE(five->pushedText[1], QString::fromUtf8("\xc3\xa9t\xc3\xa9\nB;2"));
    QTRY_COMPARE(int(fixture.server.requests("textField").size()), before + 3);
    const QList<FakeFrame> pushes = fixture.server.requests("textField");
    // Devices in ascending id order, codec 1 before codec 2.
    QCOMPARE(pushes.at(before).body, QByteArray("PARAM;codec:codec.1;target:device.3;textField:C;"));
    QCOMPARE(pushes.at(before + 1).body, QByteArray("PARAM;codec:codec.1;target:device.5;textField:A;"));
    // The line break travels as 0x1F and the semicolon gets a backslash so that it does not end
    // the field. The literal is split before the B, which would otherwise be read as a hex digit
    // of the escape.
    QCOMPARE(pushes.at(before + 2).body,
             QByteArray("PARAM;codec:codec.2;target:device.5;textField:\xc3\xa9t\xc3\xa9\x1f"
                        "B\\;2;"));
    // The replies end the bookkeeping of the pushes.
    QTRY_COMPARE(five->textPushPending, 0);
    QVERIFY(five->pushedText[1].isEmpty());
}

void TestTextFieldPersistence::serverPushWhileDownIsRetried()
{
    ClientFixture fixture;
    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "server");
    QVERIFY(window);
    TarvoWidget *three = window->devices.value(3);
    // Not connected yet: the push cannot go out and stays marked.
    window->client.disconnect();
    three->codecWidget2->textField->setPlainText(QStringLiteral("kept"));
    window->saveTextFields(QStringLiteral("server"));
    // The bit for codec 2 stays in the changes, where the next save finds it, and nothing is
    // pending because no reply can come.
    QCOMPARE(three->textFieldChanges, 2);
    QCOMPARE(three->textPushPending, 0);
}

void TestTextFieldPersistence::editDuringOutageWins_data()
{
    QTest::addColumn<bool>("pushedBeforeOutage");
    QTest::newRow("typed while the link is down") << false;
    QTest::newRow("push lost with the link") << true;
}

// The operator's text outlives a link outage: neither the initialisation
// nor an event puts the server's old copy over it, and it reaches the
// server once the link is back.
void TestTextFieldPersistence::editDuringOutageWins()
{
    QFETCH(bool, pushedBeforeOutage);
    ClientFixture fixture;
    CannedChain::Device device;
    device.textFields = "codec.1\x1E" "server copy";
    CannedChain::answer(fixture.server, device);
    // The server lists device 3 alone, so that is the panel that gets initialised, although device
    // 5 is configured too.
    fixture.server.reply("LIST:device", "PARAM;device:" + ClientFixture::deviceRecords({3}) + ";return:OK;");
    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "server");
    QVERIFY(window);
    TarvoWidget *three = window->devices.value(3);
    // Connecting and initialising can take longer than the five seconds QTRY_COMPARE allows, hence
    // the longer limits here and below.
    QTRY_COMPARE_WITH_TIMEOUT(three->panelState, int(PanelState::PanelReady), 15000);
    QPlainTextEdit *field = three->codecWidget1->textField;
    QCOMPARE(field->toPlainText(), QStringLiteral("server copy"));
    const QByteArray typedPush = "codec:codec.1;target:device.3;textField:typed;";

    if (pushedBeforeOutage) {
        // The server never answers the push before the link goes.
        fixture.server.ignore(typedPush);
        field->setPlainText(QStringLiteral("typed"));
        window->saveTextFields(QStringLiteral("server"));
        QVERIFY(fixture.server.waitForFrames(1));
        QTRY_COMPARE(fixture.server.requests(typedPush).size(), 1);
        // The push is out but unanswered, so the text is pending and no longer counted as changed.
        // Losing the link now must not lose the text.
        QCOMPARE(three->textPushPending, 1);
        fixture.server.closeConnection();
        QTRY_COMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
        // A default answer replaces the ignore rule, so that the repeated push after the outage
        // gets its reply.
        fixture.server.answer(typedPush, FakeServer::Answer());
    } else {
        fixture.server.closeConnection();
        QTRY_COMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
        field->setPlainText(QStringLiteral("typed"));
        window->saveTextFields(QStringLiteral("server"));
        // The save could not send anything and leaves codec 1 marked.
        QCOMPARE(three->textFieldChanges, 1);
    }
    // This is 1 if the text was pushed before the outage and 0 if it was typed during it, so one
    // more push is expected in either case.
    const int pushesBefore = int(fixture.server.requests(typedPush).size());

    // The link comes back and the panel reads the server's text fields.
    QVERIFY(fixture.server.waitForConnections(2, 15000));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.initialisations(3), 2, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(three->panelState, int(PanelState::PanelReady), 15000);
    // The second reading of the texts proves that the server's old copy was offered again and
    // turned down, not merely absent.
    QVERIFY(fixture.server.requests("LIST:textField;").size() >= 2);
    QCOMPARE(field->toPlainText(), QStringLiteral("typed"));
    // Another console's old text arrives before the push: the operator's
    // stays. Events arrive in order, so once codec 2's shows, codec 1's
    // has been handled.
    fixture.server.sendSignal("EVENT;eventType:textField;source:device.3;codec:codec.1;textField:server copy;");
    fixture.server.sendSignal("EVENT;eventType:textField;source:device.3;codec:codec.2;textField:other;");
    // Codec 2 has no unsaved edit, so the event may change it; the same kind of event for codec 1
    // must have no effect.
    QTRY_COMPARE(three->codecWidget2->textField->toPlainText(), QStringLiteral("other"));
    QCOMPARE(field->toPlainText(), QStringLiteral("typed"));

    // The window's next push takes the operator's text to the server.
    QTRY_COMPARE_WITH_TIMEOUT(int(fixture.server.requests(typedPush).size()), pushesBefore + 1, 15000);
    QTRY_COMPARE(three->textPushPending, 0);
    QCOMPARE(three->textFieldChanges, 0);
    QCOMPARE(field->toPlainText(), QStringLiteral("typed"));
    // The old copy must not have been sent back at any point, as that would have overwritten the
    // operator's text for other consoles.
    QVERIFY(fixture.server.requests("textField:server copy;").isEmpty());
}

// A text too long to show whole is loaded cut, and a save after another
// edit writes it back whole.
void TestTextFieldPersistence::localFileKeepsCutText()
{
    ClientFixture fixture;
    const QString path = TextFieldFile::pathFor(fixture.configPath);
    // 100000 letters, a line break and "end" make 100004 characters. The last line shows whether
    // the tail survives.
    const QString longText = QString(100000, QLatin1Char('L')) + QStringLiteral("\nend");
    TextFieldFile::DeviceTexts stored;
    stored.insert(5, {longText, QString()});
    QVERIFY(TextFieldFile::write(path, stored));

    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "local");
    QVERIFY(window);
    TarvoWidget *five = window->devices.value(5);
    // The field holds a shortened text, under 5000 characters, and cutting it must not count as an
    // edit.
    QVERIFY(five->codecWidget1->isTextFieldCut());
    QVERIFY(five->codecWidget1->textField->toPlainText().size() < 5000);
    QCOMPARE(five->textFieldChanges, 0);

    QTest::keyClicks(five->codecWidget2->textField, QStringLiteral("two"));
    window->saveTextFields(QStringLiteral("local"));
    QCOMPARE(five->textFieldChanges, 0);
    const QMap<unsigned, TextFieldFile::Read> back = TextFieldFile::read(path);
    // Editing codec 2 writes the whole entry of device 5. Codec 1's part must come from the full
    // text; taken from the field, it would store the cut version for good.
    QCOMPARE(back.value(5).texts.codec1, longText);
    QCOMPARE(back.value(5).texts.codec2, QStringLiteral("two"));
}

void TestTextFieldPersistence::settingsRoundTrip()
{
    ClientFixture fixture;
    // The geometry is shared by the whole process, so it is reset to keep earlier changes out of
    // this test.
    PhoneBookDialogGeometry::shared() = PhoneBookDialogGeometry();
    {
        std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "none");
        QVERIFY(window);
        QVERIFY(!window->timer2->isActive());
        window->resize(640, 480);
        PhoneBookDialogGeometry::shared().setWidth(500);
        PhoneBookDialogGeometry::shared().nameColWidth = 120;
        // The inner block ends right after this, so the first window is gone before the second one
        // is built.
        QVERIFY(window->writeSettings(window->settingsPath()));
    }
    // With the shared values reset and the configuration rewritten without any sizes, the values
    // checked below can only come from the saved settings.
    PhoneBookDialogGeometry::shared() = PhoneBookDialogGeometry();
    std::unique_ptr<TarvoManClt> window = makeWindow(fixture, "none");
    QVERIFY(window);
    // No smaller than the window can be shown.
    QCOMPARE(window->size(), QSize(640, 480).expandedTo(window->minimumSizeHint()));
    QCOMPARE(PhoneBookDialogGeometry::shared().width, 500);
    // The test set the width and the name column but not the height, which is expected to be 418
    // after the round trip.
    QCOMPARE(PhoneBookDialogGeometry::shared().height, 418);
    QCOMPARE(PhoneBookDialogGeometry::shared().nameColWidth, 120);
}

QTEST_MAIN(TestTextFieldPersistence)
#include "tst_textfieldpersistence.moc"
