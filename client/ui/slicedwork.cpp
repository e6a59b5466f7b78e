#include "slicedwork.h"

#include <QElapsedTimer>

SlicedWork::SlicedWork(QObject *parent)
    : QObject(parent)
{
}

void SlicedWork::post(QObject *context, std::function<void()> step)
{
    steps.push_back(Step{context, std::move(step)});
    schedule();
}

void SlicedWork::schedule()
{
    if (passScheduled)
        return;
    passScheduled = true;
    // A queued call runs in the loop's next pass, after what is already
    // waiting there: input and the link's reads are never held behind it.
    QMetaObject::invokeMethod(this, &SlicedWork::runPass, Qt::QueuedConnection);
}

void SlicedWork::runPass()
{
    passScheduled = false;
    QElapsedTimer pass;
    pass.start();
    while (!steps.empty() && pass.elapsed() < millisecondsPerPass) {
        Step step = std::move(steps.front());
        steps.pop_front();
        // A step that waits in an event loop of its own (a dialog) holds
        // none of the others.
        if (!steps.empty())
            schedule();
        if (step.context)
            step.run();
    }
    if (!steps.empty())
        schedule();
}
