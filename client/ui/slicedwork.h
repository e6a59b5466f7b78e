#ifndef TARVO_CLIENT_SLICEDWORK_H
#define TARVO_CLIENT_SLICEDWORK_H

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

// Work the window's event loop does a slice at a time, so that no pass of
// the loop is held long however many panels there are: the steps run in the
// order they were posted, each pass until its time is up (checked after
// every step), the rest in the next pass.
class SlicedWork : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 millisecondsPerPass = 12;

    explicit SlicedWork(QObject *parent = nullptr);

    // Runs the step in a later pass, unless the context is gone by then.
    void post(QObject *context, std::function<void()> step);
    // No step is waiting.
    bool isIdle() const { return steps.empty(); }

private:
    struct Step
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    void schedule();
    void runPass();

    std::deque<Step> steps;
    QTimer passTimer;
};

#endif // TARVO_CLIENT_SLICEDWORK_H
