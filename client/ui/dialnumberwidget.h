#ifndef TARVO_CLIENT_DIALNUMBERWIDGET_H
#define TARVO_CLIENT_DIALNUMBERWIDGET_H

#include "tarvocallinfo.h"

#include <QWidget>

class PhoneBookWidget;
class QLineEdit;

// The phone-book dialog's keypad page: up to four numbers typed by hand,
// and the network the call goes out on, read-only.
class DialNumberWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int numberCount = 4;

    explicit DialNumberWidget(PhoneBookWidget *dialog);

    // Empties the number fields; the network stays.
    void reset();
    // The first four numbers; the name is not shown.
    void setCallInfo(const TarvoCallInfo &info);
    void enableNumberFields();
    // The typed numbers, blanks removed and empty fields skipped; no name.
    TarvoCallInfo callInfo() const;

    PhoneBookWidget *dialog;
    QLineEdit *networkField;
    QLineEdit *numberFields[numberCount];

signals:
    // Enter was pressed in a number field: the numbers are to be taken, as
    // with the dialog's OK.
    void numbersConfirmed();

private slots:
    void textEdited(const QString &text);
};

#endif // TARVO_CLIENT_DIALNUMBERWIDGET_H
