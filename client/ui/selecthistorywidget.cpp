/*
 * Shows past calls in a list, with the details of the current one below it. initialize() sends the
 * request, and initializeCompleted() turns the reply into entries and into one model row each, at
 * the same index. When the current row changes, currentRowChanged() fills the labels, and
 * currentEntry() hands out the entry behind that row. A row's text is one string joined by
 * rowText() and split again by SelectHistoryDelegate, so the two must agree on the order and
 * number of fields.
 */
#include "selecthistorywidget.h"

#include "commandkeywords.h"
#include "historylistrequest.h"
#include "networkname.h"
#include "pageform.h"
#include "pagerequest.h"
#include "phonebookwidget.h"
#include "selecthistorydelegate.h"
#include "tarvoabstractdevice.h"
#include "tarvoalgorithm.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>


SelectHistoryWidget::SelectHistoryWidget(PhoneBookWidget *dialog)
    : QWidget(dialog)
    , dialog(dialog)
    , model(new QStandardItemModel(this))
{
    model->setColumnCount(1);
    QVBoxLayout *mainLayout = PageForm::pageLayout();

    view = new QTableView;
    delegate = new SelectHistoryDelegate(view);
    view->setItemDelegate(delegate);
    view->setShowGrid(true);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(36);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // setModel() creates the selection model, so this connection has to come after it.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SelectHistoryWidget::currentRowChanged);
    mainLayout->addWidget(view, 1);

    auto *details = new QFrame;
    details->setFrameStyle(QFrame::Panel);
    details->setStyleSheet(QStringLiteral("QFrame { background: rgb(240,240,240); }"));
    details->setFixedHeight(144);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setAlignment(Qt::AlignTop);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QString captions[] = {tr("Date/Time"), tr("Duration"),  tr("Numbers"),   tr("Network"),
                                tr("Line"),      tr("Coding Tx"), tr("Coding Rx"), tr("Release")};
    // Captions and label members pair up by position: a new line needs an entry in both arrays and
    // a higher count in the loop.
    QLabel **values[] = {&dateTimeLabel, &durationLabel, &numbersLabel,  &networkLabel,
                         &lineLabel,     &codingTxLabel, &codingRxLabel, &releaseLabel};
    for (int row = 0; row < 8; ++row) {
        auto *caption = new QLabel(captions[row]);
        caption->setFont(bold);
        grid->addWidget(caption, row, 0);
        *values[row] = new QLabel;
        (*values[row])->setFont(bold);
        // The history holds what codecs and callers sent: never markup.
        (*values[row])->setTextFormat(Qt::PlainText);
        grid->addWidget(*values[row], row, 1);
    }
    details->setLayout(grid);

    // The page is never so narrow that an age or a date is cut short.
    fitAgeColumn();
    // The view's font can change later; eventFilter() then measures the ages again.
    view->installEventFilter(this);
    const QFontMetrics boldMetrics(bold);
    int dateWidth = 0;
    for (const QString &text : dateTimeSamples())
        dateWidth = qMax(dateWidth, boldMetrics.horizontalAdvance(text));
    dateTimeLabel->setMinimumWidth(dateWidth + 2);
    mainLayout->addWidget(details, 0);
    setLayout(mainLayout);
    clear();
}

SelectHistoryWidget::~SelectHistoryWidget() = default;

void SelectHistoryWidget::fitAgeColumn()
{
    // Starts from 0 so that a smaller font can also narrow the column.
    delegate->ageWidth = 0;
    for (const QString &text : longestAgeTexts())
        delegate->ageWidth = qMax(delegate->ageWidth, view->fontMetrics().horizontalAdvance(text));
    // The 5 and 8 in the sum are the gap and margins that textCells() takes off. With ageWidth
    // 100, a cell of 100 + 5 + 120 + 8 = 233 leaves room 225: the age column gets 105, its text
    // the full 100, and each other column 40. Frame and scroll bar are added because they take
    // their width from the view.
    const int otherColumns = 3 * 40;
    view->setMinimumWidth(delegate->ageWidth + 5 + otherColumns + 8 + 2 * view->frameWidth()
                          + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view));
}

bool SelectHistoryWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::FontChange)
        fitAgeColumn();
    // The event is only watched, so the view still gets it.
    return QWidget::eventFilter(watched, event);
}

bool SelectHistoryWidget::initialize(TarvoClient *client)
{
    const HistoryListRequest request{{std::string(CommandKeywords::KeyCallEntry)}, {}, {}};
    return PageRequest::send(client, request.body(), this, &SelectHistoryWidget::initializeCompleted)
           != nullptr;
}

