/*
 * Edits one set of numbers of a phone-book contact as a row: a type, up to numberCount number
 * fields and a remove button. setCallInfo() loads a set into the row and readCallInfo() takes the
 * typed numbers back. Changing the type or removing the row first calls the page's readEntry(),
 * then alters the page's entry, and only then redraws. The entry finds its sets by number type, so
 * a type already present cannot be chosen a second time.
 */
#include "contactwidget.h"

#include "managecontactwidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

ContactWidget::ContactWidget(ManageContactWidget *page)
    : QFrame(page)
    , manageWidget(page)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 0);

    grid->addWidget(new QLabel(tr("Type"), this), 0, 0);
    typeCombo = new PanelComboBox(this);
    // The item data carries the number type, so lookups go by findData() and do not depend on the
    // order of the items.
    typeCombo->addItem(tr("AoIP"), int(NumberType::Aoip));
    typeCombo->addItem(tr("ISDN"), int(NumberType::Isdn));
    typeCombo->addItem(tr("Telephony"), int(NumberType::Telephony));
    grid->addWidget(typeCombo, 0, 1);
    removeButton = new QPushButton(this);
    removeButton->setIcon(QIcon(QPixmap(QStringLiteral(":/images/discard_96x96.png"))));
    removeButton->setIconSize(QSize(15, 15));
    removeButton->setFixedWidth(25);
    removeButton->setAccessibleName(tr("Remove"));
    removeButton->setToolTip(tr("Remove"));
    grid->addWidget(removeButton, 0, 2);
    for (int k = 0; k < numberCount; ++k) {
        numberLabels[k] = new QLabel(tr("Number %1").arg(k + 1), this);
        numberFields[k] = new QLineEdit(this);
        grid->addWidget(numberLabels[k], k + 1, 0);
        grid->addWidget(numberFields[k], k + 1, 1, 1, 2);
        connect(numberFields[k], &QLineEdit::textEdited, this, &ContactWidget::textEdited);
    }
    setLayout(grid);

    connect(typeCombo, &QComboBox::activated, this, &ContactWidget::typeChanged);
    connect(removeButton, &QPushButton::clicked, this, &ContactWidget::removeClicked);
}

// An Invalid type hides the row and leaves its fields as they were.
void ContactWidget::setCallInfo(const PhoneBookCallInfo &info)
{
    callInfo = info;
    setVisible(info.numberType != NumberType::Invalid);
    if (info.numberType == NumberType::Invalid)
        return;
    {
        const QSignalBlocker blocker(typeCombo);
        typeCombo->setCurrentIndex(typeCombo->findData(info.numberType));
    }
    const bool isdn = info.numberType == NumberType::Isdn;
    for (int k = 0; k < numberCount; ++k) {
        // Fields beyond the end of the list are emptied: with one number, field 0 gets it and the
        // rest lose the text of an earlier set.
        numberFields[k]->setText(k < info.numbers.size() ? info.numbers.at(k) : QString());
        if (k > 0) {
            numberLabels[k]->setVisible(isdn);
            numberFields[k]->setVisible(isdn);
        }
    }
}

// Only the numbers come from the fields. The type stays that of the last setCallInfo(), even when
// the combo already shows another, and typeChanged() relies on this. Fields hidden for a type
// other than ISDN are read too.
PhoneBookCallInfo ContactWidget::readCallInfo()
{
    callInfo.numbers.clear();
    for (const QLineEdit *field : numberFields)
        callInfo.addNumber(field->text());
    return callInfo;
}

void ContactWidget::textEdited(const QString &)
{
}

void ContactWidget::typeChanged(int index)
{
    const QSignalBlocker blocker(typeCombo);
    if (!manageWidget || index < 0)
        return;
    const int newType = typeCombo->itemData(index).toInt();
    if (newType == NumberType::Invalid)
        return;
    // What was typed in every row is taken into the entry first.
    const int oldType = callInfo.numberType;
    manageWidget->readEntry();
    PhoneBookEntry &entry = manageWidget->entry;
    // With AoIP and ISDN rows present, turning AoIP into ISDN ends here and the combo goes back to
    // AoIP.
    if (entry.callInfos.contains(newType)) {
        typeCombo->setCurrentIndex(typeCombo->findData(oldType));
        return;
    }
    // The numbers typed in this row go with it to its new type; the row
    // stays where it is, under the operator's pointer.
    PhoneBookCallInfo moved(newType);
    // Copied before the old set is removed, or the numbers would be gone.
    moved.numbers = entry.callInfos.value(oldType).numbers;
    entry.removeCallInfo(oldType);
    entry.setCallInfo(moved);
    setCallInfo(moved);
}

void ContactWidget::removeClicked()
{
    if (!manageWidget)
        return;
    const int type = callInfo.numberType;
    manageWidget->readEntry(); // keeps what was typed in the other rows
    manageWidget->entry.removeCallInfo(type);
    // The rows below move up one; none changes its order.
    QList<PhoneBookCallInfo> sets = manageWidget->shownSets();
    // The list of shown sets is separate from the entry, so the type has to leave both.
    sets.removeIf([type](const PhoneBookCallInfo &set) { return set.numberType == type; });
    manageWidget->showSets(sets);
}
