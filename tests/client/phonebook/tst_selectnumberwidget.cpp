/*
 * Drives the contact choice page of a PhoneBookWidget against a FakeServer and checks both the
 * request it sends and what the table and selectedCallInfo() make of the answer. Opening the page
 * with setPage() sends the request, so a test that needs a particular answer scripts it before
 * that call. Answers arrive through the event loop, which is why the tests poll with QTRY macros
 * or waitForRequests() before they look at the table. The last test and nothingChosen() work
 * without a server.
 */
#include "phonebookfixture.h"
#include "rpcasynccallwatcher.h"
#include "phonebookwidget.h"
#include "selectnumberwidget.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QTest>

// The contact choice against the fake server's "directory" answers.
class TestSelectNumberWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs typeForNetwork() once for each row that the function with the _data suffix
    // adds.
    void typeForNetwork_data();
    void typeForNetwork();
    void listSortedAndChosen();
    void chosenTextsNormalised();
    void nothingChosen();
    void emptyReloadLeavesEmptyRows();
    void failuresLeaveTable_data();
    void failuresLeaveTable();
    void notConnected();
};

// The rows pin the precedence: a name containing ISDN gives isdn even beside POTS, POTS gives
// telephony, and on Ethernet algorithm 17 gives telephony while 19 gives aoip. An empty or
// lower-case name falls through to aoip.
void TestSelectNumberWidget::typeForNetwork_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("ISDN") << "ISDN" << -1 << QByteArray("isdn");
    QTest::newRow("POTS") << "POTS" << -1 << QByteArray("telephony");
    QTest::newRow("Ethernet, mobile voice") << "Ethernet" << 17 << QByteArray("telephony");
    QTest::newRow("Ethernet") << "Ethernet" << 19 << QByteArray("aoip");
    QTest::newRow("empty") << "" << -1 << QByteArray("aoip");
    QTest::newRow("ISDN wins over POTS") << "POTS/ISDN" << -1 << QByteArray("isdn");
    QTest::newRow("case-sensitive") << "isdn" << -1 << QByteArray("aoip");
}

void TestSelectNumberWidget::typeForNetwork()
{
    QFETCH(QString, network);
    QFETCH(int, algorithm);
    QFETCH(QByteArray, type);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    dialog.networkName = network;
    dialog.coding.algorithm = algorithm;
    // The network name and algorithm must be set by now, because the type in the request is worked
    // out from them.
    dialog.setPage(PhoneBookWidget::SelectContactPage, QString());
    QCOMPARE(dialog.selectNumberPage->networkField->text(), network);
    QVERIFY(fixture.waitForRequests("LIST:bookEntry", 1));
    // The whole body is compared, so the order of its parts counts too; the ISDN row expects
    // "PARAM;target:directory;type:isdn;LIST:bookEntry;".
    QCOMPARE(fixture.lastRequest("LIST:bookEntry"),
             "PARAM;target:directory;type:" + type + ";LIST:bookEntry;");
}

void TestSelectNumberWidget::listSortedAndChosen()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // Zoe is sent first, so finding Adam in row 0 shows that the table sorts by name.
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:"
                                               + PhoneBookFixture::list({"Zoe|301,302", "Adam|401"})
                                               + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::SelectContactPage, QString());
    QTableWidget *table = dialog.selectNumberPage->table;
    QTRY_COMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Adam"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Zoe"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("301,302"));
    QCOMPARE(table->item(1, 1)->data(Qt::UserRole).toString(), QStringLiteral("301,302"));
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Number"));
    QVERIFY(!table->showGrid());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Row 1 is Zoe after sorting; her text "301,302" must come back split at the comma into two
    // numbers.
    table->setCurrentCell(1, 0);
    const TarvoCallInfo chosen = dialog.selectNumberPage->selectedCallInfo();
    QCOMPARE(chosen.name, QStringLiteral("Zoe"));
    QCOMPARE(chosen.numbers, (QStringList{"301", "302"}));
}

