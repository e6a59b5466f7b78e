#ifndef TARVO_CLIENT_PANELGRIDAREA_H
#define TARVO_CLIENT_PANELGRIDAREA_H

#include <QScrollArea>

class QGridLayout;

// The window's grid of device panels in a scroll area: the window can be
// made as small as one row of panels, whole, and scrolls through the
// others; it opens as large as the grid up to most of its screen.
class PanelGridArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit PanelGridArea(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The panels' grid, in the scrolled widget.
    QGridLayout *const grid;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // TARVO_CLIENT_PANELGRIDAREA_H
