/*
 * Moves a finished call's response out of its record into a message and, on destruction, back into
 * the record if nothing has filled it meanwhile.
 */
#include "rpcreplyloan.h"

#include "rpcasynccalldata.h"

#include <utility>

namespace {

bool isEmpty(const CommandMessage &body)
{
    return body.kind == CommandMessage::NoKind && body.fields.empty() && body.getItems.empty()
           && body.listItems.empty();
}

} // namespace

RpcReplyLoan::RpcReplyLoan(const RpcAsyncCall &call)
    : source(call.data() ? call.data()->responseRecord() : nullptr)
    , call(call)
    , reply(RpcMessage::fromAsyncCall(call, RpcMessage::WithoutBody))
{
    if (reply.type == RpcMessage::ResponseMessage && source.data())
        reply.body = std::exchange(source.data()->response, CommandMessage());
}

RpcReplyLoan::~RpcReplyLoan()
{
    RpcAsyncCallData *d = source.data();
    // After takeBody the reply's body is empty, so this only puts an empty body in place of
    // another.
    if (d && reply.type == RpcMessage::ResponseMessage && isEmpty(d->response))
        d->response = std::move(reply.body);
}

CommandMessage RpcReplyLoan::takeBody(const RpcAsyncCall &holder)
{
    // A call is not made its own holder: its record would then hold a handle to itself and never
    // be freed.
    if (call.data() && holder.data() != call.data())
        call.data()->responseHolder = holder;
    return std::exchange(reply.body, CommandMessage());
}