void TestSelectNumberWidget::chosenTextsNormalised()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // Outer blanks of the name go and inner runs shrink to one, giving "Anna Maria". In the
    // numbers "3 12" closes up to "312", the blank piece between the commas is dropped, and "45"
    // stays.
    fixture.server.reply("LIST:bookEntry",
                         "PARAM;return:OK;bookEntry:"
                             + PhoneBookFixture::list({"  Anna   Maria |3 12, ,45", "Solo"}) + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::SelectContactPage, QString());
    QTableWidget *table = dialog.selectNumberPage->table;
    QTRY_COMPARE(table->rowCount(), 2);
    // The name alone gives a row without items; it selects nothing.
    int annaRow = table->item(0, 0) ? 0 : 1;
    // With two rows, 1 - annaRow is the other one, so the test does not depend on where the row
    // without items is sorted.
    QVERIFY(!table->item(1 - annaRow, 0));
    table->setCurrentCell(annaRow, 0);
    const TarvoCallInfo chosen = dialog.selectNumberPage->selectedCallInfo();
    QCOMPARE(chosen.name, QStringLiteral("Anna Maria"));
    QCOMPARE(chosen.numbers, (QStringList{"312", "45"}));
    table->setCurrentCell(1 - annaRow, 0);
    QCOMPARE(dialog.selectNumberPage->selectedCallInfo().numbers, QStringList());
}

// Without a client and without opening the page there is no current row, and the result must be an
// empty name and no numbers.
void TestSelectNumberWidget::nothingChosen()
{
    PhoneBookWidget dialog(nullptr);
    const TarvoCallInfo chosen = dialog.selectNumberPage->selectedCallInfo();
    QCOMPARE(chosen.name, QString());
    QVERIFY(chosen.numbers.isEmpty());
}

void TestSelectNumberWidget::emptyReloadLeavesEmptyRows()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:"
                                               + PhoneBookFixture::list({"Zoe|301", "Adam|401"})
                                               + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::SelectContactPage, QString());
    QTableWidget *table = dialog.selectNumberPage->table;
    QTRY_COMPARE(table->rowCount(), 2);
    // Items must be there after the first load, or their absence after the second would prove
    // nothing.
    QTRY_VERIFY(table->item(0, 0));
    // The same text replaces the earlier script, so this has to come before the click that sends
    // the second request.
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:;");
    QTest::mouseClick(dialog.pageButtons[1], Qt::LeftButton); // loads again
    // The count includes the request of the first load, hence 2.
    QVERIFY(fixture.waitForRequests("LIST:bookEntry", 2));
    // The answer has been handled once its watcher is gone.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChildren<RpcAsyncCallWatcher *>().isEmpty(), 10000);
    // An empty list clears the items but keeps the row count, so choosing row 0 now yields an
    // empty name.
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(!table->item(0, 0));
    table->setCurrentCell(0, 0);
    QCOMPARE(dialog.selectNumberPage->selectedCallInfo().name, QString());
}

// The first row is an ordinary reply whose text reports an error; the second is an error frame,
// which carries a code and no body. The action travels as int and is cast back in the test.
void TestSelectNumberWidget::failuresLeaveTable_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("ERROR") << int(FakeServer::Reply)
                           << QByteArray("PARAM;return:ERROR;cause:104-mandatory parameter missing;");
    QTest::newRow("error frame") << int(FakeServer::ErrorFrame) << QByteArray();
}

void TestSelectNumberWidget::failuresLeaveTable()
{
    QFETCH(int, action);
    QFETCH(QByteArray, body);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // The code -10 reaches the client only in the error frame row; a Reply is sent with code 0.
    fixture.server.answer("LIST:bookEntry", FakeServer::Action(action), body, -10);
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::SelectContactPage, QString());
    // Seeing the request first matters: before the call is made there may be no watcher either,
    // and the next wait would pass too early.
    QVERIFY(fixture.waitForRequests("LIST:bookEntry", 1));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChildren<RpcAsyncCallWatcher *>().isEmpty(), 10000);
    QCOMPARE(dialog.selectNumberPage->table->rowCount(), 0);
}

// The client is given no address and connect() is not called, so initialize() must return false
// for it just as for a null client.
void TestSelectNumberWidget::notConnected()
{
    TarvoClient client;
    PhoneBookWidget dialog(&client);
    QVERIFY(!dialog.selectNumberPage->initialize(&client));
    QVERIFY(!dialog.selectNumberPage->initialize(nullptr));
}

QTEST_MAIN(TestSelectNumberWidget)
#include "tst_selectnumberwidget.moc"
