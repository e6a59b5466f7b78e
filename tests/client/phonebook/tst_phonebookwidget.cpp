/*
 * Checks the dialog's behaviour page by page, reading its public members after clicks, key presses
 * and direct setPage() calls. Tests that need no data pass a null client; the others use a fixture
 * whose fake server returns prepared answers and records the requests it gets. Two values on the
 * dialog link the tests: callEntry, which goes in as the call so far and comes out as the chosen
 * one, and the geometry record, which carries size, column width and last dial page from one
 * dialog to the next. Tests that run exec() set up a ModalAnswer first, because exec() doesn't
 * return until the dialog is closed.
 */
#include "dialnumberwidget.h"
#include "managecontactwidget.h"
#include "modalanswer.h"
#include "phonebookdialoggeometry.h"
#include "phonebookfixture.h"
#include "phonebookwidget.h"
#include "selectcontactwidget.h"
#include "selecthistorywidget.h"
#include "selectnumberwidget.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTest>

// The dialog: its pages, buttons, navigation, the result of each way of
// choosing a call, and the geometry kept between openings.
class TestPhoneBookWidget : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    // QTest runs a slot ending in _data as the source of rows for the test slot of the same name,
    // not as a test of its own.
    void buttonsPerPage_data();
    void buttonsPerPage();
    void pageButtonIcons();
    void navigation();
    void backLeadsToLastDialPage();
    void cancelOnEditorReturnsToList();
    void escapeRejectsFromEveryPage();
    void okOnKeypadKeepsTheRest_data();
    void okOnKeypadKeepsTheRest();
    void keypadButtonDiscardsTyping();
    void resultOfEachWay_data();
    void resultOfEachWay();
    void firstOpening();
    void geometryKeptBetweenOpenings();
    void geometrySetters();
    void nameColumnFollowsOperator();

private:
    static QString visibleButtons(const PhoneBookWidget &dialog);
};

// Packs the visibility of eight buttons into one string, so that a failed comparison shows the
// whole row at once. Positions are fixed: the four page buttons as 1 to 4, then O, D, C and B for
// OK, Dial, Cancel and Back, with a dash for a hidden one. The list page gives "12-4---B".
QString TestPhoneBookWidget::visibleButtons(const PhoneBookWidget &dialog)
{
    QString shown;
    // isVisibleTo() asks whether a button would show if the dialog did. The dialog is not shown in
    // these tests, so isVisible() would be false for every button.
    for (int i = 0; i < 4; ++i)
        shown += dialog.pageButtons[i]->isVisibleTo(&dialog) ? QChar('1' + i) : QChar('-');
    shown += dialog.okButton->isVisibleTo(&dialog) ? QLatin1Char('O') : QLatin1Char('-');
    shown += dialog.callButton->isVisibleTo(&dialog) ? QLatin1Char('D') : QLatin1Char('-');
    shown += dialog.cancelButton->isVisibleTo(&dialog) ? QLatin1Char('C') : QLatin1Char('-');
    shown += dialog.backButton->isVisibleTo(&dialog) ? QLatin1Char('B') : QLatin1Char('-');
    return shown;
}

void TestPhoneBookWidget::construction()
{
    PhoneBookWidget dialog(nullptr);
    QCOMPARE(dialog.currentPage, 0);
    QCOMPARE(dialog.lastDialPage, 0);
    // -1 means that no width has been set yet; applying a geometry and showing the dialog replaces
    // it, as firstOpening() checks.
    QCOMPARE(dialog.nameColWidth, -1);
    QCOMPARE(dialog.deviceModel, -1);
    QCOMPARE(dialog.deviceOptions, 0);
    QCOMPARE(dialog.coding.algorithm, -1);
    QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);
    QVERIFY(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    // The title stays empty until a page is set, even though currentPage already reads 0.
    QCOMPARE(dialog.windowTitle(), QString());
    for (const QPushButton *button : dialog.pageButtons) {
        QCOMPARE(button->size(), QSize(40, 40));
        QCOMPARE(button->text(), QString());
    }
    QCOMPARE(dialog.okButton->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.callButton->text(), QStringLiteral("&Dial"));
    QCOMPARE(dialog.cancelButton->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog.backButton->text(), QStringLiteral("&Back"));
    QCOMPARE(dialog.okButton->width(), 70);

    CodingParameters coding;
    coding.algorithm = 17;
    CallHistoryEntry call;
    call.numbers = {QStringLiteral("301")};
    // Values differ from the defaults checked above, so an argument that is dropped or swapped
    // shows up.
    PhoneBookWidget withContext(nullptr, 14, 0x20, coding, QStringLiteral("POTS"), call);
    QCOMPARE(withContext.deviceModel, 14);
    QCOMPARE(withContext.deviceOptions, 0x20);
    QCOMPARE(withContext.coding.algorithm, 17);
    QCOMPARE(withContext.networkName, QStringLiteral("POTS"));
    QCOMPARE(withContext.callEntry.numbers, QStringList{"301"});
}

