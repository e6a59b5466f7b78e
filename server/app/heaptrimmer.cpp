/*
 * Calls malloc_trim from a repeating timer, so regular trimming needs a running event loop.
 */
#include "heaptrimmer.h"

#include <malloc.h>

HeapTrimmer::HeapTrimmer(int intervalMs, QObject *parent)
    : QObject(parent)
{
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, [] { trim(); });
    timer.start();
}

bool HeapTrimmer::trim()
{
    return malloc_trim(0) != 0;
}
