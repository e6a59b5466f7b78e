/*
 * Drives the contact editor of the phone-book dialog through its buttons, type combos and fields,
 * then checks the rows, the stored entry or the requests a fake server received. Tests of the rows
 * alone use a null client. Tests that load or save set up the fixture and any replies before they
 * open the page, because opening the edit page with a name already requests that contact's
 * numbers. OK starts the save, which ends on the contact list or in a message box; a ModalAnswer
 * made before the click confirms that box.
 */
#include "contactwidget.h"
#include "managecontactwidget.h"
#include "panelcombobox.h"
#include "modalanswer.h"
#include "phonebookfixture.h"
#include "phonebookwidget.h"
#include "selectcontactwidget.h"
#include "turnwheel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

// The contact editor: its rows, and adding and editing against the fake
// server's "directory" answers.
class TestManageContactWidget : public QObject
{
    Q_OBJECT

private slots:
    void plusAddsRowsBelow();
    void typeChangeKeepsRowsInPlace();
    void wheelLeavesTypeAlone();
    void isdnRowOffersFourNumbers();
    void typeSwitchKeepsOwnNumbers_data();
    void typeSwitchKeepsOwnNumbers();
    void typeSwitchToTakenTypeReverts();
    void typingKeptWhenRowRemoved();
    void typingKeptWhenTypeChanged();
    void addRequest_data();
    void addRequest();
    void incompleteFormRefused_data();
    void incompleteFormRefused();
    void editKeepsName();
    void savedContactStaysSelected_data();
    void savedContactStaysSelected();
    void renameToExistingName();
    void editWithoutSelection();
    void loadShowsNumbers();
    void loadFailureClearsPage();
    void notConnected();

private:
    static QStringList rowTypes(const ManageContactWidget *page);
    static void chooseType(ContactWidget *row, const QString &text);
    static std::function<void(QWidget *)> press(QString *text);
};

// Gives the types of the rows in use, from top to bottom; widgets in contactWidgets that are
// hidden do not count as rows.
QStringList TestManageContactWidget::rowTypes(const ManageContactWidget *page)
{
    QStringList types;
    for (const ContactWidget *row : page->contactWidgets) {
        // isHidden() is used because these dialogs are not shown by the tests: isVisible() would
        // be false for every row, while isHidden() tells only whether the row itself was hidden.
        if (!row->isHidden())
            types.append(row->typeCombo->currentText());
    }
    return types;
}

void TestManageContactWidget::chooseType(ContactWidget *row, const QString &text)
{
    // As the operator's choice: activated, not a programmatic change.
    const int index = row->typeCombo->findText(text);
    // The text has to be one of the combo's entries: findText() gives -1 for others, which would
    // clear the selection.
    row->typeCombo->setCurrentIndex(index);
    emit row->typeCombo->activated(index);
}

// The returned function keeps the pointer, so the string must outlive it. Callers therefore
// declare the string before the ModalAnswer. A modal window that is not a message box is left open
// and the string stays as it was.
std::function<void(QWidget *)> TestManageContactWidget::press(QString *text)
{
    return [text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        *text = box->windowTitle() + QLatin1Char('/') + box->text();
        // Title and text are copied before the click, since the click closes the box.
        box->button(QMessageBox::Ok)->click();
    };
}

void TestManageContactWidget::plusAddsRowsBelow()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QCOMPARE(rowTypes(page), QStringList());
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    QCOMPARE(rowTypes(page), QStringList{"ISDN"});
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "AoIP"}));
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "AoIP", "Telephony"}));
    // All three types are taken, so a fourth click adds nothing. The entry holds one call info per
    // type, which is why its size stays at 3.
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "AoIP", "Telephony"}));
    QCOMPARE(page->entry.callInfos.size(), 3);
}

