/*
 * Drives the phone-book dialog with mouse clicks against a server engine running as a separate
 * process, then checks what the dialog shows and what lies on disk. Engine and test share a
 * temporary directory: the engine is given its path, and the test reads or seeds the XML files
 * there. The dialog talks to the engine through a TarvoClient on a local port, so the engine is
 * started and the client connected before a dialog is built. Answers arrive asynchronously, hence
 * the QTRY checks after clicks.
 */
#include "contactwidget.h"
#include "enginehostprocess.h"
#include "managecontactwidget.h"
#include "callhistory.h"
#include "modalanswer.h"
#include "phonebook.h"
#include "phonebookwidget.h"
#include "selectcontactwidget.h"
#include "selecthistorywidget.h"
#include "tarvoclient.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

// The dialog against the real server engine (in its own process): a
// contact added, renamed and deleted from the dialog ends up in the
// server's phone-book file as expected, and its history is listed.
class TestPhoneBookEngine : public QObject
{
    Q_OBJECT

private slots:
    void contactLifecycle();
    void historyListed();

private:
    static void connectTo(EngineHostProcess &engine, TarvoClient &client);
    static PhoneBook readBook(const QTemporaryDir &dir);
    static int rowOf(const QTableWidget *table, const QString &name);
};

// A failing QVERIFY2 or QTRY_COMPARE returns from this helper but not from the test that called
// it, so callers must check QTest::currentTestFailed() before going on. The port is asked for
// after start(), once the engine process is up.
void TestPhoneBookEngine::connectTo(EngineHostProcess &engine, TarvoClient &client)
{
    QVERIFY2(engine.start(), qPrintable(engine.errorText()));
    client.address = QStringLiteral("127.0.0.1");
    client.port = engine.port();
    client.connect();
    QTRY_COMPARE(client.state(), int(RpcConnection::ConnectedState));
}

// Parses the file anew on each call into a fresh PhoneBook, so a result never holds entries from
// an earlier read.
PhoneBook TestPhoneBookEngine::readBook(const QTemporaryDir &dir)
{
    PhoneBook book;
    book.fileName = dir.filePath(QStringLiteral("TarvoManSvr.PhoneBook.xml"));
    book.read();
    return book;
}

// Gives the first row whose column 0 text equals the name exactly, or -1. A cell without an item
// is skipped, as item() returns null for it.
int TestPhoneBookEngine::rowOf(const QTableWidget *table, const QString &name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == name)
            return row;
    }
    return -1;
}