void SelectHistoryWidget::clear()
{
    // Emptied before the rows go: removing them can change the current row, and rowInRange() then
    // fails, so the labels are blanked instead of showing an old entry.
    entries.clear();
    model->removeRows(0, model->rowCount());
}

void SelectHistoryWidget::initializeCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    if (PageRequest::isGood(reply)) {
        const QStringList records = PageRequest::rows(reply, CommandKeywords::KeyCallEntry);
        // Each reply replaces the list whole, so that the rows and the call
        // that "Dial" takes always come from the same reply.
        QList<CallHistoryEntry> received;
        received.reserve(records.size());
        for (const QString &record : records)
            received.append(CallHistoryEntry::fromRecord(record));
        // While entries is empty, a change of the current row caused by setRowCount() finds no
        // call and blanks the labels. The new list is in place before the first item is set.
        entries.clear();
        model->setRowCount(int(received.size()));
        entries = received;
        for (int row = 0; row < entries.size(); ++row) {
            const CallHistoryEntry &entry = entries.at(row);
            // The age is written into the text here and does not advance while the list is shown.
            auto *item = new QStandardItem(rowText(entry, clock()));
            item->setData(entry.direction, SelectHistoryDelegate::directionRole);
            model->setItem(row, 0, item);
        }
        // The first row becomes current, so currentEntry() has a call to give without a click.
        if (!entries.isEmpty())
            view->setCurrentIndex(model->index(0, 0));
    }
    watcher->deleteLater();
}

// Rows and entries can differ in number while a list is being replaced, and rows just added have
// no item yet, so an index must pass these tests before it is used on entries.
bool SelectHistoryWidget::rowInRange(const QModelIndex &index) const
{
    return index.isValid() && index.model() == model && model->item(index.row(), 0)
           && index.row() < entries.size();
}

void SelectHistoryWidget::currentRowChanged(const QModelIndex &current, const QModelIndex &)
{
    if (!rowInRange(current)) {
        for (QLabel *label : {dateTimeLabel, durationLabel, numbersLabel, networkLabel, lineLabel,
                              codingTxLabel, codingRxLabel, releaseLabel}) {
            label->setText(QString());
        }
        return;
    }
    const CallHistoryEntry &entry = entries.at(current.row());
    dateTimeLabel->setText(dateTimeText(entry.timestamp));
    durationLabel->setText(durationText(entry.duration));
    numbersLabel->setText(entry.numbers.join(QLatin1Char(',')));
    // The device is read at this moment, so the dialog's deviceModel and deviceOptions must be set
    // before a row becomes current. Without a dialog, the values are the dialog's own initial
    // ones.
    networkLabel->setText(networkText(entry.network, dialog ? dialog->deviceModel : -1,
                                      dialog ? dialog->deviceOptions : 0));
    lineLabel->setText(lineText(entry.type));
    codingTxLabel->setText(entry.txCodec.description());
    codingRxLabel->setText(entry.rxCodec.description());
    releaseLabel->setText(releaseText(entry.cause));
}

CallHistoryEntry SelectHistoryWidget::currentEntry() const
{
    const QModelIndex current = view->currentIndex();
    // Without a usable current row the caller gets a default-constructed entry.
    return rowInRange(current) ? entries.at(current.row()) : CallHistoryEntry();
}

QString SelectHistoryWidget::callerText(const CallHistoryEntry &entry)
{
    // Without a number the name is not shown either. For the name Studio, the number 123 alone
    // gives "Studio (123)", and with further numbers "Studio (123,...)".
    if (entry.numbers.isEmpty())
        return tr("No caller ID");
    const QString name = entry.name.isEmpty() ? tr("Unknown") : entry.name;
    return name + QLatin1String(" (") + entry.numbers.first()
           + (entry.numbers.size() == 1 ? QLatin1String(")") : QLatin1String(",...)"));
}

QString SelectHistoryWidget::ageText(const QDateTime &timestamp, const QDateTime &now)
{
    if (!timestamp.isValid() || !now.isValid())
        return QString();
    // Days count changes of the UTC date, not spans of 24 hours: from 23:50 to 00:10 UTC is 1 day.
    // Within one date, whole units are cut off: 5400 seconds are 90 minutes and show as 1 hour.
    const qint64 days = timestamp.toUTC().date().daysTo(now.toUTC().date());
    const qint64 secs = timestamp.secsTo(now);
    const qint64 minutes = secs / 60;
    const qint64 hours = minutes / 60;
    if (days >= 1)
        return tr("%1 day(s) ago").arg(days);
    if (hours >= 1)
        return tr("%1 hour(s) ago").arg(hours);
    if (minutes >= 1)
        return tr("%1 minute(s) ago").arg(minutes);
    return tr("%1 second(s) ago").arg(secs);
}

