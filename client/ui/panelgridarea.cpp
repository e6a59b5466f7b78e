#include "panelgridarea.h"

#include <QEvent>
#include <QGridLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>

namespace {

// Holds a row's height as a panel does: the grid's spacing counts it,
// which it does not for an empty item such as a plain spacer.
class RowReservation : public QSpacerItem
{
public:
    explicit RowReservation(int height)
        : QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed)
    {
    }
    bool isEmpty() const override { return false; }
};

} // namespace

PanelGridArea::PanelGridArea(QWidget *parent)
    : QScrollArea(parent)
    , grid(new QGridLayout)
{
    setObjectName(QStringLiteral("panelArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *panels = new QWidget;
    panels->setObjectName(QStringLiteral("panels"));
    panels->setLayout(grid);
    setWidget(panels);
    // A panel that changes its minimum changes the window's.
    panels->installEventFilter(this);
}

int PanelGridArea::firstRowHeight() const
{
    // The panels' sizes hold once their style is applied.
    widget()->ensurePolished();
    int rowHeight = 0;
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (QLayoutItem *item = grid->itemAtPosition(0, column))
            rowHeight = qMax(rowHeight, item->minimumSize().height());
    }
    return rowHeight;
}

void PanelGridArea::reserveRows(const QSet<int> &rows)
{
    const int height = firstRowHeight();
    if (height == 0)
        return;
    for (const int row : rows) {
        auto *reservation = new RowReservation(height);
        grid->addItem(reservation, row, 0);
        reservations.append(reservation);
    }
}

void PanelGridArea::releaseRows()
{
    for (QLayoutItem *reservation : std::as_const(reservations)) {
        grid->removeItem(reservation);
        delete reservation;
    }
    reservations.clear();
}

QSize PanelGridArea::minimumSizeHint() const
{
    const QMargins margins = grid->contentsMargins();
    const int rowHeight = firstRowHeight();
    const int frame = 2 * frameWidth();
    // The first row whole, but never more than the screen: a row wider than
    // the screen scrolls sideways, with its scroll bar below it.
    const int rowWidth = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + frame;
    const QScreen *where = screen();
    const int screenWidth = where ? where->availableSize().width() : rowWidth;
    const int scrollBarHeight = rowWidth > screenWidth ? horizontalScrollBar()->sizeHint().height() : 0;
    QSize minimum(rowWidth, rowHeight + margins.top() + margins.bottom() + scrollBarHeight + frame);
    if (where)
        minimum = minimum.boundedTo(where->availableSize());
    return minimum;
}

QSize PanelGridArea::sizeHint() const
{
    const QSize minimum = minimumSizeHint();
    QSize size = widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                                              2 * frameWidth());
    if (const QScreen *where = screen())
        size = size.boundedTo(where->availableSize() * 3 / 4);
    return size.expandedTo(minimum);
}

bool PanelGridArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
