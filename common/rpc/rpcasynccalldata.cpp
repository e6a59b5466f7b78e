/*
 * Holds what a call needs while it waits: the kind of request, its deadline and where its response
 * lives. The count starts at 0, so a new record must be put into a handle, whose release then
 * deletes it.
 */
#include "rpcasynccalldata.h"

#include "rpcasynccallwatcherhelper.h"
#include "rpcconnection.h"

RpcAsyncCallData::RpcAsyncCallData(int id, RpcConnection *connection)
    : ref(0)
    , id(id)
    , connection(connection)
{
}

RpcAsyncCallData::~RpcAsyncCallData()
{
    // The first watcher made the helper without a parent, so the record has to delete it.
    delete helper;
}

void RpcAsyncCallData::setRequestKind(const CommandMessage &request)
{
    switch (request.kind) {
    case CommandMessage::DoKind:
        requestKind = DoRequest;
        break;
    case CommandMessage::ParamKind:
        switch (request.operation()) {
        case CommandMessage::ListOperation:
            requestKind = ListRequest;
            break;
        case CommandMessage::GetOperation:
            requestKind = GetRequest;
            break;
        case CommandMessage::SetOperation:
            requestKind = SetRequest;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void RpcAsyncCallData::setTimeout(int seconds)
{
    if (seconds < 1)
        return;
    // A second lasts one connection tick, which tests may shorten.
    timeout = qint64(seconds) * RpcConnection::tickInterval();
    timer.start();
}

bool RpcAsyncCallData::isTimedOut() const
{
    // With 5 seconds and a tick of 1000 ms, the call times out once more than 5000 ms have passed,
    // not at 5000.
    return timeout > 0 && timer.isValid() && timer.elapsed() > timeout;
}

RpcAsyncCallData *RpcAsyncCallData::responseRecord()
{
    RpcAsyncCallData *record = this;
    // Takeovers can chain: if B took over A's response and C took over B's, A's record leads to
    // C's. The chain must not close into a ring, or this would not end.
    while (record->responseHolder.data())
        record = record->responseHolder.data();
    return record;
}
