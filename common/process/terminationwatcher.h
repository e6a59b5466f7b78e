#ifndef TARVO_TERMINATIONWATCHER_H
#define TARVO_TERMINATIONWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal of the event loop, so that
// a program told to stop ends as when its window is closed: its objects are
// destroyed and the stores write what is still due. A signal the program was
// started to ignore stays ignored. After the first request the signals do
// again what they did before, so a second one ends a stop that hangs. Only
// one watcher may exist at a time; its destruction restores the handlers it
// replaced.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    // False when the handlers could not be installed; the signals then end
    // the process as before.
    bool isWatching() const { return watching; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *notifier = nullptr;
    bool watching = false;
};

#endif // TARVO_TERMINATIONWATCHER_H
