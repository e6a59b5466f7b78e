/*
 * Passes a record's finish on to its watchers through a signal.
 */
#include "rpcasynccallwatcherhelper.h"

#include "rpcasynccallwatcher.h"

RpcAsyncCallWatcherHelper::RpcAsyncCallWatcherHelper()
    : QObject(nullptr)
{
}

RpcAsyncCallWatcherHelper::~RpcAsyncCallWatcherHelper() = default;

void RpcAsyncCallWatcherHelper::addWatcher(RpcAsyncCallWatcher *watcher)
{
    // Direct, so the watchers' slots run before notifyFinished() returns; Qt ends the connection
    // when a watcher is deleted.
    QObject::connect(this, &RpcAsyncCallWatcherHelper::finished, watcher,
                     qOverload<>(&RpcAsyncCallWatcher::finished), Qt::DirectConnection);
}

void RpcAsyncCallWatcherHelper::notifyFinished()
{
    emit finished();
}
