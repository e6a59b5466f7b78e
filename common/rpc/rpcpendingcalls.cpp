/*
 * Looks calls up by id in an ordered map and hands them out by value once their entry is erased,
 * so the caller reports a call without a reference into the table.
 */
#include "rpcpendingcalls.h"

#include "rpcasynccalldata.h"

RpcAsyncCall *RpcPendingCalls::find(quint32 id)
{
    const auto it = calls.find(id);
    return it == calls.end() ? nullptr : &it->second;
}

std::optional<RpcAsyncCall> RpcPendingCalls::take(quint32 id)
{
    // Copied before it is erased: the handle keeps the record alive.
    const auto it = calls.find(id);
    if (it == calls.end())
        return std::nullopt;
    RpcAsyncCall call = it->second;
    calls.erase(it);
    return call;
}

std::optional<RpcAsyncCall> RpcPendingCalls::takeIfHeld(quint32 id, const RpcAsyncCallData *data)
{
    const RpcAsyncCall *call = find(id);
    // A different record under the same id stays in the table.
    if (!call || call->data() != data)
        return std::nullopt;
    return take(id);
}

std::vector<RpcAsyncCall> RpcPendingCalls::takeExpired()
{
    std::vector<RpcAsyncCall> expired;
    for (auto it = calls.begin(); it != calls.end();) {
        // An entry without a record cannot time out and stays.
        if (it->second.data() && it->second.data()->isTimedOut()) {
            expired.push_back(it->second);
            it = calls.erase(it);
        } else {
            ++it;
        }
    }
    return expired;
}

std::map<quint32, RpcAsyncCall> RpcPendingCalls::takeAll()
{
    std::map<quint32, RpcAsyncCall> taken;
    // The swap empties the member at once, so calls entered while the caller handles the old ones
    // go into a fresh table.
    taken.swap(calls);
    return taken;
}
