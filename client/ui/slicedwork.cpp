#include "slicedwork.h"

#include <QElapsedTimer>

SlicedWork::SlicedWork(QObject *parent)
    : QObject(parent)
{
    // A zero timer fires once a pass of the loop, after what is waiting
    // there (input, the link's reads, repaints); a queued call could run
    // twice in one pass, behind other posted work.
    passTimer.setSingleShot(true);
    passTimer.setInterval(0);
    connect(&passTimer, &QTimer::timeout, this, &SlicedWork::runPass);
}

void SlicedWork::post(QObject *context, std::function<void()> step)
{
    steps.push_back(Step{context, std::move(step)});
    schedule();
}

void SlicedWork::schedule()
{
    if (!passTimer.isActive())
        passTimer.start();
}

void SlicedWork::runPass()
{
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