void TestPhoneBookWidget::buttonsPerPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("stackIndex");
    QTest::addColumn<QString>("buttons");
    // Pages 4 and 5 share stack index 4: adding and editing use one editor widget and differ in
    // the title. The page number therefore can't be worked out from the stack index.
    QTest::newRow("0") << 0 << "Dial a number" << 0 << "1234O-C-";
    QTest::newRow("1") << 1 << "Select a contact" << 1 << "1234O-C-";
    QTest::newRow("2") << 2 << "Call history" << 2 << "1234-DC-";
    QTest::newRow("3") << 3 << "Manage contact list" << 3 << "12-4---B";
    QTest::newRow("4") << 4 << "Add a contact" << 4 << "----O-C-";
    QTest::newRow("5") << 5 << "Edit a contact" << 4 << "----O-C-";
}

void TestPhoneBookWidget::buttonsPerPage()
{
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(int, stackIndex);
    QFETCH(QString, buttons);
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(page, QString());
    QCOMPARE(dialog.currentPage, page);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.stack->currentIndex(), stackIndex);
    QCOMPARE(visibleButtons(dialog), buttons);
    // Hidden, never disabled.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        QVERIFY(button->isEnabled());
}

void TestPhoneBookWidget::pageButtonIcons()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(0, QString());
    QCOMPARE(dialog.pageButtons[0]->accessibleName(), QStringLiteral("Dial a number"));
    QCOMPARE(dialog.pageButtons[3]->accessibleName(), QStringLiteral("Manage contact list"));
    QCOMPARE(dialog.pageButtons[0]->iconSize(), QSize(30, 30));
    QVERIFY(!dialog.pageButtons[0]->icon().isNull());
    // The cache key identifies an icon's contents, so a different key after the page change shows
    // that the button got another picture and not just another name.
    const qint64 dialIcon = dialog.pageButtons[0]->icon().cacheKey();
    dialog.setPage(3, QString());
    QCOMPARE(dialog.pageButtons[0]->accessibleName(), QStringLiteral("Add a contact"));
    QCOMPARE(dialog.pageButtons[1]->accessibleName(), QStringLiteral("Edit a contact"));
    QCOMPARE(dialog.pageButtons[3]->accessibleName(), QStringLiteral("Delete a contact"));
    QVERIFY(dialog.pageButtons[0]->icon().cacheKey() != dialIcon);
    // A pixmap whose resource can't be loaded is null rather than an error, so a missing image
    // would otherwise go unnoticed until someone sees an empty button.
    for (const char *image : {":/images/dial_pad_96x96.png", ":/images/call_liste.png",
                              ":/images/call_history_96x96.png", ":/images/contacts.png",
                              ":/images/add_contact_96x96.png", ":/images/edit_96x96.png",
                              ":/images/discard_96x96.png", ":/images/outgoing_36x36.png",
                              ":/images/incoming_36x36.png"}) {
        QVERIFY2(!QPixmap(QString::fromLatin1(image)).isNull(), image);
    }
}

