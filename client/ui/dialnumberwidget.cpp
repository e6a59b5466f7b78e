/*
 * Builds a page with a read-only network row above a form of number fields, and moves numbers
 * between those fields and a TarvoCallInfo. The fields are created disabled, and
 * enableNumberFields opens them for typing.
 */
#include "dialnumberwidget.h"

#include "pageform.h"
#include "phonebookwidget.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

DialNumberWidget::DialNumberWidget(PhoneBookWidget *dialog)
    : QWidget(dialog)
    , dialog(dialog)
{
    QVBoxLayout *mainLayout = PageForm::pageLayout();
    networkField = PageForm::readOnlyField(this);
    mainLayout->addLayout(PageForm::labelledRow(tr("Network"), networkField, this), 0);
    mainLayout->addWidget(PageForm::separator(this), 0);

    auto *form = new QFormLayout;
    form->setContentsMargins(2, 2, 2, 2);
    form->setSpacing(2);
    for (int i = 0; i < numberCount; ++i) {
        numberFields[i] = new QLineEdit(this);
        numberFields[i]->setEnabled(false);
        connect(numberFields[i], &QLineEdit::textEdited, this, &DialNumberWidget::textEdited);
        // Signal connected to signal: Enter in any field emits numbersConfirmed without the
        // numbers, so a receiver has to fetch them with callInfo.
        connect(numberFields[i], &QLineEdit::returnPressed, this, &DialNumberWidget::numbersConfirmed);
        form->addRow(tr("Number %1").arg(i + 1), numberFields[i]);
    }
    mainLayout->addLayout(form, 0);
    setLayout(mainLayout);
}

void DialNumberWidget::reset()
{
    for (QLineEdit *field : numberFields)
        field->setText(QString());
}

void DialNumberWidget::setCallInfo(const TarvoCallInfo &info)
{
    // Each field is written, so nothing of an earlier call remains: with two numbers, fields three
    // and four become empty. A fifth number is dropped.
    for (int i = 0; i < numberCount; ++i)
        numberFields[i]->setText(i < info.numbers.size() ? info.numbers.at(i) : QString());
}

void DialNumberWidget::enableNumberFields()
{
    for (QLineEdit *field : numberFields)
        field->setEnabled(true);
}

TarvoCallInfo DialNumberWidget::callInfo() const
{
    TarvoCallInfo info;
    // Fields are read top to bottom, and addNumber decides what becomes of blanks and empty texts.
    for (const QLineEdit *field : numberFields)
        info.addNumber(field->text());
    return info;
}

void DialNumberWidget::textEdited(const QString &)
{
}
