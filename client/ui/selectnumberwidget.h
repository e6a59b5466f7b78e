#ifndef TARVO_CLIENT_SELECTNUMBERWIDGET_H
#define TARVO_CLIENT_SELECTNUMBERWIDGET_H

#include "codingparameters.h"
#include "tarvocallinfo.h"

#include <QWidget>

class PhoneBookWidget;
class QLineEdit;
class QTableWidget;
class RpcAsyncCallWatcher;
class TarvoClient;

// The phone-book dialog's contact choice: the contacts that have numbers of
// the one type that suits the codec's network, by name with those numbers.
class SelectNumberWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SelectNumberWidget(PhoneBookWidget *dialog);

    // Empties every cell (the rows stay) and puts the header labels back.
    void clear();
    // Asks for the contacts of the number type for networkField and coding;
    // true when the request went out.
    bool initialize(TarvoClient *client);
    // The contact of the current row; empty without one.
    TarvoCallInfo selectedCallInfo() const;
    // Nothing for a width below 1.
    void setNameColumnWidth(int width);
    // The number type asked for: ISDN, then POTS networks by their shown
    // names, a mobile-voice coding, else audio over IP.
    int numberType() const;

    PhoneBookWidget *dialog;
    QLineEdit *networkField;
    QTableWidget *table;
    CodingParameters coding;

private slots:
    void itemSelectionChanged();
    void sectionResized(int logicalIndex, int oldSize, int newSize);
    void initializeCompleted(RpcAsyncCallWatcher *watcher);
};

#endif // TARVO_CLIENT_SELECTNUMBERWIDGET_H
