#ifndef TARVO_CLIENT_SELECTHISTORYDELEGATE_H
#define TARVO_CLIENT_SELECTHISTORYDELEGATE_H

#include <QItemDelegate>
#include <QList>
#include <QRect>

// Paints one call of the history in two lines: the caller in bold with the
// direction's icon at the right, then age, device, number type and
// transmit algorithm side by side.
class SelectHistoryDelegate : public QItemDelegate
{
public:
    // The data role that holds the call's direction.
    static constexpr int directionRole = Qt::UserRole + 1;

    explicit SelectHistoryDelegate(QObject *parent = nullptr);

    // The four text cells of the second line of a row in cell: the age's
    // at least ageWidth wide (when the row has room for it), the others
    // sharing what is left.
    QList<QRect> textCells(const QRect &cell) const;

    // The width the longest age text needs; 0 until the page sets it.
    int ageWidth = 0;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

#endif // TARVO_CLIENT_SELECTHISTORYDELEGATE_H
