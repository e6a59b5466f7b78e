#ifndef TARVO_CLIENT_PANELGRIDAREA_H
#define TARVO_CLIENT_PANELGRIDAREA_H

#include <QScrollArea>
#include <QSet>

class QGridLayout;
class QLayoutItem;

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

    // Holds each of the rows the height of the first row's tallest panel,
    // until released: a grid that grew a row at a time while its panels are
    // built would be laid out and repainted whole, in view, at every row.
    // Nothing when the first row is empty.
    void reserveRows(const QSet<int> &rows);
    void releaseRows();

    // The panels' grid, in the scrolled widget.
    QGridLayout *const grid;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int firstRowHeight() const;

    QList<QLayoutItem *> reservations;
};

#endif // TARVO_CLIENT_PANELGRIDAREA_H
