/*
 * Runs the phone-book dialog, in which a user dials a number, picks a contact or a past call, or
 * edits the contact list. Every page change goes through setPage, which records the page, refills
 * its widget and has showButtons fit the buttons to it. The click slots then read currentPage to
 * decide what the same button means. A choice is written to callEntry before accept(), so the
 * caller finds it there once the dialog has closed. The constructors choose no page; applyGeometry
 * does, so it belongs before the first showing.
 */
#include "phonebookwidget.h"

#include "dialnumberwidget.h"
#include "managecontactwidget.h"
#include "pageform.h"
#include "phonebookdialoggeometry.h"
#include "selectcontactwidget.h"
#include "selecthistorywidget.h"
#include "selectnumberwidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A null image marks a button that is hidden on the contact list; its name is null too and must
// not reach tr().
struct PageButton
{
    const char *image;
    const char *name; // what the button does, for those who cannot see it
};

// Buttons 1 to 4 on the pages that choose a call.
const PageButton dialButtons[4] = {
    {":/images/dial_pad_96x96.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Dial a number")},
    {":/images/call_liste.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Select a contact")},
    {":/images/call_history_96x96.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Call history")},
    {":/images/contacts.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Manage contact list")}};

// Buttons 1, 2 and 4 on the contact list; button 3 is hidden there.
const PageButton manageButtons[4] = {
    {":/images/add_contact_96x96.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Add a contact")},
    {":/images/edit_96x96.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Edit a contact")},
    {nullptr, nullptr},
    {":/images/discard_96x96.png", QT_TRANSLATE_NOOP("PhoneBookWidget", "Delete a contact")}};

// Indexed by page number, so the order must follow the page enum. The macro only marks the texts
// for translation; setPage looks them up with tr() when the title is set.
const char *const pageTitles[6] = {QT_TRANSLATE_NOOP("PhoneBookWidget", "Dial a number"),
                                   QT_TRANSLATE_NOOP("PhoneBookWidget", "Select a contact"),
                                   QT_TRANSLATE_NOOP("PhoneBookWidget", "Call history"),
                                   QT_TRANSLATE_NOOP("PhoneBookWidget", "Manage contact list"),
                                   QT_TRANSLATE_NOOP("PhoneBookWidget", "Add a contact"),
                                   QT_TRANSLATE_NOOP("PhoneBookWidget", "Edit a contact")};

} // namespace