void TestPhoneBookWidget::navigation()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:"
                                               + PhoneBookFixture::list({"Zoe", "Adam"}) + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(0, QString());

    // The same button means different things on different pages: button 1 opens the contacts from
    // a dial page but edits the selected contact on the list page.
    const auto click = [&](int button) { QTest::mouseClick(dialog.pageButtons[button], Qt::LeftButton); };
    dialog.show();
    click(1);
    QCOMPARE(dialog.currentPage, 1);
    click(2);
    QCOMPARE(dialog.currentPage, 2);
    // Waits for the first history request to arrive, so that the repeated click below is judged
    // against a known count of one.
    QVERIFY(fixture.waitForRequests("target:history", 1));
    // The history button on the history page does nothing: no second request,
    // not even before the list that the next page asks for.
    click(2);
    click(3);
    QCOMPARE(dialog.currentPage, 3);
    QTRY_COMPARE(dialog.contactListPage->table->rowCount(), 2);
    // The list that the next page asked for has been answered by now. A second history request
    // would have been sent before it on the same client, so it would be counted here.
    QCOMPARE(fixture.server.requests("target:history").size(), 1);
    // The server sends Zoe before Adam, yet row 1 is Zoe: the list is shown sorted by name.
    dialog.contactListPage->table->setCurrentCell(1, 0);
    click(1); // edit
    QCOMPARE(dialog.currentPage, 5);
    QCOMPARE(dialog.contactEditor->nameField->text(), QStringLiteral("Zoe"));
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    QCOMPARE(dialog.currentPage, 3);
    click(0); // add
    QCOMPARE(dialog.currentPage, 4);
    // The editor has just held "Zoe", so this also checks that adding starts with a cleared name
    // field.
    QCOMPARE(dialog.contactEditor->nameField->text(), QString());
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    QCOMPARE(dialog.currentPage, 3);
    // Edit with no contact selected opens an empty editor.
    dialog.contactListPage->table->setCurrentCell(-1, -1);
    click(1);
    QCOMPARE(dialog.currentPage, 5);
    QCOMPARE(dialog.contactEditor->nameField->text(), QString());
    // Cancel in the editor was clicked twice above and must have led back to the list without
    // closing the dialog.
    QVERIFY(dialog.isVisible());
}

void TestPhoneBookWidget::backLeadsToLastDialPage()
{
    PhoneBookWidget dialog(nullptr);
    // Setting page 1 records it as the last dial page, and page 3 leaves that record alone, so
    // Back returns to 1.
    dialog.setPage(1, QString());
    dialog.setPage(3, QString());
    QTest::mouseClick(dialog.backButton, Qt::LeftButton);
    QCOMPARE(dialog.currentPage, 1);

    PhoneBookWidget fromHistory(nullptr);
    PhoneBookDialogGeometry geometry;
    // Opening on the history shows page 2 but doesn't record it; the last dial page stays 0, and
    // so Back from the list leads to the keypad.
    geometry.lastDialPage = 2;
    fromHistory.applyGeometry(geometry);
    QCOMPARE(fromHistory.currentPage, 2);
    fromHistory.setPage(3, QString());
    QTest::mouseClick(fromHistory.backButton, Qt::LeftButton);
    QCOMPARE(fromHistory.currentPage, 0);
    // Back means nothing elsewhere.
    fromHistory.setPage(4, QString());
    // The Back button is hidden on page 4, so the slot is called by name instead of by a click.
    QMetaObject::invokeMethod(&fromHistory, "backClicked");
    QCOMPARE(fromHistory.currentPage, 4);
}

void TestPhoneBookWidget::cancelOnEditorReturnsToList()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(5, QStringLiteral("Anna"));
    // The request for Anna's numbers must be in before the frames are counted, or it would be
    // added to the count taken after Cancel.
    QVERIFY(fixture.waitForRequests("LIST:numbers", 1));
    const int before = int(fixture.server.frames.size());
    dialog.contactEditor->nameField->setText(QStringLiteral("Changed"));
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    QCOMPARE(dialog.currentPage, 3);
    QVERIFY(fixture.waitForRequests("LIST:bookEntry", 1));
    // Gives an unwanted frame, such as one storing the changed name, time to arrive before the
    // count is compared.
    QTest::qWait(50);
    QCOMPARE(fixture.server.frames.size(), before + 1); // the list only
    QCOMPARE(dialog.result(), 0);
    // Cancel on the list itself does nothing.
    QMetaObject::invokeMethod(&dialog, "cancelClicked");
    QCOMPARE(dialog.currentPage, 3);
}

