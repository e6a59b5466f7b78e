#ifndef TARVO_RPCPENDINGCALLS_H
#define TARVO_RPCPENDINGCALLS_H

#include "rpcasynccall.h"

#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

// The calls of one link still waiting for their answer, by id. A call leaves
// the table before it is reported, so that a handler of its end finds the
// table as it will stay and may enter new calls or cancel others.
class RpcPendingCalls
{
public:
    bool empty() const { return calls.empty(); }
    // Enters a call, or replaces the entry under its id.
    RpcAsyncCall &operator[](quint32 id) { return calls[id]; }
    // The call waiting under id (null when none); valid until the table
    // changes.
    RpcAsyncCall *find(quint32 id);
    // Takes the call waiting under id out of the table; none when there is
    // no such entry.
    std::optional<RpcAsyncCall> take(quint32 id);
    // Takes the entry under id out only when it holds this very record: ids
    // of different links overlap.
    std::optional<RpcAsyncCall> takeIfHeld(quint32 id, const RpcAsyncCallData *data);
    // Takes out every call whose time-out has passed, in the order of ids.
    std::vector<RpcAsyncCall> takeExpired();
    // Empties the table; the calls it held, in the order of ids.
    std::map<quint32, RpcAsyncCall> takeAll();

private:
    std::map<quint32, RpcAsyncCall> calls;
};

#endif // TARVO_RPCPENDINGCALLS_H
