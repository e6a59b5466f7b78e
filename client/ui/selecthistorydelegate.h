#ifndef TARVO_CLIENT_SELECTHISTORYDELEGATE_H
#define TARVO_CLIENT_SELECTHISTORYDELEGATE_H

#include <QItemDelegate>

// Paints one call of the history in two lines: the caller in bold with the
// direction's icon at the right, then age, device, number type and
// transmit algorithm side by side.
class SelectHistoryDelegate : public QItemDelegate
{
public:
    // The data role that holds the call's direction.
    static constexpr int directionRole = Qt::UserRole + 1;

    explicit SelectHistoryDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

#endif // TARVO_CLIENT_SELECTHISTORYDELEGATE_H
