#ifndef TARVO_CLIENT_CONTACTWIDGET_H
#define TARVO_CLIENT_CONTACTWIDGET_H

#include "panelcombobox.h"
#include "phonebookcallinfo.h"

#include <QFrame>

class ManageContactWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// One number set in the contact editor: its type, up to four numbers (ISDN
// offers four, the others one) and a button that removes the set.
class ContactWidget : public QFrame
{
    Q_OBJECT

public:
    static constexpr int numberCount = 4;

    explicit ContactWidget(ManageContactWidget *page);

    // Shows the set; type 0 hides the row.
    void setCallInfo(const PhoneBookCallInfo &info);
    // The set with its numbers read again from all four fields.
    PhoneBookCallInfo readCallInfo();

    ManageContactWidget *manageWidget;
    PanelComboBox *typeCombo;
    QPushButton *removeButton;
    QLabel *numberLabels[numberCount];
    QLineEdit *numberFields[numberCount];
    PhoneBookCallInfo callInfo;

private slots:
    void textEdited(const QString &text);
    void typeChanged(int index);
    void removeClicked();
};

#endif // TARVO_CLIENT_CONTACTWIDGET_H
