#ifndef TARVO_CLIENT_REBOOTWIDGET_H
#define TARVO_CLIENT_REBOOTWIDGET_H

#include <QDialog>

class QLineEdit;
class QPushButton;
class RpcAsyncCallWatcher;
class TarvoClient;

// Asks for the restart password of one device, asks for confirmation and
// sends the restart request. exec() gives 1 when the server accepted it,
// 0 when the operator gave up, -1 for a wrong password and -2 for any other
// failure. The password lives only in the field and the request: it is
// never logged, stored or shown.
class RebootWidget : public QDialog
{
    Q_OBJECT

public:
    enum Result : int { Restarted = 1, Cancelled = 0, WrongPassword = -1, Failed = -2 };

    // The link is not owned and must outlive the dialog.
    explicit RebootWidget(TarvoClient *client, QWidget *parent = nullptr);
    ~RebootWidget() override;

    // False, with nothing sent, when the link is not connected or the
    // request could not go out.
    bool sendReboot(const QString &password);

    TarvoClient *const client;
    // Set by the caller before the dialog runs.
    unsigned deviceId = 0;
    QLineEdit *passwordEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;

private slots:
    void rebootCompleted(RpcAsyncCallWatcher *watcher);
    void okClicked();
    void cancelClicked();
};

#endif // TARVO_CLIENT_REBOOTWIDGET_H