void TestPhoneBookEngine::contactLifecycle()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after dir and before client and dialog: destruction runs in reverse, so the dialog
    // goes first, then the client, the engine, and last the directory the engine works in.
    EngineHostProcess engine(QStringLiteral(TARVO_ENGINE_HOST), dir.path());
    TarvoClient client;
    connectTo(engine, client);
    if (QTest::currentTestFailed())
        return;

    PhoneBookWidget dialog(&client);
    // Add "Anna" with two ISDN numbers and an AoIP address.
    dialog.setPage(PhoneBookWidget::ManageContactsPage, QString());
    QTest::mouseClick(dialog.pageButtons[0], Qt::LeftButton);
    QCOMPARE(dialog.currentPage, int(PhoneBookWidget::AddContactPage));
    ManageContactWidget *editor = dialog.contactEditor;
    editor->nameField->setText(QStringLiteral("Anna"));
    // A click on the add button brings the next contact widget into use: index 0 takes the ISDN
    // numbers here, index 1 the AoIP address after the second click.
    QTest::mouseClick(editor->addButton, Qt::LeftButton); // ISDN
    editor->contactWidgets[0]->numberFields[0]->setText(QStringLiteral("301"));
    // The space is typed on purpose: "30 2" must reach the file as "302".
    editor->contactWidgets[0]->numberFields[1]->setText(QStringLiteral("30 2"));
    QTest::mouseClick(editor->addButton, Qt::LeftButton); // AoIP
    editor->contactWidgets[1]->numberFields[0]->setText(QStringLiteral("sip:anna@10.0.0.5"));
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QTRY_COMPARE(dialog.currentPage, int(PhoneBookWidget::ManageContactsPage));
    QTRY_COMPARE(rowOf(dialog.contactListPage->table, QStringLiteral("Anna")), 0);

    // The file is read once, without retrying, so the contact has to be on disk by the time the
    // list shows it.
    PhoneBookEntry stored;
    QVERIFY(readBook(dir).find(QStringLiteral("Anna"), stored));
    QCOMPARE(stored.callInfos.value(NumberType::Isdn).numbers, (QStringList{"301", "302"}));
    QCOMPARE(stored.callInfos.value(NumberType::Aoip).numbers, QStringList{"sip:anna@10.0.0.5"});

    // Rename her "Anna Berg" and take the AoIP address away.
    dialog.contactListPage->table->setCurrentCell(0, 0);
    QTest::mouseClick(dialog.pageButtons[1], Qt::LeftButton);
    QCOMPARE(dialog.currentPage, int(PhoneBookWidget::EditContactPage));
    // The second contact widget appears once the stored AoIP address has been loaded, so the
    // fields are not checked or changed before that.
    QTRY_VERIFY(!editor->contactWidgets[1]->isHidden());
    QCOMPARE(editor->contactWidgets[0]->numberFields[1]->text(), QStringLiteral("302"));
    editor->nameField->setText(QStringLiteral("Anna Berg"));
    QTest::mouseClick(editor->contactWidgets[1]->removeButton, Qt::LeftButton);
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QTRY_COMPARE(dialog.currentPage, int(PhoneBookWidget::ManageContactsPage));
    QTRY_COMPARE(rowOf(dialog.contactListPage->table, QStringLiteral("Anna Berg")), 0);
    {
        const PhoneBook book = readBook(dir);
        // One entry proves that the rename replaced "Anna" instead of storing a second contact
        // beside her.
        QCOMPARE(book.entries.size(), 1);
        QVERIFY(book.find(QStringLiteral("Anna Berg"), stored));
        QCOMPARE(stored.callInfos.keys(), QList<int>{NumberType::Isdn});
        QCOMPARE(stored.callInfos.value(NumberType::Isdn).numbers, (QStringList{"301", "302"}));
    }

    // Delete her after saying yes.
    dialog.contactListPage->table->setCurrentCell(0, 0);
    {
        // Has to exist before the click below, because a modal question holds up the click until
        // it is answered.
        ModalAnswer yes([](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(dialog.pageButtons[3], Qt::LeftButton);
        QVERIFY(yes.answered());
    }
    QTRY_COMPARE(dialog.contactListPage->table->rowCount(), 0);
    QTRY_VERIFY(readBook(dir).entries.isEmpty());
    // Tells an emptied phone book from a deleted file: the file must outlive its last contact.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("TarvoManSvr.PhoneBook.xml"))));
}

void TestPhoneBookEngine::historyListed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CallHistory history;
    history.fileName = dir.filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    // Fields are separated by the character 0x1E. The literal is split wherever the next field
    // begins with a hex digit, since a \x escape takes in every hex digit that follows: "\x1E42"
    // would be read as one character code instead of a separator and 42.
    CallHistoryEntry call = CallHistoryEntry::fromRecord(
        QStringLiteral("2026-12-17T11:00:00Z\x1Eincoming\x1E" "42\x1E" "10.0.0.9\x1Eisdn.1\x1EZoe\x1E"
                       "301\x1EG722/16000\x1EG722/16000\x1E\x1E" "audio.1"));
    // Written before the engine starts, so the history is already on disk when the engine comes
    // up.
    history.add(call);
    QVERIFY(history.write());

    EngineHostProcess engine(QStringLiteral(TARVO_ENGINE_HOST), dir.path());
    TarvoClient client;
    connectTo(engine, client);
    if (QTest::currentTestFailed())
        return;
    PhoneBookWidget dialog(&client);
    dialog.setPage(PhoneBookWidget::HistoryPage, QString());
    QTRY_COMPARE(dialog.historyPage->model->rowCount(), 1);
    // No row is selected by the test, so the page itself must have made the single call current.
    const CallHistoryEntry entry = dialog.historyPage->currentEntry();
    QCOMPARE(entry.name, QStringLiteral("Zoe"));
    QCOMPARE(entry.numbers, QStringList{"301"});
    QCOMPARE(entry.duration, 42);
}

// The class is declared in a .cpp file, so the moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestPhoneBookEngine)
#include "tst_phonebookengine.moc"
