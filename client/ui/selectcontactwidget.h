#ifndef TARVO_CLIENT_SELECTCONTACTWIDGET_H
#define TARVO_CLIENT_SELECTCONTACTWIDGET_H

#include <QHash>
#include <QString>
#include <QWidget>

class PhoneBookWidget;
class QTableWidget;
class RpcAsyncCallWatcher;
class TarvoClient;

// The phone-book dialog's contact list: every contact of the server's
// phone book by name; deletes the selected one after a question.
class SelectContactWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SelectContactWidget(PhoneBookWidget *dialog);

    // Empties every cell (the rows stay) and puts the header label back.
    void clear();
    // Asks for all contacts; true when the request went out. The contact
    // named selected, when listed, becomes the current row.
    bool initialize(TarvoClient *client, const QString &selected = QString());
    // The name in the current row as listed; empty without one.
    QString currentName() const;
    // Asks, then requests the deletion of the current row's contact. False
    // without a current contact or when the request could not go out; true
    // when the operator declined.
    bool deleteContact(TarvoClient *client);

    PhoneBookWidget *dialog;
    QTableWidget *table;

private slots:
    void initializeCompleted(RpcAsyncCallWatcher *watcher);
    void deleteCompleted(RpcAsyncCallWatcher *watcher);

private:
    QString selectedName;
    // The contact each pending deletion was asked for: its reply removes
    // that contact's row, whichever row is current by then.
    QHash<RpcAsyncCallWatcher *, QString> deleting;
};

#endif // TARVO_CLIENT_SELECTCONTACTWIDGET_H
