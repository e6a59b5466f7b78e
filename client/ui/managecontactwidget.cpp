/*
 * Edits one phone-book contact and exchanges it with the server. entry is the working copy: a
 * loaded reply fills it and puts it on the rows, and readEntry rebuilds it from the form before a
 * save. initialEntry keeps the name the page was opened with, by which an update addresses the
 * contact. Requests are asynchronous, each naming a completion slot that checks the reply and
 * releases the watcher. A successful save moves the dialog on to its contacts page.
 */
#include "managecontactwidget.h"

#include "commandkeywords.h"
#include "contactwidget.h"
#include "pageform.h"
#include "pagerequest.h"
#include "phonebookwidget.h"
#include "wirerecords.h"
#include "wiretext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace CommandKeywords;

ManageContactWidget::ManageContactWidget(PhoneBookWidget *dialog)
    : QWidget(dialog)
    , dialog(dialog)
{
    QVBoxLayout *mainLayout = PageForm::pageLayout();
    nameField = new QLineEdit(this);
    mainLayout->addLayout(PageForm::labelledRow(tr("Name"), nameField, this));

    QHBoxLayout *addRow = PageForm::row();
    addButton = new QPushButton(QStringLiteral("+"), this);
    addButton->setFixedWidth(25);
    addButton->setAccessibleName(tr("Add a number"));
    connect(addButton, &QPushButton::clicked, this, &ManageContactWidget::addClicked);
    addRow->addWidget(addButton, 0);
    addRow->addWidget(new QLabel(tr("Add a number"), this), 1);
    mainLayout->addLayout(addRow);

    mainLayout->addWidget(PageForm::separator(this));

    auto *scrollArea = new QScrollArea(this);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    auto *rows = new QWidget;
    auto *rowLayout = new QVBoxLayout;
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    rowLayout->setAlignment(Qt::AlignTop);
    // The rows are created once and hidden; from then on sets are moved between existing rows and
    // no row is created or destroyed. The loop variable is a reference to the pointer, so the
    // assignment fills the array.
    for (ContactWidget *&row : contactWidgets) {
        row = new ContactWidget(this);
        row->hide();
        rowLayout->addWidget(row);
    }
    rows->setLayout(rowLayout);
    scrollArea->setWidget(rows);
    mainLayout->addWidget(scrollArea, 1);
    setLayout(mainLayout);
}

void ManageContactWidget::clear()
{
    initialEntry.clear();
    entry.clear();
    nameField->setText(entry.name);
    showEntry();
}

void ManageContactWidget::showEntry()
{
    showSets(entry.callInfos.values());
}

// Rows past the end of the list get a default set, so nothing of an earlier contact stays in them:
// with one set, the second and third rows are overwritten this way. Sets beyond rowCount are not
// shown.
void ManageContactWidget::showSets(const QList<PhoneBookCallInfo> &sets)
{
    for (int i = 0; i < rowCount; ++i)
        contactWidgets[i]->setCallInfo(i < sets.size() ? sets.at(i) : PhoneBookCallInfo());
}

// Rows without a valid type are left out, so the list can be shorter than rowCount and its
// positions need not match row numbers.
QList<PhoneBookCallInfo> ManageContactWidget::shownSets()
{
    QList<PhoneBookCallInfo> sets;
    for (ContactWidget *row : contactWidgets) {
        const PhoneBookCallInfo set = row->readCallInfo();
        if (set.numberType != NumberType::Invalid)
            sets.append(set);
    }
    return sets;
}

// Clearing first makes the form the only source: a set whose row was removed disappears from entry
// as well.
bool ManageContactWidget::readEntry()
{
    entry.clear();
    entry.setName(nameField->text());
    for (const PhoneBookCallInfo &set : shownSets())
        entry.setCallInfo(set);
    return entry.isValid();
}

void ManageContactWidget::addClicked()
{
    // The result is ignored on purpose, since an unfinished contact may still get another row. The
    // call brings entry up to date, so that the search below sees the types now in use.
    readEntry();
    // Below the sets there are: none of them moves while the contact is edited.
    QList<PhoneBookCallInfo> sets = shownSets();
    // Takes the first type not in entry, in this order: with ISDN present, AoIP is added. With all
    // three present nothing is added and the same sets are shown again.
    for (const int type : {NumberType::Isdn, NumberType::Aoip, NumberType::Telephony}) {
        if (!entry.callInfos.contains(type)) {
            entry.setCallInfo(PhoneBookCallInfo(type));
            sets.append(PhoneBookCallInfo(type));
            break;
        }
    }
    showSets(sets);
}

