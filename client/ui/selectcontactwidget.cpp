/*
 * Lists contact names in a one-column table and deletes the current one, both by requests whose
 * replies arrive later through watchers. initialize() leads to initializeCompleted(),
 * deleteContact() to deleteCompleted(). A row stays visible until the server has confirmed its
 * deletion, and a failed list reply leaves the table as it was.
 */
#include "selectcontactwidget.h"

#include "commandkeywords.h"
#include "directorylistrequest.h"
#include "pageform.h"
#include "pagerequest.h"
#include "phonebookwidget.h"
#include "wiretext.h"

#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

SelectContactWidget::SelectContactWidget(PhoneBookWidget *dialog)
    : QWidget(dialog)
    , dialog(dialog)
{
    QVBoxLayout *mainLayout = PageForm::pageLayout();
    table = PageForm::table(1, this);
    mainLayout->addWidget(table, 1);
    setLayout(mainLayout);
    clear();
}

void SelectContactWidget::clear()
{
    // The cells lose their items, so until a reply fills them currentName() is empty and
    // deleteContact() returns false.
    table->clearContents();
    table->setHorizontalHeaderLabels({tr("Name")});
}

bool SelectContactWidget::initialize(TarvoClient *client, const QString &selected)
{
    // Kept for the reply, which does the selecting.
    selectedName = selected;
    const DirectoryListRequest request{{std::string(CommandKeywords::KeyBookEntry)}, {}, {}};
    return PageRequest::send(client, request.body(), this, &SelectContactWidget::initializeCompleted)
           != nullptr;
}

void SelectContactWidget::initializeCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    if (PageRequest::isGood(reply)) {
        PageForm::fillTable(table, PageRequest::rows(reply, CommandKeywords::KeyBookEntry),
                            [this](int row, const QString &name) {
                                table->setItem(row, 0, new QTableWidgetItem(name));
                            });
        // The first exact match, case included, becomes current; without a wanted name the loop
        // does not run at all.
        for (int row = 0; !selectedName.isEmpty() && row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, 0);
            if (item && item->text() == selectedName) {
                table->setCurrentCell(row, 0);
                break;
            }
        }
    }
    watcher->deleteLater();
}

QString SelectContactWidget::currentName() const
{
    const int row = table->currentRow();
    if (row < 0 || row >= table->rowCount())
        return QString();
    const QTableWidgetItem *item = table->item(row, 0);
    return item ? item->text() : QString();
}

bool SelectContactWidget::deleteContact(TarvoClient *client)
{
    const int row = table->currentRow();
    if (row < 0 || row >= table->rowCount() || !table->item(row, 0))
        return false;
    // Copied before the question is asked: its event loop can let a list reply in, which may
    // replace the item.
    const QString name = table->item(row, 0)->text();
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Delete a contact"), tr("Are you sure you want to delete this contact?"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return true;

    CommandMessage request(CommandMessage::DoKind);
    request.setField("action", "delete", CommandMessage::InsertField);
    request.setField("target", "directory", CommandMessage::InsertField);
    request.setField("name", toWire(name), CommandMessage::InsertField);
    RpcAsyncCallWatcher *watcher =
        PageRequest::send(client, request, this, &SelectContactWidget::deleteCompleted);
    if (!watcher)
        return false;
    // Each watcher is the key to its own name, so several deletions can be pending at once.
    deleting.insert(watcher, name);
    return true;
}

void SelectContactWidget::deleteCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    // take() drops the entry whether the deletion succeeded or not, so that no key outlives its
    // watcher.
    const QString name = deleting.take(watcher);
    if (PageRequest::isGood(reply)) {
        // Searched by name because rows may have moved since the request; a name no longer listed
        // changes nothing.
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, 0);
            if (item && item->text() == name) {
                table->removeRow(row);
                break;
            }
        }
    } else {
        QMessageBox::critical(this, tr("Delete a contact"), tr("Error"), QMessageBox::Ok);
    }
    watcher->deleteLater();
}
