#ifndef TARVO_CLIENT_SELECTHISTORYWIDGET_H
#define TARVO_CLIENT_SELECTHISTORYWIDGET_H

#include "callhistoryentry.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class PhoneBookWidget;
class QLabel;
class QModelIndex;
class QStandardItemModel;
class QTableView;
class RpcAsyncCallWatcher;
class SelectHistoryDelegate;
class TarvoClient;

// The phone-book dialog's call history: the server's calls in the order it
// keeps them, newest first, two lines each, and the details of the current
// call below. The dialog dials the current call again.
class SelectHistoryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SelectHistoryWidget(PhoneBookWidget *dialog);
    ~SelectHistoryWidget() override;

    // Asks for the whole history; true when the request went out.
    bool initialize(TarvoClient *client);
    // Empties the list.
    void clear();
    // A copy of the current row's call; a default entry, without numbers,
    // when no row is current.
    CallHistoryEntry currentEntry() const;

    // The texts of a row and of the details, each as the page shows it.
    static QString callerText(const CallHistoryEntry &entry);
    // How long ago the call started, in whole calendar days, else hours,
    // minutes or seconds; empty for a time stamp that did not read.
    static QString ageText(const QDateTime &timestamp, const QDateTime &now);
    static QString numberTypeText(const CallHistoryEntry &entry);
    static QString rowText(const CallHistoryEntry &entry, const QDateTime &now);
    static QString dateTimeText(const QDateTime &timestamp);
    // hh:mm:ss, a day or more taken modulo 24 hours.
    static QString durationText(int seconds);
    // deviceOptions bit 0x20: mobile networks counted from 1, internal and
    // external. "AoIP" for "aoip"; empty for an empty or unknown network.
    static QString networkText(const QString &network, int deviceModel, int deviceOptions);
    static QString lineText(int lineType);
    static QString releaseText(const QString &cause);
    // The longest texts the age and the date can have in the current
    // language and locale, which the page is made wide enough for.
    static QStringList longestAgeTexts();
    static QStringList dateTimeSamples();

    PhoneBookWidget *dialog;
    QList<CallHistoryEntry> entries;
    QStandardItemModel *model;
    QTableView *view;
    SelectHistoryDelegate *delegate;
    QLabel *dateTimeLabel;
    QLabel *durationLabel;
    QLabel *numbersLabel;
    QLabel *networkLabel;
    QLabel *lineLabel;
    QLabel *codingTxLabel;
    QLabel *codingRxLabel;
    QLabel *releaseLabel;
    // The current UTC time the ages are taken from.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

private slots:
    void initializeCompleted(RpcAsyncCallWatcher *watcher);
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool rowInRange(const QModelIndex &index) const;
    // The age column and the list's minimum width for the list's font; a
    // desktop gives the list a font of its own only when it is polished.
    void fitAgeColumn();
};

#endif // TARVO_CLIENT_SELECTHISTORYWIDGET_H