// The set the operator edits stays under the pointer; the saved contact is
// shown in type order the next time it is loaded.
void TestManageContactWidget::typeChangeKeepsRowsInPlace()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QTest::mouseClick(page->addButton, Qt::LeftButton); // ISDN
    QTest::mouseClick(page->addButton, Qt::LeftButton); // AoIP
    // The pointer is kept over the type change, so the later checks also show that the same widget
    // keeps its place and its text.
    ContactWidget *bottom = page->contactWidgets[1];
    bottom->numberFields[0]->setText(QStringLiteral("4301"));
    chooseType(bottom, QStringLiteral("Telephony"));
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "Telephony"}));
    QCOMPARE(bottom->numberFields[0]->text(), QStringLiteral("4301"));
    // "+" takes a type that is free again and puts it at the bottom: with ISDN and Telephony in
    // use, AoIP comes back as the third row.
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "Telephony", "AoIP"}));
    // 4301 was typed into a field; this brings it into the entry under the type the row has now,
    // before showEntry() lays the rows out again.
    page->readEntry();
    QCOMPARE(page->entry.callInfos.value(NumberType::Telephony).numbers.value(0), QStringLiteral("4301"));
    // Here the rows go into type order, Telephony, ISDN, AoIP, whatever order they were added in.
    page->showEntry();
    QCOMPARE(rowTypes(page), (QStringList{"Telephony", "ISDN", "AoIP"}));
}

// A wheel turned over the closed type combo changes nothing.
void TestManageContactWidget::wheelLeavesTypeAlone()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QTest::mouseClick(page->addButton, Qt::LeftButton); // ISDN
    ContactWidget *row = page->contactWidgets[0];
    QSignalSpy activated(row->typeCombo, &QComboBox::activated);
    // One notch each way, because a type at the end of the combo's list could not move in one of
    // the directions and the test would then prove nothing.
    for (const int notch : {-120, 120}) {
        turnWheel(row->typeCombo, notch);
        QCOMPARE(rowTypes(page), QStringList{"ISDN"});
    }
    // The signal is counted as well as the type, since a choice that was made and then reverted
    // would leave the same text in the combo.
    QCOMPARE(activated.count(), 0);
    QCOMPARE(page->entry.callInfos.keys(), QList<int>{NumberType::Isdn});
}

void TestManageContactWidget::isdnRowOffersFourNumbers()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    ContactWidget *row = page->contactWidgets[0];
    for (int k = 0; k < 4; ++k) {
        QVERIFY(!row->numberFields[k]->isHidden());
        // Labels count from 1 and fields from 0, so numberFields[0] belongs to "Number 1".
        QCOMPARE(row->numberLabels[k]->text(), QStringLiteral("Number %1").arg(k + 1));
    }
    QCOMPARE(row->removeButton->accessibleName(), QStringLiteral("Remove"));
}

void TestManageContactWidget::typeSwitchKeepsOwnNumbers_data()
{
    QTest::addColumn<QStringList>("types"); // the row's first type, then the operator's choices
    QTest::addColumn<QStringList>("typed");

    QTest::newRow("AoIP to Telephony and back") << QStringList{"AoIP", "Telephony", "AoIP"}
                                                << QStringList{"4301"};
    QTest::newRow("ISDN to Telephony and back") << QStringList{"ISDN", "Telephony", "ISDN"}
                                                << QStringList{"301", "302"};
}

// What the operator typed in a row stays in it whatever type it is given;
// only an ISDN row shows the numbers beyond the first.
void TestManageContactWidget::typeSwitchKeepsOwnNumbers()
{
    QFETCH(QStringList, types);
    QFETCH(QStringList, typed);
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QTest::mouseClick(page->addButton, Qt::LeftButton); // ISDN
    ContactWidget *row = page->contactWidgets[0];
    // The first "+" gives an ISDN row, so a case that starts with another type needs one choice
    // before anything is typed.
    if (types.first() != QStringLiteral("ISDN"))
        chooseType(row, types.first());
    for (int k = 0; k < typed.size(); ++k)
        row->numberFields[k]->setText(typed.at(k));
    // The first type is already set, so mid(1) leaves the operator's later choices.
    for (const QString &type : types.mid(1)) {
        chooseType(row, type);
        QCOMPARE(rowTypes(page), QStringList{type});
        QCOMPARE(row->numberFields[0]->text(), typed.first());
        const bool isdn = type == QStringLiteral("ISDN");
        // Hiding must not erase: in the ISDN case 302 disappears under Telephony and has to be
        // there again when the row returns to ISDN.
        QCOMPARE(row->numberFields[1]->isHidden(), !isdn);
        QCOMPARE(row->numberLabels[1]->isHidden(), !isdn);
        if (isdn)
            QCOMPARE(row->numberFields[1]->text(), typed.value(1));
    }
    // The row's former types leave no call info behind in the entry, which would otherwise be sent
    // as an extra set.
    QCOMPARE(page->entry.callInfos.size(), 1);
}

