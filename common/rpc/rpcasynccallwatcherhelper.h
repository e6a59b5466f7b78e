#ifndef TARVO_RPCASYNCCALLWATCHERHELPER_H
#define TARVO_RPCASYNCCALLWATCHERHELPER_H

#include <QObject>

class RpcAsyncCallWatcher;

// The notifier of one call record, made by its first watcher and deleted with
// the record: carries the record's finish to every watcher of it.
class RpcAsyncCallWatcherHelper : public QObject
{
    Q_OBJECT

public:
    RpcAsyncCallWatcherHelper();
    ~RpcAsyncCallWatcherHelper() override;

    void addWatcher(RpcAsyncCallWatcher *watcher);
    void notifyFinished();

signals:
    void finished();
};

#endif // TARVO_RPCASYNCCALLWATCHERHELPER_H
