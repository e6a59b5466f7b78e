/*
 * Counts the handles on a call's shared record and answers status questions from it. Finishers
 * change the record itself, so every copy of a handle sees the outcome at once. A null handle
 * counts as finished and failed, with error code -1.
 */
#include "rpcasynccall.h"

#include "rpcasynccalldata.h"

RpcAsyncCall::RpcAsyncCall(RpcAsyncCallData *d)
    : d(d)
{
    if (d)
        d->ref.ref();
}

RpcAsyncCall::RpcAsyncCall(const RpcAsyncCall &other)
    : d(other.d)
{
    if (d)
        d->ref.ref();
}

RpcAsyncCall &RpcAsyncCall::operator=(const RpcAsyncCall &other)
{
    // Take the new record before letting go of the old one: both may be the same.
    RpcAsyncCallData *old = d;
    if (other.d)
        other.d->ref.ref();
    d = other.d;
    // deref() returns false when the count reaches zero. Assigning a sole handle to itself takes
    // the count from 1 to 2 and back to 1, so the record survives.
    if (old && !old->ref.deref())
        delete old;
    return *this;
}

RpcAsyncCall::~RpcAsyncCall()
{
    if (d && !d->ref.deref())
        delete d;
}

bool RpcAsyncCall::isFinished() const
{
    return !d || d->status != Pending;
}

bool RpcAsyncCall::isCompleted() const
{
    return d && d->status == Completed;
}

bool RpcAsyncCall::isFailed() const
{
    return !d || d->status == Failed;
}

int RpcAsyncCall::errorCode() const
{
    return d ? d->errorCode : -1;
}

std::string RpcAsyncCall::errorString() const
{
    return "errorCode " + std::to_string(errorCode());
}

RpcAsyncCall RpcAsyncCall::createFailed(int errorCode)
{
    // Belongs to no link, hence id -1; the returned handle takes the first reference.
    auto *d = new RpcAsyncCallData(-1, nullptr);
    d->status = Failed;
    d->errorCode = errorCode;
    return RpcAsyncCall(d);
}

RpcAsyncCall RpcAsyncCall::createCompleted(const CommandMessage &response)
{
    auto *d = new RpcAsyncCallData(-1, nullptr);
    d->status = Completed;
    d->response = response;
    return RpcAsyncCall(d);
}