void TestManageContactWidget::typeSwitchToTakenTypeReverts()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QTest::mouseClick(page->addButton, Qt::LeftButton); // ISDN
    QTest::mouseClick(page->addButton, Qt::LeftButton); // AoIP
    ContactWidget *isdn = page->contactWidgets[0];
    isdn->numberFields[0]->setText(QStringLiteral("301"));
    // AoIP belongs to the second row and a type can be used once, so the choice is undone: the
    // combo goes back to ISDN and 301 stays.
    chooseType(isdn, QStringLiteral("AoIP"));
    QCOMPARE(isdn->typeCombo->currentText(), QStringLiteral("ISDN"));
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "AoIP"}));
    QCOMPARE(isdn->numberFields[0]->text(), QStringLiteral("301"));
}

void TestManageContactWidget::typingKeptWhenRowRemoved()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(page->addButton, Qt::LeftButton);
    // ISDN, AoIP, Telephony: numbers typed after the last "+".
    page->contactWidgets[0]->numberFields[0]->setText(QStringLiteral("401"));
    page->contactWidgets[2]->numberFields[0]->setText(QStringLiteral("10.0.0.5"));
    // The fields were filled after the last "+", so the removal itself has to preserve them. With
    // the AoIP row gone the gap closes, and the Telephony number typed at index 2 is found at
    // index 1.
    QTest::mouseClick(page->contactWidgets[1]->removeButton, Qt::LeftButton);
    QCOMPARE(rowTypes(page), (QStringList{"ISDN", "Telephony"}));
    QCOMPARE(page->contactWidgets[0]->numberFields[0]->text(), QStringLiteral("401"));
    QCOMPARE(page->contactWidgets[1]->numberFields[0]->text(), QStringLiteral("10.0.0.5"));
}

void TestManageContactWidget::typingKeptWhenTypeChanged()
{
    PhoneBookWidget dialog(nullptr);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QTest::mouseClick(page->addButton, Qt::LeftButton); // ISDN
    QTest::mouseClick(page->addButton, Qt::LeftButton); // AoIP
    page->contactWidgets[1]->numberFields[0]->setText(QStringLiteral("sip:a@b"));
    // The number was typed in the other row, so this shows that changing one row's type does not
    // reset its neighbour.
    chooseType(page->contactWidgets[0], QStringLiteral("Telephony"));
    QCOMPARE(rowTypes(page), (QStringList{"Telephony", "AoIP"}));
    QCOMPARE(page->contactWidgets[1]->numberFields[0]->text(), QStringLiteral("sip:a@b"));
}

void TestManageContactWidget::addRequest_data()
{
    QTest::addColumn<QStringList>("rows"); // type text, then its numbers
    QTest::addColumn<QByteArray>("numbers");
    // \x1E stands between a type and its numbers, commas between the numbers. The literal is split
    // because the 3 of 301 is a hex digit and would be read as part of the escape.
    QTest::newRow("ISDN") << QStringList{"ISDN:301:302"} << QByteArray("isdn\x1E" "301,302");
    // \x1D separates the sets. They are sent in type order, telephony before aoip, although the
    // AoIP row was added first, and "4 01" loses its blank.
    QTest::newRow("two sets")
        << QStringList{"AoIP:501", "Telephony:4 01"} << QByteArray("telephony\x1E" "401\x1D" "aoip\x1E" "501");
}

