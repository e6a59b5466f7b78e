#include "panelgridarea.h"

#include <QEvent>
#include <QGridLayout>
#include <QScreen>
#include <QScrollBar>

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

QSize PanelGridArea::minimumSizeHint() const
{
    // The panels' sizes hold once their style is applied.
    widget()->ensurePolished();
    const QMargins margins = grid->contentsMargins();
    int rowHeight = 0;
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (QLayoutItem *item = grid->itemAtPosition(0, column))
            rowHeight = qMax(rowHeight, item->minimumSize().height());
    }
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
