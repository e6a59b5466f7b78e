/*
 * Picks the screen that shares the largest area with the wanted rectangle, shrinks the size to
 * that screen's available area, then moves the rectangle inside it.
 */
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>

QRect ScreenFit::fitted(const QRect &wanted)
{
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestOverlap = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(wanted);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestOverlap) {
            bestOverlap = area;
            best = screen;
        }
    }
    if (!best)
        return wanted;
    const QRect room = best->availableGeometry();
    const QSize size = wanted.size().boundedTo(room.size());
    // QRect::right() is left + width - 1, hence the + 1. With room from 0 to 1919, x 1800 and
    // width 400, the limit is 1520 and the window moves there. Bounding the size first keeps the
    // upper limit from falling below the lower.
    const QPoint at(qBound(room.left(), wanted.x(), room.right() + 1 - size.width()),
                    qBound(room.top(), wanted.y(), room.bottom() + 1 - size.height()));
    return QRect(at, size);
}
