#ifndef TARVO_RPCREPLYLOAN_H
#define TARVO_RPCREPLYLOAN_H

#include "rpcasynccall.h"
#include "rpcmessage.h"

// The message reporting a finished call, its body taken over from the
// call's record for as long as the loan lives and then given back: a reply
// of many megabytes passes each observer of the call (the link's, a
// delegate's, a queue's) without being copied. While the loan lives the
// record's response reads empty, so it lasts only for handlers that read
// the message; a response set anew meanwhile is kept.
class RpcReplyLoan
{
public:
    explicit RpcReplyLoan(const RpcAsyncCall &call);
    ~RpcReplyLoan();

    RpcReplyLoan(const RpcReplyLoan &) = delete;
    RpcReplyLoan &operator=(const RpcReplyLoan &) = delete;

    const RpcMessage &message() const { return reply; }
    // Takes the body over for good: the record then names holder as the
    // call whose record holds its response (see responseHolder).
    CommandMessage takeBody(const RpcAsyncCall &holder);

private:
    // The record the body was taken from: the call's own, or that of the
    // call that holds its response. Held while the body is away from it.
    RpcAsyncCall source;
    RpcAsyncCall call;
    RpcMessage reply;
};

#endif // TARVO_RPCREPLYLOAN_H