// Builds all the pages at once but fills none of them; that waits for setPage.
PhoneBookWidget::PhoneBookWidget(TarvoClient *client, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , client(client)
{
    QVBoxLayout *mainLayout = PageForm::column();

    stack = new QStackedLayout;
    stack->setContentsMargins(2, 2, 2, 2);
    stack->setSpacing(2);
    dialPage = new DialNumberWidget(this);
    // Confirming the numbers on the dial page takes the same path as the OK button.
    connect(dialPage, &DialNumberWidget::numbersConfirmed, this, &PhoneBookWidget::okClicked);
    selectNumberPage = new SelectNumberWidget(this);
    historyPage = new SelectHistoryWidget(this);
    contactListPage = new SelectContactWidget(this);
    contactEditor = new ManageContactWidget(this);
    // The order of these calls gives the stack indexes 0 to 4 that setPage uses. Five widgets
    // serve six pages, as adding and editing share contactEditor at index 4.
    stack->addWidget(dialPage);
    stack->addWidget(selectNumberPage);
    stack->addWidget(historyPage);
    stack->addWidget(contactListPage);
    stack->addWidget(contactEditor);
    mainLayout->addLayout(stack, 1);

    QHBoxLayout *pageRow = PageForm::row();
    pageRow->setSpacing(0);
    pageRow->setAlignment(Qt::AlignLeft);
    // Slot i belongs to button i, in the same order as dialButtons and manageButtons.
    void (PhoneBookWidget::*const pageSlots[4])() = {
        &PhoneBookWidget::button1Clicked, &PhoneBookWidget::button2Clicked,
        &PhoneBookWidget::button3Clicked, &PhoneBookWidget::button4Clicked};
    for (int i = 0; i < 4; ++i) {
        pageButtons[i] = new QPushButton(this);
        pageButtons[i]->setFixedSize(40, 40);
        pageButtons[i]->setIconSize(QSize(30, 30));
        connect(pageButtons[i], &QPushButton::clicked, this, pageSlots[i]);
        pageRow->addWidget(pageButtons[i]);
    }
    mainLayout->addLayout(pageRow, 0);

    QHBoxLayout *actionRow = PageForm::row();
    okButton = new QPushButton(tr("&OK"), this);
    callButton = new QPushButton(tr("&Dial"), this);
    cancelButton = new QPushButton(tr("&Cancel"), this);
    backButton = new QPushButton(tr("&Back"), this);
    connect(okButton, &QPushButton::clicked, this, &PhoneBookWidget::okClicked);
    connect(callButton, &QPushButton::clicked, this, &PhoneBookWidget::callClicked);
    connect(cancelButton, &QPushButton::clicked, this, &PhoneBookWidget::cancelClicked);
    connect(backButton, &QPushButton::clicked, this, &PhoneBookWidget::backClicked);
    for (QPushButton *button : {okButton, callButton, cancelButton, backButton}) {
        button->setFixedWidth(70);
        actionRow->addWidget(button);
    }
    mainLayout->addLayout(actionRow, 0);
    setLayout(mainLayout);
}

// Only stores the call's data after the other constructor has built the dialog. The pages receive
// it in setPage, so a page must be set after this for the values to show.
PhoneBookWidget::PhoneBookWidget(TarvoClient *client, int deviceModel, int deviceOptions,
                                 const CodingParameters &coding, const QString &networkName,
                                 const CallHistoryEntry &callEntry, QWidget *parent)
    : PhoneBookWidget(client, parent)
{
    this->deviceModel = deviceModel;
    this->deviceOptions = deviceOptions;
    this->coding = coding;
    this->networkName = networkName;
    this->callEntry = callEntry;
}

PhoneBookWidget::~PhoneBookWidget() = default;

void PhoneBookWidget::applyGeometry(const PhoneBookDialogGeometry &geometry)
{
    // Never narrower than its pages need to show their texts whole.
    setMinimumWidth(qMax(geometry.minWidth, minimumSizeHint().width()));
    setMinimumHeight(geometry.minHeight);
    // Qt holds the size to the minimum set above: a stored width of 350 opens at 380 if the pages
    // need 380.
    resize(geometry.width, geometry.height);
    nameColWidth = geometry.nameColWidth;
    // Goes through setPage so that the opening page is filled and gets its buttons like any other.
    setPage(geometry.lastDialPage, QString());
}

void PhoneBookWidget::setPage(int page, const QString &name)
{
    // Must come before pageTitles is indexed; a page number out of range, such as a bad stored
    // one, opens the dial page.
    if (page < DialPage || page > EditContactPage)
        page = DialPage;
    currentPage = page;
    setWindowTitle(tr(pageTitles[page]));
    switch (page) {
    case DialPage:
        // Recorded for the dial and contact pages but not for the history. Going from Select a
        // contact to the history, then to the contact list, Back therefore returns to Select a
        // contact.
        lastDialPage = DialPage;
        stack->setCurrentIndex(0);
        dialPage->reset();
        dialPage->networkField->setText(networkName);
        dialPage->enableNumberFields();
        // callEntry is written here only when a choice is accepted, so the page is given the call
        // the dialog started with, not one half typed.
        dialPage->setCallInfo(callEntry);
        break;
    case SelectContactPage:
        lastDialPage = SelectContactPage;
        stack->setCurrentIndex(1);
        selectNumberPage->clear();
        selectNumberPage->networkField->setText(networkName);
        selectNumberPage->coding = coding;
        selectNumberPage->initialize(client);
        break;
    case HistoryPage:
        stack->setCurrentIndex(2);
        historyPage->clear();
        historyPage->initialize(client);
        break;
    case ManageContactsPage:
        stack->setCurrentIndex(3);
        contactListPage->clear();
        contactListPage->initialize(client, name);
        break;
    case AddContactPage:
        stack->setCurrentIndex(4);
        // Cleared first because the shared editor may still hold the contact of an earlier visit.
        // Adding and editing differ in the name passed here and in currentPage, which okClicked
        // tests.
        contactEditor->clear();
        contactEditor->initialize(client, QString());
        break;
    case EditContactPage:
        stack->setCurrentIndex(4);
        contactEditor->clear();
        contactEditor->initialize(client, name);
        break;
    }
    // Comes last because the buttons are chosen from currentPage.
    showButtons();
}

void PhoneBookWidget::showButtons()
{
    // Relies on the enum order: the three pages that choose a call come first, and the two editor
    // pages come last.
    const bool choosing = currentPage <= HistoryPage;
    const bool managing = currentPage == ManageContactsPage;
    const PageButton *set = managing ? manageButtons : dialButtons;
    for (int i = 0; i < 4; ++i) {
        // On the contact list, button 3 has no image and is hidden; on the editor pages both flags
        // are false and all four are hidden.
        const bool shown = choosing || (managing && set[i].image);
        pageButtons[i]->setVisible(shown);
        if (!shown)
            continue;
        pageButtons[i]->setIcon(QIcon(QPixmap(QString::fromLatin1(set[i].image))));
        const QString name = tr(set[i].name);
        pageButtons[i]->setAccessibleName(name);
        pageButtons[i]->setToolTip(name);
    }
    // The history page has Dial in place of OK, and the contact list has neither, only Back.
    okButton->setVisible(currentPage == DialPage || currentPage == SelectContactPage
                         || currentPage >= AddContactPage);
    callButton->setVisible(currentPage == HistoryPage);
    cancelButton->setVisible(choosing || currentPage >= AddContactPage);
    backButton->setVisible(managing);
}

void PhoneBookWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog's width is settled by the time it is shown, so an unset column takes half of it:
    // 480 gives 240. The result is kept, so later showings do not work it out again.
    if (nameColWidth < 1)
        nameColWidth = width() / 2;
    selectNumberPage->setNameColumnWidth(nameColWidth);
}

