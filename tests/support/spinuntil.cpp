/*
 * Checks the condition before each pass, so one that already holds succeeds without running any
 * events.
 */
#include "spinuntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool spinUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}
