#include "turnwheel.h"

#include <QApplication>
#include <QRectF>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

void turnWheel(QWidget *target, int delta)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only a turn from the system goes on to the parents (sendEvent() would
    // make it the application's own again).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}
