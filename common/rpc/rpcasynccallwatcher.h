#ifndef TARVO_RPCASYNCCALLWATCHER_H
#define TARVO_RPCASYNCCALLWATCHER_H

#include "rpcasynccall.h"

#include <QObject>

class RpcAsyncCallWatcherHelper;

// Turns the finish of a pending call into the signal finished(watcher). The
// watcher is the call (it shares its record); the receiver of the signal
// reads the outcome through it and releases it with deleteLater().
// The signal shares its name with a private slot, so connect it with
// qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished).
class RpcAsyncCallWatcher : public QObject, public RpcAsyncCall
{
    Q_OBJECT

public:
    explicit RpcAsyncCallWatcher(const RpcAsyncCall &call, QObject *parent = nullptr);
    ~RpcAsyncCallWatcher() override;

signals:
    void finished(RpcAsyncCallWatcher *self);

private slots:
    void finished();

private:
    friend class RpcAsyncCallWatcherHelper;
};

#endif // TARVO_RPCASYNCCALLWATCHER_H
