/*
 * Drives the contact page of a PhoneBookWidget through a client connected to a fake server, and
 * checks the requests sent and the table left behind. Each test builds its own fixture and dialog,
 * fills the table through load() and then picks a row with setCurrentCell(). Deleting asks a modal
 * question inside the call, so a ModalAnswer made from press() has to exist before the deletion
 * starts. Replies arrive later through the event loop, which is why results are awaited and not
 * read at once.
 */
#include "modalanswer.h"
#include "phonebookfixture.h"
#include "phonebookwidget.h"
#include "rpcasynccallwatcher.h"
#include "selectcontactwidget.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTableWidget>
#include <QPushButton>
#include <QTest>

// The contact list against the fake server's "directory" answers: the
// list, and deletion after a question.
class TestSelectContactWidget : public QObject
{
    Q_OBJECT

private slots:
    void listSorted();
    void currentNameAsListed();
    void emptyReloadLeavesEmptyRows();
    void cancelSendsNothing();
    void deleteRemovesDeletedRow();
    void deleteRefused_data();
    void deleteRefused();
    void nothingSelected();
    void notConnectedAfterQuestion();

private:
    // A dialog on the contact list with these names loaded.
    void load(PhoneBookFixture &fixture, PhoneBookWidget &dialog, const QStringList &names);
    static std::function<void(QWidget *)> press(QMessageBox::StandardButton button,
                                                QString *text = nullptr);
};

void TestSelectContactWidget::load(PhoneBookFixture &fixture, PhoneBookWidget &dialog,
                                   const QStringList &names)
{
    // The reply has to be in place before setPage(), which sends the request.
    fixture.server.reply("LIST:bookEntry",
                         "PARAM;return:OK;bookEntry:" + PhoneBookFixture::list(names) + ";");
    dialog.setPage(PhoneBookWidget::ManageContactsPage, QString());
    // Rows are awaited by count alone, so the table must hold a different number of rows before
    // the call. QTRY_COMPARE returns without a value on failure, hence the void return type.
    QTRY_COMPARE(dialog.contactListPage->table->rowCount(), int(names.size()));
}

std::function<void(QWidget *)> TestSelectContactWidget::press(QMessageBox::StandardButton button,
                                                               QString *text)
{
    // The handler outlives this call, so the button and the pointer are captured by value; the
    // string behind the pointer must live until the box is answered.
    return [button, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        // Title and text are joined so that one comparison covers both, as in "Delete a
        // contact/Error". They are read before the click closes the box.
        if (text)
            *text = box->windowTitle() + QLatin1Char('/') + box->text();
        box->button(button)->click();
    };
}

void TestSelectContactWidget::listSorted()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    // Sent in the wrong order, so that Adam in row 0 can only come from sorting.
    load(fixture, dialog, {"Zoe", "Adam"});
    QCOMPARE(fixture.lastRequest("LIST:bookEntry"),
             QByteArray("PARAM;target:directory;LIST:bookEntry;"));
    QTableWidget *table = dialog.contactListPage->table;
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Adam"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Zoe"));
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
}

void TestSelectContactWidget::currentNameAsListed()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    // Without a current row the name is an empty string.
    QCOMPARE(dialog.contactListPage->currentName(), QString());
    // The spaces at both ends must survive the reply and the table unchanged.
    load(fixture, dialog, {" Spaced Name "});
    dialog.contactListPage->table->setCurrentCell(0, 0);
    QCOMPARE(dialog.contactListPage->currentName(), QStringLiteral(" Spaced Name "));
}

void TestSelectContactWidget::emptyReloadLeavesEmptyRows()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    load(fixture, dialog, {"Zoe", "Adam"});
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;");
    dialog.setPage(PhoneBookWidget::ManageContactsPage, QString());
    // The first request came from load(), the second from this reload.
    QVERIFY(fixture.waitForRequests("LIST:bookEntry", 2));
    // The answer has been handled once its watcher is gone.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChildren<RpcAsyncCallWatcher *>().isEmpty(), 10000);
    QTableWidget *table = dialog.contactListPage->table;
    // The row count stays at 2, so it cannot show that the reload took effect; the empty name
    // below does.
    QCOMPARE(table->rowCount(), 2);
    table->setCurrentCell(0, 0);
    QCOMPARE(dialog.contactListPage->currentName(), QString());
    // An empty row is no selection: nothing asked, nothing sent.
    QVERIFY(!dialog.contactListPage->deleteContact(&fixture.client));
}