void TestManageContactWidget::addRequest()
{
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, numbers);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    // The blanks around the name must not reach the server: the request below has name:Anna.
    page->nameField->setText(QStringLiteral(" Anna "));
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char(':'));
        // "+" adds ISDN first, then AoIP, then Telephony.
        QTest::mouseClick(page->addButton, Qt::LeftButton);
        // Gives the new row its type. For "AoIP:501" the ISDN row becomes AoIP, which frees ISDN,
        // so the next "+" adds ISDN again and that row becomes Telephony. A data row with several
        // sets must name ISDN last, because an earlier ISDN row could be given another type here.
        for (ContactWidget *widget : page->contactWidgets) {
            if (!widget->isHidden() && widget->typeCombo->currentText() == QStringLiteral("ISDN")
                && parts.at(0) != QStringLiteral("ISDN")) {
                chooseType(widget, parts.at(0));
            }
        }
        // The row is looked up by its type, not its position. parts[0] is that type, so parts[1]
        // goes into field 0.
        for (ContactWidget *widget : page->contactWidgets) {
            if (!widget->isHidden() && widget->typeCombo->currentText() == parts.at(0)) {
                for (int k = 1; k < parts.size(); ++k)
                    widget->numberFields[k - 1]->setText(parts.at(k));
            }
        }
    }
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    // Waiting comes first because lastRequest() gives an empty text while no matching request has
    // arrived.
    QVERIFY(fixture.waitForRequests("action:add", 1));
    QCOMPARE(fixture.lastRequest("action:add"),
             "DO;action:add;name:Anna;numbers:" + numbers + ";target:directory;");
    // The server's "OK" returns to the list, which loads again.
    QTRY_COMPARE(dialog.currentPage, int(PhoneBookWidget::ManageContactsPage));
    QVERIFY(fixture.waitForRequests("LIST:bookEntry", 1));
}

void TestManageContactWidget::incompleteFormRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("number");
    QTest::newRow("no name") << "" << 1 << "301";
    QTest::newRow("no rows") << "Anna" << 0 << "";
    // A number made of blanks counts as missing.
    QTest::newRow("row without numbers") << "Anna" << 1 << "   ";
}

void TestManageContactWidget::incompleteFormRefused()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(QString, number);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::AddContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    page->nameField->setText(name);
    for (int i = 0; i < rows; ++i)
        QTest::mouseClick(page->addButton, Qt::LeftButton);
    // Without a click on "+" there is no row to fill.
    if (rows > 0)
        page->contactWidgets[0]->numberFields[0]->setText(number);
    QString shown;
    // Made before the click, because the box opens during the click and needs someone to confirm
    // it. For the same reason answered() is checked without waiting.
    ModalAnswer ok(press(&shown));
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QVERIFY(ok.answered());
    QCOMPARE(shown, QStringLiteral("Add a contact/Please fill in all fields"));
    // A request that must not come cannot be waited for, so a wrongly sent one gets a short time
    // to arrive before the server's list is checked.
    QTest::qWait(50);
    QVERIFY(fixture.server.requests("action:").isEmpty());
    QCOMPARE(dialog.currentPage, int(PhoneBookWidget::AddContactPage));
}

void TestManageContactWidget::editKeepsName()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // The reply is set before the page opens, since opening it sends the LIST:numbers request.
    fixture.server.reply("LIST:numbers", "PARAM;return:OK;numbers:"
                                             + PhoneBookFixture::list({"telephony|401"}) + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::EditContactPage, QStringLiteral("Anna"));
    QVERIFY(fixture.waitForRequests("LIST:numbers", 1));
    QCOMPARE(fixture.lastRequest("LIST:numbers"),
             QByteArray("PARAM;name:Anna;target:directory;LIST:numbers;"));
    // The rows appear once the answer is in. An earlier click on OK would confirm a form without
    // rows.
    QTRY_COMPARE(rowTypes(dialog.contactEditor), QStringList{"Telephony"});
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QVERIFY(fixture.waitForRequests("action:update", 1));
    // The contact is found by name and stored under rename; both are sent even when the name has
    // not changed.
    QCOMPARE(fixture.lastRequest("action:update"),
             QByteArray("DO;action:update;name:Anna;numbers:telephony\x1E" "401;rename:Anna;"
                        "target:directory;"));
    QTRY_COMPARE(dialog.currentPage, int(PhoneBookWidget::ManageContactsPage));
}

