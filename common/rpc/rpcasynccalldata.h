#ifndef TARVO_RPCASYNCCALLDATA_H
#define TARVO_RPCASYNCCALLDATA_H

#include "commandmessage.h"
#include "rpcasynccall.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QtGlobal>

class RpcConnection;
class RpcAsyncCallWatcherHelper;

// The shared record of one call, owned jointly by the RpcAsyncCall handles
// that point at it. Finishers write status, response and errorCode directly.
class RpcAsyncCallData
{
public:
    enum RequestKind : int {
        NoRequest = 0,
        DoRequest = 1,
        ListRequest = 2,
        GetRequest = 3,
        SetRequest = 4
    };

    RpcAsyncCallData(int id, RpcConnection *connection);
    ~RpcAsyncCallData();

    RpcAsyncCallData(const RpcAsyncCallData &) = delete;
    RpcAsyncCallData &operator=(const RpcAsyncCallData &) = delete;

    // Decides how progressive replies are merged; INFO, EVENT and NoKind
    // bodies leave the kind as it is.
    void setRequestKind(const CommandMessage &request);
    // Seconds below 1 leave the call without time-out.
    void setTimeout(int seconds);
    bool isTimedOut() const;
    // The record that holds this call's response: this one, or the one of
    // the call that took it over.
    RpcAsyncCallData *responseRecord();

    QAtomicInt ref;
    int id;
    RpcConnection *connection;
    RpcAsyncCallWatcherHelper *helper = nullptr;
    int requestKind = NoRequest;
    int status = 0; // RpcAsyncCall::Pending
    CommandMessage response;
    // Set when another call took the response over (a delegate that
    // completes with its step's reply): the response lives in that call's
    // record from then on, and this one's stays empty.
    RpcAsyncCall responseHolder;
    // Body bytes of the reply's pieces so far.
    qint64 replyBytes = 0;
    int errorCode = 0;
    qint64 timeout = -1;
    QElapsedTimer timer;
};

#endif // TARVO_RPCASYNCCALLDATA_H