void TestPhoneBookWidget::escapeRejectsFromEveryPage()
{
    // Covers pages 4 and 5 as well, where the Cancel button merely goes back to the list: Escape
    // closes the dialog from there too. Each page gets a new dialog, so no result is left over
    // from the one before.
    for (int page = 0; page <= 5; ++page) {
        PhoneBookWidget dialog(nullptr);
        dialog.setPage(page, QString());
        // Set up before exec(), which blocks in its own event loop; the key press has to come from
        // inside that loop.
        ModalAnswer escape([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(escape.answered());
    }
}

void TestPhoneBookWidget::okOnKeypadKeepsTheRest_data()
{
    QTest::addColumn<int>("key"); // 0: the OK button clicked
    QTest::newRow("OK button") << 0;
    QTest::newRow("Return in a number field") << int(Qt::Key_Return);
    QTest::newRow("Enter in a number field") << int(Qt::Key_Enter);
}

// The keypad replaces the name and numbers of callEntry and leaves its other fields as they were.
// The entry is filled with values that are easy to recognise beforehand, so that a field wrongly
// reset is noticed.
void TestPhoneBookWidget::okOnKeypadKeepsTheRest()
{
    QFETCH(int, key);
    PhoneBookWidget dialog(nullptr);
    dialog.callEntry.name = QStringLiteral("Before");
    dialog.callEntry.numbers = {QStringLiteral("1")};
    dialog.callEntry.network = QStringLiteral("eth.0");
    dialog.callEntry.duration = 42;
    dialog.callEntry.direction = 1;
    dialog.callEntry.txCodec.algorithm = 19;
    // Kept for the comparison at the end, to show that accepting the keypad doesn't stamp the call
    // with a new time.
    const QDateTime stamp = dialog.callEntry.timestamp;
    // Setting the page copies callEntry's numbers into the fields, so the entry has to be filled
    // before this call.
    dialog.setPage(0, QString());
    QCOMPARE(dialog.dialPage->numberFields[0]->text(), QStringLiteral("1"));
    // Spaces are removed and empty fields skipped: " 12 34 ", an empty field and "5678" become the
    // two numbers "1234" and "5678", with no gap between them.
    dialog.dialPage->numberFields[0]->setText(QStringLiteral(" 12 34 "));
    dialog.dialPage->numberFields[1]->setText(QString());
    dialog.dialPage->numberFields[2]->setText(QStringLiteral("5678"));
    // Return and Enter are sent to a number field, not to the OK button, and must accept the
    // dialog with the same result as a click.
    if (key)
        QTest::keyClick(dialog.dialPage->numberFields[2], Qt::Key(key));
    else
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.callEntry.name, QString());
    QCOMPARE(dialog.callEntry.numbers, (QStringList{"1234", "5678"}));
    QCOMPARE(dialog.callEntry.network, QStringLiteral("eth.0"));
    QCOMPARE(dialog.callEntry.duration, 42);
    QCOMPARE(dialog.callEntry.direction, 1);
    QCOMPARE(dialog.callEntry.txCodec.algorithm, 19);
    QCOMPARE(dialog.callEntry.timestamp, stamp);
}

void TestPhoneBookWidget::keypadButtonDiscardsTyping()
{
    PhoneBookWidget dialog(nullptr);
    dialog.callEntry.numbers = {QStringLiteral("301"), QStringLiteral("302")};
    dialog.setPage(0, QString());
    dialog.dialPage->numberFields[0]->setText(QStringLiteral("999"));
    dialog.dialPage->numberFields[3]->setText(QStringLiteral("888"));
    // Clicking the keypad button on the keypad page loads the fields again from callEntry: 999
    // turns back into 301, 302 stays, and the 888 in a field without a stored number is emptied.
    // The history button, by contrast, does nothing on its own page.
    QTest::mouseClick(dialog.pageButtons[0], Qt::LeftButton);
    QCOMPARE(dialog.dialPage->numberFields[0]->text(), QStringLiteral("301"));
    QCOMPARE(dialog.dialPage->numberFields[1]->text(), QStringLiteral("302"));
    QCOMPARE(dialog.dialPage->numberFields[3]->text(), QString());
}

void TestPhoneBookWidget::resultOfEachWay_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("network");
    // The entry starts with network "pots.0". The keypad and the contacts keep it, while a call
    // from the history brings its own, "eth.1".
    QTest::newRow("keypad") << 0 << QString() << QStringList{"5551234"} << "pots.0";
    QTest::newRow("contact") << 1 << "Zoe" << QStringList{"301", "302"} << "pots.0";
    QTest::newRow("history") << 2 << "Studio B" << QStringList{"sip:b@10.0.0.2"} << "eth.1";
    // OK on the contacts page with no row selected still accepts the dialog, leaving name and
    // numbers empty.
    QTest::newRow("nothing chosen") << 1 << QString() << QStringList{} << "pots.0";
}

