/*
 * Joins a watcher to the helper of its call's record. The constructor does not report a finish
 * that already happened, so check isFinished() first; a null handle gets no helper.
 */
#include "rpcasynccallwatcher.h"

#include "rpcasynccalldata.h"
#include "rpcasynccallwatcherhelper.h"

RpcAsyncCallWatcher::RpcAsyncCallWatcher(const RpcAsyncCall &call, QObject *parent)
    : QObject(parent)
    , RpcAsyncCall(call)
{
    if (!d)
        return;
    if (!d->helper)
        d->helper = new RpcAsyncCallWatcherHelper;
    d->helper->addWatcher(this);
}

RpcAsyncCallWatcher::~RpcAsyncCallWatcher() = default;

void RpcAsyncCallWatcher::finished()
{
    emit finished(this);
}