QStringList SelectHistoryWidget::longestAgeTexts()
{
    // 23 and 59 are the largest counts ageText() reaches before it moves on to the next unit; days
    // are measured for up to three digits.
    return {tr("%1 day(s) ago").arg(999), tr("%1 hour(s) ago").arg(23), tr("%1 minute(s) ago").arg(59),
            tr("%1 second(s) ago").arg(59)};
}

QStringList SelectHistoryWidget::dateTimeSamples()
{
    // Every month, every weekday, a two-digit afternoon hour, in summer
    // and winter time alike.
    QStringList samples;
    for (int month = 1; month <= 12; ++month) {
        // Seven days in a row hit each weekday once, and even February has a 28th: 84 samples in
        // all.
        for (int day = 22; day <= 28; ++day)
            samples.append(dateTimeText(QDateTime(QDate(2026, month, day), QTime(22, 58, 58))));
    }
    return samples;
}

QString SelectHistoryWidget::numberTypeText(const CallHistoryEntry &entry)
{
    // Tested first, so a call on an ISDN network counts as ISDN even with the mobile voice
    // algorithm.
    if (entry.network.startsWith(QLatin1String("isdn.")))
        return tr("ISDN");
    if (entry.network.startsWith(QLatin1String("pots."))
        || entry.txCodec.algorithm == CodingAlgorithm::MobileVoice) {
        return tr("Telephony");
    }
    return tr("AoIP");
}

QString SelectHistoryWidget::rowText(const CallHistoryEntry &entry, const QDateTime &now)
{
    // Five fields in the order the delegate draws them; an empty one still keeps its separator, or
    // the count would be wrong.
    const QChar separator(fieldSeparator);
    return callerText(entry) + separator + ageText(entry.timestamp, now) + separator + entry.device
           + separator + numberTypeText(entry) + separator
           + TarvoAlgorithm::algorithmName(entry.txCodec.algorithm);
}

QString SelectHistoryWidget::dateTimeText(const QDateTime &timestamp)
{
    if (!timestamp.isValid())
        return QString();
    // The constructor measures dateTimeSamples() through this method too, so a new format also
    // changes the label's minimum width.
    return QLocale().toString(timestamp.toLocalTime(), QLocale::LongFormat);
}

QString SelectHistoryWidget::durationText(int seconds)
{
    // 3725 seconds give 01:02:05.
    return QTime(0, 0).addSecs(seconds).toString(Qt::TextDate);
}

QString SelectHistoryWidget::networkText(const QString &network, int deviceModel,
                                         int deviceOptions)
{
    const NetworkName name = NetworkName::of(network, deviceModel, unsigned(deviceOptions));
    switch (name.kind) {
    case NetworkName::Ethernet:
        return tr("Ethernet");
    case NetworkName::EthernetAux:
        return tr("Ethernet %1 (aux)").arg(name.number);
    case NetworkName::EthernetExt:
        return tr("Ethernet %1 (ext)").arg(name.number);
    case NetworkName::Mobile:
        return tr("Mobile");
    case NetworkName::MobileInt:
        return tr("Mobile %1 (int)").arg(name.number);
    case NetworkName::MobileExt:
        return tr("Mobile %1 (ext)").arg(name.number);
    case NetworkName::Wifi:
        return tr("Wi-Fi %1").arg(name.number);
    case NetworkName::Isdn:
        return tr("ISDN");
    case NetworkName::Pots:
        return tr("POTS");
    case NetworkName::LeasedLine:
        return tr("LL");
    case NetworkName::None:
        break;
    }
    // Never the text of the row shown before.
    return network == QLatin1String("aoip") ? tr("AoIP") : QString();
}

QString SelectHistoryWidget::lineText(int lineType)
{
    switch (lineType) {
    case LineType::Audio2:
        return QStringLiteral("2");
    case LineType::Coord:
        return tr("Coord");
    default:
        return QStringLiteral("1");
    }
}

QString SelectHistoryWidget::releaseText(const QString &cause)
{
    // Only the start of the cause is compared, without regard to case: "Normal clearing" shows as
    // Normal, "busy" as "Cause : [busy]". An empty cause counts as normal.
    if (!cause.isEmpty() && !cause.startsWith(QLatin1String("normal"), Qt::CaseInsensitive))
        return tr("Cause : [%1]").arg(cause);
    return tr("Normal");
}
