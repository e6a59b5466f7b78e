/*
 * Renders the six dialog pages, one data row per page, and saves each as a PNG file. A fake server
 * is given its answers first; then the dialog is opened, brought to the wanted page and filled,
 * and the test waits for the expected rows or fields before taking the picture. Title and size are
 * checked along the way, so a wrong page or layout fails the test.
 */
#include "contactwidget.h"
#include "managecontactwidget.h"
#include "phonebookdialoggeometry.h"
#include "phonebookfixture.h"
#include "phonebookwidget.h"
#include "selectcontactwidget.h"
#include "selecthistorywidget.h"
#include "selectnumberwidget.h"

#include <QImage>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QPushButton>
#include <QTest>

// Every page of the phone-book dialog at its first size, filled from the
// fake server, rendered offscreen. The pictures are kept as test artifacts.
class TestPhoneBookScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void page_data();
    void page();
};

void TestPhoneBookScreenshot::page_data()
{
    // The column names must match the QFETCH names in page(), and the page numbers are those that
    // setPage() takes.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("dial") << 0 << "phonebook-dial.png" << "Dial a number";
    QTest::newRow("contacts") << 1 << "phonebook-contacts.png" << "Select a contact";
    QTest::newRow("history") << 2 << "phonebook-history.png" << "Call history";
    QTest::newRow("list") << 3 << "phonebook-list.png" << "Manage contact list";
    QTest::newRow("add") << 4 << "phonebook-add.png" << "Add a contact";
    QTest::newRow("edit") << 5 << "phonebook-edit.png" << "Edit a contact";
}

void TestPhoneBookScreenshot::page()
{
    QFETCH(int, page);
    QFETCH(QString, file);
    QFETCH(QString, title);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // Two answers hold contacts: the one for "type:isdn" carries numbers after the name, while the
    // one for "LIST:bookEntry" carries bare names. The replies are set before the dialog exists,
    // so its first request finds them.
    fixture.server.reply("type:isdn", "PARAM;return:OK;bookEntry:"
                                          + PhoneBookFixture::list({"Studio Berlin|+49301234,+49301235",
                                                                    "Reporter Lyon|+33472000000",
                                                                    "Outside broadcast van|+4940999"})
                                          + ";");
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:"
                                               + PhoneBookFixture::list({"Studio Berlin", "Reporter Lyon",
                                                                         "Outside broadcast van"})
                                               + ";");
    fixture.server.reply("LIST:numbers", "PARAM;return:OK;numbers:"
                                             + PhoneBookFixture::list({"isdn|+49301234,+49301235",
                                                                       "aoip|sip:berlin@10.1.0.5"})
                                             + ";");
    // The three calls differ on purpose: the second has no name between "eth.1" and its number,
    // and the third has an empty field before "coord", so the picture also shows incomplete
    // records.
    fixture.server.reply(
        "LIST:callEntry",
        "PARAM;return:OK;callEntry:"
            + PhoneBookFixture::list(
                {"2026-12-17T11:58:30Z|incoming|754|10.0.0.21|isdn.1|Studio Berlin|+49301234,+49301235|"
                 "G722/16000|G722/16000|normal|audio.1",
                 "2026-12-17T09:12:00Z|outgoing|3725|10.0.0.21|eth.1||sip:lyon@10.2.0.7|"
                 "OPUS/48000/stereo/128000|OPUS/48000/stereo/128000|user busy|audio.2",
                 "2026-12-15T18:40:00Z|outgoing|61|10.0.0.22|mobile.0|Van|+4940999|GSM|GSM||coord"})
            + ";");

    PhoneBookWidget dialog(&fixture.client);
    dialog.networkName = QStringLiteral("ISDN");
    dialog.callEntry.numbers = {QStringLiteral("+49301234"), QStringLiteral("+49301235")};
    // A fixed clock keeps the picture independent of the day it is taken. Against 12:00 on 17
    // December the calls lie 90 seconds back, earlier the same day, and two days back.
    dialog.historyPage->clock = [] {
        return QDateTime(QDate(2026, 12, 17), QTime(12, 0, 0), Qt::UTC);
    };
    PhoneBookDialogGeometry geometry;
    // Pages 0 to 2 are opened through the geometry record; for 3 to 5 the dialog starts on the
    // keypad and is moved on by setPage() below.
    geometry.lastDialPage = page <= 2 ? page : 0;
    dialog.applyGeometry(geometry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Pages 4 and 5 are reached by way of the list. Page 5 needs this, because it takes its
    // contact from the row selected here, which can't be selected until the three rows have
    // arrived.
    if (page >= 3) {
        dialog.setPage(3, QString());
        QTRY_COMPARE(dialog.contactListPage->table->rowCount(), 3);
        dialog.contactListPage->table->setCurrentCell(2, 0);
        if (page == 4) {
            dialog.setPage(4, QString());
            dialog.contactEditor->nameField->setText(QStringLiteral("New contact"));
            QTest::mouseClick(dialog.contactEditor->addButton, Qt::LeftButton);
            dialog.contactEditor->contactWidgets[0]->numberFields[0]->setText(QStringLiteral("+4930555"));
        } else if (page == 5) {
            // Waiting for the second contact widget makes sure that the "LIST:numbers" answer,
            // with its isdn and aoip parts, has been filled in.
            dialog.setPage(5, dialog.contactListPage->currentName());
            QTRY_VERIFY(!dialog.contactEditor->contactWidgets[1]->isHidden());
        }
    }
    if (page == 1) {
        // The rows come with the server's answer, so selecting row 2 earlier would find no such
        // row.
        QTRY_COMPARE(dialog.selectNumberPage->table->rowCount(), 3);
        dialog.selectNumberPage->table->setCurrentCell(2, 0);
    }
    if (page == 2)
        QTRY_COMPARE(dialog.historyPage->model->rowCount(), 3);
    QCOMPARE(dialog.windowTitle(), title);
    // Runs the event loop briefly, so that pending layout and paint events are handled before the
    // picture is taken.
    QTest::qWait(20);

    // The picture is measured in device pixels, so its size is divided by the pixel ratio: at a
    // ratio of 2, a dialog 350 wide gives 700 pixels, and 700 / 2 is 350 again.
    const QImage picture = dialog.grab().toImage();
    // The default size, widened where a page's texts need it.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(qMax(350, dialog.minimumSizeHint().width()), 418));
    // save() doesn't create directories; if the target directory is missing it returns false and
    // the test fails.
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/") + file));
}

QTEST_MAIN(TestPhoneBookScreenshot)
#include "tst_phonebookscreenshot.moc"