// Choosing pages store the call and close the dialog; editor pages hand the work to contactEditor,
// with no accept() here.
void PhoneBookWidget::okClicked()
{
    switch (currentPage) {
    case DialPage:
        // The cast assigns just the TarvoCallInfo part; whatever else callEntry holds keeps its
        // value.
        static_cast<TarvoCallInfo &>(callEntry) = dialPage->callInfo();
        accept();
        break;
    case SelectContactPage:
        static_cast<TarvoCallInfo &>(callEntry) = selectNumberPage->selectedCallInfo();
        accept();
        break;
    case AddContactPage:
        contactEditor->addContact(client);
        break;
    case EditContactPage:
        contactEditor->updateContact(client);
        break;
    default:
        break;
    }
}

void PhoneBookWidget::callClicked()
{
    if (currentPage != HistoryPage)
        return;
    // Replaces the whole entry, unlike okClicked, since the history page supplies a complete
    // CallHistoryEntry.
    callEntry = historyPage->currentEntry();
    accept();
}

// On a choosing page this closes the dialog with callEntry untouched. On an editor page it only
// returns to the contact list, which setPage clears and loads again.
void PhoneBookWidget::cancelClicked()
{
    if (currentPage <= HistoryPage)
        reject();
    else if (currentPage >= AddContactPage)
        setPage(ManageContactsPage, QString());
}

void PhoneBookWidget::backClicked()
{
    // lastDialPage can be the dial page or the contact choice, never the contact list itself, so
    // Back always leaves the list.
    if (currentPage == ManageContactsPage)
        setPage(lastDialPage, QString());
}

void PhoneBookWidget::button1Clicked()
{
    // On the dial page itself this sets the page again, which resets it and puts callEntry back
    // in.
    setPage(currentPage == ManageContactsPage ? AddContactPage : DialPage, QString());
}

void PhoneBookWidget::button2Clicked()
{
    // The name is read from the list before setPage switches to the editor.
    if (currentPage == ManageContactsPage)
        setPage(EditContactPage, contactListPage->currentName());
    else
        setPage(SelectContactPage, QString());
}

void PhoneBookWidget::button3Clicked()
{
    // A click while the history is already showing is ignored, so the list is not cleared and
    // loaded again.
    if (currentPage != HistoryPage)
        setPage(HistoryPage, QString());
}

void PhoneBookWidget::button4Clicked()
{
    // Deleting leaves the page as it is; on the choosing pages the same button opens the contact
    // list.
    if (currentPage == ManageContactsPage)
        contactListPage->deleteContact(client);
    else
        setPage(ManageContactsPage, QString());
}