// Number sets already in entry are kept, so clear has to come first when the page is used again.
// For an existing contact the rows change only once initializeCompleted runs.
bool ManageContactWidget::initialize(TarvoClient *client, const QString &name)
{
    initialEntry.setName(name);
    entry.setName(name);
    nameField->setText(entry.name);
    if (initialEntry.name.isEmpty())
        return true;

    CommandMessage request(CommandMessage::ParamKind);
    request.setField(KeyTarget, TargetDirectory, CommandMessage::InsertField);
    request.setField(KeyName, toWire(name), CommandMessage::InsertField);
    request.addList(KeyNumbers);
    return PageRequest::send(client, request, this, &ManageContactWidget::initializeCompleted)
           != nullptr;
}

void ManageContactWidget::initializeCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    if (PageRequest::isGood(reply)) {
        for (const QString &record : WireRecords::records(reply.body, KeyNumbers,
                                                          WireRecords::maxNumbers,
                                                          WireRecords::maxShortBytes)) {
            const QStringList parts = PageRequest::fields(record);
            // A record needs a type and a number list, "12,34" giving two numbers. A short record
            // or an unknown type is skipped alone, and the rest of the reply still counts.
            if (parts.size() < 2)
                continue;
            PhoneBookCallInfo set(numberTypeFromText(parts.at(0)));
            if (set.numberType == NumberType::Invalid)
                continue;
            set.setNumbers(parts.at(1).split(QLatin1Char(',')));
            // A later set of the same type replaces an earlier one.
            entry.removeCallInfo(set.numberType);
            entry.setCallInfo(set);
        }
        showEntry();
    } else {
        // After a failed load the name goes too, so the form does not show a contact whose numbers
        // never arrived.
        clear();
    }
    // This slot handles the watcher's own completion, so deletion waits for the event loop instead
    // of destroying the sender during its call.
    watcher->deleteLater();
}

bool ManageContactWidget::addContact(TarvoClient *client)
{
    return sendContact(client, false);
}

bool ManageContactWidget::updateContact(TarvoClient *client)
{
    return sendContact(client, true);
}

// False has several causes: no connection, which is tested first and shows no message, an
// incomplete form, which warns the operator, or a request that was not sent.
bool ManageContactWidget::sendContact(TarvoClient *client, bool update)
{
    if (!client || client->state() != RpcConnection::ConnectedState)
        return false;
    const QString title = update ? tr("Edit a contact") : tr("Add a contact");
    if (!readEntry()) {
        QMessageBox::warning(this, title, tr("Please fill in all fields"), QMessageBox::Ok);
        return false;
    }

    QStringList records;
    // std::as_const keeps the loop from detaching, and so copying, the shared Qt container. Each
    // record has the layout initializeCompleted reads: type, separator, numbers joined by commas.
    for (const PhoneBookCallInfo &set : std::as_const(entry.callInfos)) {
        records.append(numberTypeToText(set.numberType) + QChar(fieldSeparator)
                       + set.numbers.join(QLatin1Char(',')));
    }
    CommandMessage request(CommandMessage::DoKind);
    request.setField(KeyAction, update ? ActionUpdate : ActionAdd, CommandMessage::InsertField);
    request.setField(KeyTarget, TargetDirectory, CommandMessage::InsertField);
    if (update) {
        // The old name finds the contact and KeyRename carries the name now in the form, sent even
        // when the two are equal.
        request.setField(KeyName, toWire(initialEntry.name), CommandMessage::InsertField);
        request.setField(KeyRename, toWire(entry.name), CommandMessage::InsertField);
    } else {
        request.setField(KeyName, toWire(entry.name), CommandMessage::InsertField);
    }
    request.setField(KeyNumbers, toWire(records.join(QChar(recordSeparator))),
                     CommandMessage::InsertField);
    return PageRequest::send(client, request, this,
                             update ? &ManageContactWidget::updateContactCompleted
                                    : &ManageContactWidget::addContactCompleted)
           != nullptr;
}

void ManageContactWidget::addContactCompleted(RpcAsyncCallWatcher *watcher)
{
    contactCompleted(watcher, tr("Add a contact"));
}

void ManageContactWidget::updateContactCompleted(RpcAsyncCallWatcher *watcher)
{
    contactCompleted(watcher, tr("Edit a contact"));
}

// Shared end of adding and updating. On failure the form is left untouched, so the operator can
// correct it and try again. The cause is looked at only in a real response; other failures end in
// the general error box.
void ManageContactWidget::contactCompleted(RpcAsyncCallWatcher *watcher, const QString &title)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    if (PageRequest::isGood(reply)) {
        if (dialog)
            dialog->setPage(PhoneBookWidget::ManageContactsPage, entry.name);
    } else if (reply.type == RpcMessage::ResponseMessage
               && reply.body.value(CommandKeywords::KeyCause)
                      == CommandKeywords::Cause111FilenameAlreadyExists) {
        QMessageBox::warning(this, title, tr("This contact already exists"), QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, title, tr("Error"), QMessageBox::Ok);
    }
    watcher->deleteLater();
}
