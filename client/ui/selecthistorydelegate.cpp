/*
 * Draws a history row from the single text of its model item, split at fieldSeparator into five
 * parts: the first goes on the upper line, the other four into the cells that textCells()
 * computes. The direction comes separately, through directionRole. While ageWidth is 0 the four
 * columns share the row about equally.
 */
#include "selecthistorydelegate.h"

#include "commandmessage.h"
#include "connectionenums.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

SelectHistoryDelegate::SelectHistoryDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

void SelectHistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const auto *model = qobject_cast<const QStandardItemModel *>(index.model());
    if (!model || index.column() != 0)
        return;
    const QStandardItem *item = model->item(index.row(), index.column());
    if (!item)
        return;
    // Empty parts are kept, so a call without a device still gives five; another count leaves the
    // row undrawn.
    const QStringList parts = item->text().split(QChar(fieldSeparator), Qt::KeepEmptyParts);
    if (parts.size() != 5)
        return;

    const QRect cell = option.rect;
    const int w = cell.width();
    const int h = cell.height() / 2;
    painter->save();
    painter->fillRect(cell, (option.state & QStyle::State_Selected) ? QColor(255, 190, 190)
                                                                      : QColor(Qt::white));
    painter->setPen(Qt::black);

    QFont bold = option.font;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    // From left + 4 to right - 30 is w - 34 pixels, the width the text is elided to; the icon sits
    // in the strip to the right.
    const QRect firstLine(QPoint(cell.left() + 4, cell.top()),
                          QPoint(cell.right() - 30, cell.bottom() - h));
    painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(parts.at(0), Qt::ElideRight, w - 34));

    const bool outgoing = item->data(directionRole).toInt() == CallDirection::Outgoing;
    const QPixmap icon(outgoing ? QStringLiteral(":/images/outgoing_36x36.png")
                                : QStringLiteral(":/images/incoming_36x36.png"));
    painter->drawPixmap(QRect(cell.right() - 13, cell.top() + 2, 12, 12), icon);

    QFont normal = option.font;
    normal.setWeight(QFont::Normal);
    painter->setFont(normal);
    const QFontMetrics metrics(normal);
    const QList<QRect> cells = textCells(cell);
    for (int k = 0; k < 4; ++k) {
        painter->drawText(cells.at(k), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(parts.at(k + 1), Qt::ElideRight, cells.at(k).width()));
    }
    painter->restore();
}

QList<QRect> SelectHistoryDelegate::textCells(const QRect &cell) const
{
    // Each column keeps 5 pixels of its width as a gap before the next.
    constexpr int gap = 5;
    const int room = cell.width() - 8;
    // For a cell 408 wide, room is 400. With ageWidth 75 the age column is a quarter, 100, and so
    // is each other; with 115 it is 120 and the others get 280 / 3 = 93, of which 88 hold text.
    const int ageColumn = qMin(room, qMax(room / 4, ageWidth + gap));
    const int otherColumn = (room - ageColumn) / 3;
    const int h = cell.height() / 2;
    QList<QRect> cells;
    int left = cell.left() + 4;
    for (int k = 0; k < 4; ++k) {
        const int column = k == 0 ? ageColumn : otherColumn;
        cells.append(QRect(left, cell.top() + h, qMax(0, column - gap), h));
        left += column;
    }
    return cells;
}