void TestPhoneBookWidget::resultOfEachWay()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QStringList, numbers);
    QFETCH(QString, network);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:"
                                               + PhoneBookFixture::list({"Zoe|301,302", "Adam|401"})
                                               + ";");
    fixture.server.reply("LIST:callEntry",
                         "PARAM;return:OK;callEntry:"
                             + PhoneBookFixture::list(
                                 {"2026-12-17T10:00:00Z|outgoing|65|10.0.0.9|eth.1|Studio B|"
                                  "sip:b@10.0.0.2|OPUS/48000/stereo/128000||normal|audio.1"})
                             + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.networkName = QStringLiteral("POTS");
    dialog.callEntry.network = QStringLiteral("pots.0");
    PhoneBookDialogGeometry geometry;
    geometry.lastDialPage = page;
    dialog.applyGeometry(geometry);

    // Empty expected numbers mark the row in which no contact is selected before OK.
    const bool choose = !numbers.isEmpty();
    // Runs while exec() below is waiting, and reaches the local variables by reference; they all
    // live until exec() has returned.
    ModalAnswer answer([&](QWidget *) {
        switch (page) {
        case 0:
            dialog.dialPage->numberFields[0]->setText(QStringLiteral("555 1234"));
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            break;
        // The wait's result is dropped on purpose. If the rows never come, the checks after exec()
        // fail, whereas leaving early here would keep the dialog open and exec() waiting.
        case 1:
            (void)QTest::qWaitFor([&] { return dialog.selectNumberPage->table->rowCount() == 2; });
            if (choose)
                dialog.selectNumberPage->table->setCurrentCell(1, 0); // Zoe, after Adam
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            break;
        // The history page shows Dial in place of OK. No row is selected here, so the page must
        // offer its one call by itself.
        default:
            (void)QTest::qWaitFor([&] { return dialog.historyPage->entries.size() == 1; });
            QTest::mouseClick(dialog.callButton, Qt::LeftButton);
        }
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.currentPage, page);
    QCOMPARE(dialog.callEntry.name, name);
    QCOMPARE(dialog.callEntry.numbers, numbers);
    QCOMPARE(dialog.callEntry.network, network);
    // A call taken from the history replaces the whole entry, not just name and numbers, so
    // duration, device and codec are checked too.
    if (page == 2) {
        QCOMPARE(dialog.callEntry.duration, 65);
        QCOMPARE(dialog.callEntry.device, QStringLiteral("10.0.0.9"));
        QCOMPARE(dialog.callEntry.txCodec.algorithm, 19);
    }
    // A contact page of "POTS" asked for telephone numbers.
    if (page == 1)
        QVERIFY(fixture.lastRequest("LIST:bookEntry").contains("type:telephony;"));
}

void TestPhoneBookWidget::firstOpening()
{
    PhoneBookWidget dialog(nullptr);
    dialog.applyGeometry(PhoneBookDialogGeometry());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // 350 wide, or as wide as the pages need to show their texts whole.
    const int width = qMax(350, dialog.minimumSizeHint().width());
    QCOMPARE(dialog.size(), QSize(width, 418));
    QCOMPARE(dialog.minimumSize(), QSize(width, 418));
    QCOMPARE(dialog.currentPage, 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dial a number"));
    // The name column starts at half the opening width, rounded down: 175 for a dialog 350 wide.
    QCOMPARE(dialog.nameColWidth, width / 2);
    QCOMPARE(dialog.selectNumberPage->table->horizontalHeader()->sectionSize(0), width / 2);
}

void TestPhoneBookWidget::geometryKeptBetweenOpenings()
{
    PhoneBookDialogGeometry shared;
    int firstWidth = 0;
    {
        PhoneBookWidget dialog(nullptr);
        dialog.applyGeometry(shared);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Taken before the dialog is resized to 500, because the column keeps half of the opening
        // width: it is checked below against firstWidth / 2, not against 250.
        firstWidth = dialog.width();
        dialog.setPage(1, QString());
        dialog.resize(500, 600);
        dialog.setPage(2, QString()); // the history page never records itself
        // Copied before the block ends, as the dialog is destroyed there. What the next dialog
        // knows comes from this record alone.
        shared = PhoneBookDialogGeometry::fromDialog(dialog);
    }
    QCOMPARE(shared.width, 500);
    QCOMPARE(shared.height, 600);
    QCOMPARE(shared.lastDialPage, 1);
    QCOMPARE(shared.nameColWidth, firstWidth / 2);

    PhoneBookWidget again(nullptr);
    again.applyGeometry(shared);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), QSize(500, 600));
    QCOMPARE(again.currentPage, 1);
    QCOMPARE(again.windowTitle(), QStringLiteral("Select a contact"));
    QCOMPARE(again.selectNumberPage->table->horizontalHeader()->sectionSize(0), firstWidth / 2);

    // Opened on the history, closed there: the next opening starts on the keypad.
    PhoneBookDialogGeometry forced = PhoneBookDialogGeometry();
    forced.lastDialPage = 2;
    PhoneBookWidget history(nullptr);
    history.applyGeometry(forced);
    // Page 2 was asked for by the record but isn't written back to it.
    QCOMPARE(PhoneBookDialogGeometry::fromDialog(history).lastDialPage, 0);
    // The shared record starts at the defaults.
    QCOMPARE(PhoneBookDialogGeometry::shared().width, 350);
    // Compares addresses: repeated calls must return the same object, not equal copies.
    QCOMPARE(&PhoneBookDialogGeometry::shared(), &PhoneBookDialogGeometry::shared());
}