void TestManageContactWidget::savedContactStaysSelected_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("action");

    QTest::newRow("added") << int(PhoneBookWidget::AddContactPage) << QByteArray("action:add");
    QTest::newRow("edited") << int(PhoneBookWidget::EditContactPage) << QByteArray("action:update");
}

// Back on the contact list after OK, the contact just saved is the current
// row, so that "Edit" opens it again.
void TestManageContactWidget::savedContactStaysSelected()
{
    QFETCH(int, page);
    QFETCH(QByteArray, action);
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:numbers", "PARAM;return:OK;numbers:"
                                             + PhoneBookFixture::list({"telephony|401"}) + ";");
    // Bert is in the middle, so a list that just selects its first or last row after loading fails
    // the test.
    fixture.server.reply("LIST:bookEntry", "PARAM;return:OK;bookEntry:"
                                               + PhoneBookFixture::list({"Anna", "Bert", "Carl"}) + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(page, QStringLiteral("Bert"));
    ManageContactWidget *editor = dialog.contactEditor;
    if (page == PhoneBookWidget::AddContactPage) {
        editor->nameField->setText(QStringLiteral("Bert"));
        QTest::mouseClick(editor->addButton, Qt::LeftButton);
        editor->contactWidgets[0]->numberFields[0]->setText(QStringLiteral("301"));
    } else {
        // The edited contact's numbers have to be loaded before OK, as the form is refused without
        // them.
        QTRY_COMPARE(rowTypes(editor), QStringList{"Telephony"});
    }
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QVERIFY(fixture.waitForRequests(action, 1));
    QTRY_COMPARE(dialog.currentPage, int(PhoneBookWidget::ManageContactsPage));
    // The page changes before the list's answer arrives, so the row count and the current name are
    // each waited for.
    QTRY_COMPARE(dialog.contactListPage->table->rowCount(), 3);
    QTRY_COMPARE(dialog.contactListPage->currentName(), QStringLiteral("Bert"));
    QVERIFY(dialog.contactListPage->table->item(1, 0)->isSelected());
}

void TestManageContactWidget::renameToExistingName()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:numbers", "PARAM;return:OK;numbers:"
                                             + PhoneBookFixture::list({"aoip|10.0.0.1"}) + ";");
    // The answer to the update is an error with cause 111, which the dialog must turn into its own
    // wording.
    fixture.server.reply("action:update", "DO;return:ERROR;cause:111-filename already exists;");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::EditContactPage, QStringLiteral("Anna"));
    QTRY_COMPARE(rowTypes(dialog.contactEditor), QStringList{"AoIP"});
    dialog.contactEditor->nameField->setText(QStringLiteral("Zoe"));
    QString shown;
    ModalAnswer ok(press(&shown));
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    // Unlike the check for an incomplete form, this box depends on the server's answer, so the
    // test has to wait for it.
    QTRY_VERIFY(ok.answered());
    QCOMPARE(shown, QStringLiteral("Edit a contact/This contact already exists"));
    QVERIFY(fixture.lastRequest("action:update").contains("name:Anna;"));
    QVERIFY(fixture.lastRequest("action:update").contains("rename:Zoe;"));
    // After the refusal the editor stays open with the typed name, so the operator can correct it
    // without starting again.
    QCOMPARE(dialog.currentPage, int(PhoneBookWidget::EditContactPage));
    QCOMPARE(dialog.contactEditor->nameField->text(), QStringLiteral("Zoe"));
}

