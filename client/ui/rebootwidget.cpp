/*
 * Takes a password, has the operator confirm, and sends a restart request for deviceId over the
 * link. A Yes leads from okClicked() to sendReboot(); the reply comes back through a watcher to
 * rebootCompleted(), which closes the dialog with the result. The dialog stays open while the
 * request is pending, unless the operator closes it first.
 */
#include "rebootwidget.h"

#include "commandkeywords.h"
#include "pagerequest.h"
#include "rebootdevicerequest.h"
#include "rpcasynccallwatcher.h"
#include "tarvoclient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace CommandKeywords;

RebootWidget::RebootWidget(TarvoClient *link, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , client(link)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->setSpacing(10);
    auto *label = new QLabel(tr("Password"));
    passwordEdit = new QLineEdit;
    passwordEdit->setEchoMode(QLineEdit::Password);
    label->setBuddy(passwordEdit);
    passwordRow->addWidget(label);
    passwordRow->addWidget(passwordEdit, 1);
    layout->addLayout(passwordRow, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    okButton = new QPushButton(tr("&OK"));
    okButton->setFixedWidth(70);
    connect(okButton, &QPushButton::clicked, this, &RebootWidget::okClicked);
    cancelButton = new QPushButton(tr("&Cancel"));
    cancelButton->setFixedWidth(70);
    connect(cancelButton, &QPushButton::clicked, this, &RebootWidget::cancelClicked);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);

    setLayout(layout);
}

// The typed password goes with the field.
RebootWidget::~RebootWidget() = default;

void RebootWidget::okClicked()
{
    // Cancel is the question's default button, so a stray Enter sends nothing. An answer other
    // than Yes closes the whole dialog through reject(), whose code 0 equals Cancelled.
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Restart"), tr("Are you sure you want to restart this device?"),
                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        sendReboot(passwordEdit->text());
    else
        reject();
}

void RebootWidget::cancelClicked()
{
    reject();
}

bool RebootWidget::sendReboot(const QString &password)
{
    if (!client || client->state() != RpcConnection::ConnectedState)
        return false;
    const RpcAsyncCall call =
        client->sendRequest(RebootDeviceRequest{password}.body(deviceId), rpcDefaultTimeout);
    if (call.errorCode() != 0)
        return false;
    // Disabled only once the request is out, so that a second click cannot send another. Escape
    // still closes the dialog, which rebootCompleted() allows for.
    okButton->setEnabled(false);
    cancelButton->setEnabled(false);
    // A child of the dialog: a reply after the dialog has gone reaches no one.
    auto *watcher = new RpcAsyncCallWatcher(call, this);
    connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            &RebootWidget::rebootCompleted);
    return true;
}

void RebootWidget::rebootCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    // Comes before the checks so that the early return frees the watcher too; deleteLater()
    // because the watcher is still emitting its signal.
    watcher->deleteLater();
    // Closed by the operator while the request was on its way.
    if (!isVisible())
        return;
    // WrongPassword needs a real response that carries this one cause; whatever else is not good
    // ends as Failed.
    if (PageRequest::isGood(reply))
        done(Restarted);
    else if (reply.type == RpcMessage::ResponseMessage && reply.body.value(KeyCause) == Cause100WrongPassword)
        done(WrongPassword);
    else
        done(Failed);
}