void TestPhoneBookWidget::geometrySetters()
{
    PhoneBookDialogGeometry geometry;
    // The setters hold values to a minimum of 350 by 418: 200 becomes 350 and 300 becomes 418,
    // while 640 and 480 pass unchanged.
    geometry.setWidth(200);
    geometry.setHeight(300);
    QCOMPARE(geometry.width, 350);
    QCOMPARE(geometry.height, 418);
    geometry.setWidth(640);
    geometry.setHeight(480);
    QCOMPARE(geometry.width, 640);
    QCOMPARE(geometry.height, 480);

    // A dialog made smaller than its minimum by hand reports the minimum.
    PhoneBookWidget dialog(nullptr);
    dialog.applyGeometry(PhoneBookDialogGeometry());
    // The minimum is lifted first, because resize() would otherwise stop at it and the dialog
    // would never get as small as 100 by 100.
    dialog.setMinimumSize(0, 0);
    dialog.resize(100, 100);
    dialog.setMinimumSize(350, 418);
    const PhoneBookDialogGeometry kept = PhoneBookDialogGeometry::fromDialog(dialog);
    // Compared with >= because the pages' texts may need more than 350.
    QVERIFY(kept.width >= 350);
    QVERIFY(kept.height >= 418);
}

void TestPhoneBookWidget::nameColumnFollowsOperator()
{
    PhoneBookWidget dialog(nullptr);
    dialog.applyGeometry(PhoneBookDialogGeometry());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Resizing the section stands in for the operator dragging the column edge; the dialog must
    // pick up the new width from the header.
    dialog.selectNumberPage->table->horizontalHeader()->resizeSection(0, 180);
    QCOMPARE(dialog.nameColWidth, 180);
    // A stretched last section gets its width from the header, so stretching is switched off to
    // let section 1 be resized. That change must not be taken for the name column's width.
    dialog.selectNumberPage->table->horizontalHeader()->setStretchLastSection(false);
    dialog.selectNumberPage->table->horizontalHeader()->resizeSection(1, 90);
    QCOMPARE(dialog.nameColWidth, 180);
    // A width of 0 is ignored, so the column keeps its 180 and doesn't vanish.
    dialog.selectNumberPage->setNameColumnWidth(0);
    QCOMPARE(dialog.selectNumberPage->table->horizontalHeader()->sectionSize(0), 180);
}

QTEST_MAIN(TestPhoneBookWidget)
#include "tst_phonebookwidget.moc"
