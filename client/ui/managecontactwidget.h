#ifndef TARVO_CLIENT_MANAGECONTACTWIDGET_H
#define TARVO_CLIENT_MANAGECONTACTWIDGET_H

#include "phonebookentry.h"

#include <QWidget>

class ContactWidget;
class PhoneBookWidget;
class QLineEdit;
class QPushButton;
class RpcAsyncCallWatcher;
class TarvoClient;

// The contact editor of the phone-book dialog, for adding and for editing
// one contact of the server's phone book: a name and at most one number
// set per type, each in its own row.
class ManageContactWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowCount = 3;

    explicit ManageContactWidget(PhoneBookWidget *dialog);

    // Empties the contact and the form.
    void clear();
    // Prepares the page for the contact of that name (empty: a new one) and
    // loads an existing one's numbers; true when nothing is to be loaded or
    // the request went out.
    bool initialize(TarvoClient *client, const QString &name);
    // Check the form and send it; true when the request went out.
    bool addContact(TarvoClient *client);
    bool updateContact(TarvoClient *client);
    // Lays entry out on the rows, in ascending type order (as loaded).
    void showEntry();
    // Lays the sets out on the rows in the order given; while the contact
    // is edited its sets keep their rows.
    void showSets(const QList<PhoneBookCallInfo> &sets);
    // The rows' sets, top to bottom, with what is typed in them.
    QList<PhoneBookCallInfo> shownSets();
    // Rebuilds entry from the form; true for a complete contact.
    bool readEntry();

    PhoneBookWidget *dialog;
    QLineEdit *nameField;
    QPushButton *addButton;
    ContactWidget *contactWidgets[rowCount];
    PhoneBookEntry initialEntry;
    PhoneBookEntry entry;

private slots:
    void addClicked();
    void initializeCompleted(RpcAsyncCallWatcher *watcher);
    void addContactCompleted(RpcAsyncCallWatcher *watcher);
    void updateContactCompleted(RpcAsyncCallWatcher *watcher);

private:
    bool sendContact(TarvoClient *client, bool update);
    void contactCompleted(RpcAsyncCallWatcher *watcher, const QString &title);
};

#endif // TARVO_CLIENT_MANAGECONTACTWIDGET_H
