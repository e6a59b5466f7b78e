#ifndef TARVO_CLIENT_PHONEBOOKWIDGET_H
#define TARVO_CLIENT_PHONEBOOKWIDGET_H

#include "callhistoryentry.h"
#include "codingparameters.h"

#include <QDialog>
#include <QString>

class DialNumberWidget;
class ManageContactWidget;
class PhoneBookDialogGeometry;
class QPushButton;
class QShowEvent;
class QStackedLayout;
class SelectContactWidget;
class SelectHistoryWidget;
class SelectNumberWidget;
class TarvoClient;

// The modal phone-book dialog: what to dial, chosen on the keypad, from
// the contacts or from the call history, and the server's contacts kept up
// to date. The caller sets the inputs, applies the shared geometry, runs
// exec() and, on Accepted, reads currentPage and callEntry: on the keypad
// and contact pages only the name and numbers of callEntry are replaced,
// on the history page callEntry is the chosen call whole. Whatever the
// result, the caller keeps PhoneBookDialogGeometry::fromDialog.
class PhoneBookWidget : public QDialog
{
    Q_OBJECT

public:
    enum Page : int {
        DialPage = 0,
        SelectContactPage = 1,
        HistoryPage = 2,
        ManageContactsPage = 3,
        AddContactPage = 4,
        EditContactPage = 5
    };

    // The pages ask the server through client, which may be null (they then
    // stay empty).
    explicit PhoneBookWidget(TarvoClient *client, QWidget *parent = nullptr);
    // The same with the codec panel's context and call set at once.
    PhoneBookWidget(TarvoClient *client, int deviceModel, int deviceOptions,
                    const CodingParameters &coding, const QString &networkName,
                    const CallHistoryEntry &callEntry, QWidget *parent = nullptr);
    ~PhoneBookWidget() override;

    // Minimum size, size, name-column width, then the page to open on.
    void applyGeometry(const PhoneBookDialogGeometry &geometry);
    // Shows the page, emptied, and has it load itself; name is the contact
    // to edit on EditContactPage, and the one to select on
    // ManageContactsPage.
    void setPage(int page, const QString &name);

    TarvoClient *client;
    int currentPage = DialPage;
    // The last of the keypad and contact pages shown: where Back leads.
    int lastDialPage = DialPage;
    // The contact page's name column; below 1: not set.
    int nameColWidth = -1;
    // The codec panel's device, for the history page's network names.
    int deviceModel = -1;
    int deviceOptions = 0;
    // The codec's coding: with mobile voice, contacts' telephone numbers.
    CodingParameters coding;
    // On entry the codec panel's call; on Accepted the call to dial.
    CallHistoryEntry callEntry;
    // The network chosen in the codec panel, as shown there.
    QString networkName;

    QStackedLayout *stack;
    DialNumberWidget *dialPage;
    SelectNumberWidget *selectNumberPage;
    SelectHistoryWidget *historyPage;
    SelectContactWidget *contactListPage;
    ManageContactWidget *contactEditor;
    QPushButton *pageButtons[4];
    QPushButton *okButton;
    QPushButton *callButton;
    QPushButton *cancelButton;
    QPushButton *backButton;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void okClicked();
    void callClicked();
    void cancelClicked();
    void backClicked();
    void button1Clicked();
    void button2Clicked();
    void button3Clicked();
    void button4Clicked();

private:
    void showButtons();
};

#endif // TARVO_CLIENT_PHONEBOOKWIDGET_H
