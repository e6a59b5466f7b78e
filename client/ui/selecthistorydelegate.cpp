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
    const int columnWidth = (w - 8) / 4;
    for (int k = 0; k < 4; ++k) {
        const QRect textCell(QPoint(cell.left() + 4 + k * columnWidth, cell.top() + h),
                             QPoint(cell.left() + 4 + k * columnWidth + columnWidth - 6,
                                    cell.top() + 2 * h - 1));
        painter->drawText(textCell, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(parts.at(k + 1), Qt::ElideRight, columnWidth - 5));
    }
    painter->restore();
}