void TestSelectContactWidget::cancelSendsNothing()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    load(fixture, dialog, {"Zoe", "Adam"});
    // After sorting, row 1 is Zoe; a row must be current or no question is asked.
    dialog.contactListPage->table->setCurrentCell(1, 0);
    QString asked;
    ModalAnswer cancel(press(QMessageBox::Cancel, &asked));
    QTest::mouseClick(dialog.pageButtons[3], Qt::LeftButton);
    QVERIFY(cancel.answered());
    QCOMPARE(asked, QStringLiteral("Delete a contact/Are you sure you want to delete this contact?"));
    // A request sent by mistake would arrive a little later, so it gets time to show up before its
    // absence is checked.
    QTest::qWait(50);
    QVERIFY(fixture.server.requests("action:delete").isEmpty());
    QCOMPARE(dialog.contactListPage->table->rowCount(), 2);
}

void TestSelectContactWidget::deleteRemovesDeletedRow()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    FakeServer::Answer late;
    // The late reply leaves time to change the current row between the request and its answer.
    late.delayMs = 200;
    fixture.server.answer("action:delete", late);
    PhoneBookWidget dialog(&fixture.client);
    load(fixture, dialog, {"Zoe", "Adam", "Mia"});
    QTableWidget *table = dialog.contactListPage->table;
    table->setCurrentCell(2, 0); // Zoe
    {
        ModalAnswer yes(press(QMessageBox::Yes));
        QVERIFY(dialog.contactListPage->deleteContact(&fixture.client));
        QVERIFY(yes.answered());
    }
    QVERIFY(fixture.waitForRequests("action:delete", 1));
    QCOMPARE(fixture.lastRequest("action:delete"),
             QByteArray("DO;action:delete;name:Zoe;target:directory;"));
    // The operator moves on before the reply: Zoe's row goes, not Adam's.
    table->setCurrentCell(0, 0);
    // From three rows to two: the row is removed only when the reply arrives, and is found by the
    // deleted contact and not by the current row.
    QTRY_COMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Adam"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Mia"));
}

void TestSelectContactWidget::deleteRefused_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("body");
    // Two kinds of failure: a normal reply that says ERROR, and an error frame without a body.
    QTest::newRow("deleted meanwhile")
        << int(FakeServer::Reply) << QByteArray("DO;return:ERROR;cause:112-file not found;");
    QTest::newRow("error frame") << int(FakeServer::ErrorFrame) << QByteArray();
}

void TestSelectContactWidget::deleteRefused()
{
    QFETCH(int, action);
    QFETCH(QByteArray, body);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.answer("action:delete", FakeServer::Action(action), body, -10);
    PhoneBookWidget dialog(&fixture.client);
    load(fixture, dialog, {"Zoe", "Adam"});
    dialog.contactListPage->table->setCurrentCell(0, 0);
    {
        // The block ends this answerer before the next one is made for the error box.
        ModalAnswer yes(press(QMessageBox::Yes));
        // True means that the question was accepted and the request sent, not that the contact is
        // gone.
        QVERIFY(dialog.contactListPage->deleteContact(&fixture.client));
    }
    QString shown;
    ModalAnswer ok(press(QMessageBox::Ok, &shown));
    QTRY_VERIFY(ok.answered());
    QCOMPARE(shown, QStringLiteral("Delete a contact/Error"));
    QCOMPARE(dialog.contactListPage->table->rowCount(), 2);
}

void TestSelectContactWidget::nothingSelected()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    load(fixture, dialog, {"Zoe"});
    // Row and column -1 clear the current cell. No ModalAnswer is set up, since no question may
    // appear.
    dialog.contactListPage->table->setCurrentCell(-1, -1);
    QVERIFY(!dialog.contactListPage->deleteContact(&fixture.client));
    QTest::qWait(50);
    QVERIFY(fixture.server.requests("action:delete").isEmpty());
}

void TestSelectContactWidget::notConnectedAfterQuestion()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    load(fixture, dialog, {"Zoe"});
    dialog.contactListPage->table->setCurrentCell(0, 0);
    fixture.client.disconnect();
    // The disconnection is awaited, so that the question is asked while the client is already
    // offline.
    QTRY_VERIFY(!fixture.connected());
    ModalAnswer yes(press(QMessageBox::Yes));
    QVERIFY(!dialog.contactListPage->deleteContact(&fixture.client));
    QVERIFY(yes.answered()); // asked first
    // Nothing was sent, so the contact keeps its row.
    QCOMPARE(dialog.contactListPage->table->rowCount(), 1);
}

QTEST_MAIN(TestSelectContactWidget)
#include "tst_selectcontactwidget.moc"