void TestManageContactWidget::editWithoutSelection()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // Cause 112 has no wording of its own here: the box is expected to say just "Error".
    fixture.server.reply("action:update", "DO;return:ERROR;cause:112-file not found;");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::EditContactPage, QString());
    ManageContactWidget *page = dialog.contactEditor;
    QCOMPARE(rowTypes(page), QStringList());
    // With no name there is nothing to load. The short wait lets a wrongly sent request arrive
    // before its absence is checked.
    QTest::qWait(50);
    QVERIFY(fixture.server.requests("LIST:numbers").isEmpty());
    page->nameField->setText(QStringLiteral("Bea"));
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    page->contactWidgets[0]->numberFields[0]->setText(QStringLiteral("301"));
    QString shown;
    ModalAnswer ok(press(&shown));
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QTRY_VERIFY(ok.answered());
    QCOMPARE(shown, QStringLiteral("Edit a contact/Error"));
    // The name field of the request carries the contact the page was opened with, here none, and
    // not the typed Bea.
    QVERIFY(fixture.lastRequest("action:update").startsWith("DO;action:update;name:;"));
}

void TestManageContactWidget::loadShowsNumbers()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    // Four records, two usable: "3 12,55,66" gives 312, 55 and 66; "bogus" is no known type and
    // "isdn" has no numbers, so neither gets a row.
    fixture.server.reply("LIST:numbers",
                         "PARAM;return:OK;numbers:"
                             + PhoneBookFixture::list({"telephony|3 12,55,66", "bogus|1",
                                                       "isdn", "aoip|10.0.0.1"})
                             + ";");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::EditContactPage, QStringLiteral("Anna"));
    ManageContactWidget *page = dialog.contactEditor;
    QTRY_COMPARE(rowTypes(page), (QStringList{"Telephony", "AoIP"}));
    ContactWidget *telephony = page->contactWidgets[0];
    QCOMPARE(telephony->numberFields[0]->text(), QStringLiteral("312"));
    // A Telephony row shows its first number only, although three were loaded.
    QVERIFY(telephony->numberFields[1]->isHidden());
    // Numbers 2 and 3 of the telephone set are hidden but sent back.
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QVERIFY(fixture.waitForRequests("action:update", 1));
    // The update replaces the stored numbers with what is sent, so leaving out 55 and 66 would
    // lose them unnoticed by the operator.
    QVERIFY(fixture.lastRequest("action:update")
                .contains("numbers:telephony\x1E" "312,55,66\x1D" "aoip\x1E" "10.0.0.1;"));
}

void TestManageContactWidget::loadFailureClearsPage()
{
    PhoneBookFixture fixture;
    QVERIFY(fixture.connected());
    fixture.server.reply("LIST:numbers", "PARAM;return:ERROR;cause:112-file not found;");
    PhoneBookWidget dialog(&fixture.client);
    dialog.setPage(PhoneBookWidget::EditContactPage, QStringLiteral("Anna"));
    // The name is filled in as soon as the page opens, before the answer. Checking it first shows
    // that the failed load is what empties it afterwards.
    QCOMPARE(dialog.contactEditor->nameField->text(), QStringLiteral("Anna"));
    QTRY_COMPARE(dialog.contactEditor->nameField->text(), QString());
    QCOMPARE(rowTypes(dialog.contactEditor), QStringList());
}

void TestManageContactWidget::notConnected()
{
    // This client is not told to connect, so requests cannot be sent.
    TarvoClient client;
    PhoneBookWidget dialog(&client);
    dialog.setPage(PhoneBookWidget::EditContactPage, QStringLiteral("  Anna  "));
    QCOMPARE(dialog.contactEditor->nameField->text(), QStringLiteral("Anna"));
    // With a name the numbers would have to be requested, which fails without a link. An empty
    // name needs no request, so the next call succeeds.
    QVERIFY(!dialog.contactEditor->initialize(&client, QStringLiteral("Anna")));
    QVERIFY(dialog.contactEditor->initialize(&client, QString()));
    // Nothing shown when confirming without a link.
    QVERIFY(!dialog.contactEditor->addContact(&client));
    // A null client is handled like a missing link. No ModalAnswer is set up in this test, so a
    // message box from either call would have nobody to confirm it.
    QVERIFY(!dialog.contactEditor->updateContact(nullptr));
}

QTEST_MAIN(TestManageContactWidget)
#include "tst_managecontactwidget.moc"
