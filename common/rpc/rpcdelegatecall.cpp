#include "rpcdelegatecall.h"

#include "rpcasynccalldata.h"
#include "rpcasynccallwatcher.h"
#include "rpcasynccallwatcherhelper.h"
#include "rpcconnection.h"
#include "rpcreplyloan.h"

#include <QPointer>

RpcDelegateCall::RpcDelegateCall(int id, QObject *parent)
    : QObject(parent)
    , RpcAsyncCall(new RpcAsyncCallData(id, nullptr))
{
}

RpcDelegateCall::RpcDelegateCall(const RpcMessage &message, QObject *parent)
    : QObject(parent)
    , RpcAsyncCall(new RpcAsyncCallData(message.id, nullptr))
    , request(message.body)
{
}

RpcDelegateCall::RpcDelegateCall(int id, const CommandMessage &body, QObject *parent)
    : QObject(parent)
    , RpcAsyncCall(new RpcAsyncCallData(id, nullptr))
    , request(body)
{
}

RpcDelegateCall::~RpcDelegateCall() = default;

int RpcDelegateCall::id() const
{
    return d ? d->id : -1;
}

void RpcDelegateCall::start(RpcConnection *connection)
{
    if (!d || !connection) {
        fail(RpcConnection::UnknownError);
        return;
    }
    d->connection = connection;
    execute(connection);
}

void RpcDelegateCall::execute(RpcConnection *connection)
{
    sendRequest(connection);
}

void RpcDelegateCall::sendRequest(RpcConnection *connection)
{
    CommandMessage body;
    int timeoutSeconds = -1;
    if (!connection || !createRequest(body, timeoutSeconds)) {
        fail(RpcConnection::UnknownError);
        return;
    }
    const RpcAsyncCall call = connection->asyncCall(RpcMessage::createRequest(body), timeoutSeconds);
    if (!call.data()) {
        fail(RpcConnection::UnknownError);
        return;
    }
    if (call.errorCode() != RpcConnection::NoError) {
        fail(call.errorCode());
        return;
    }
    auto *watcher = new RpcAsyncCallWatcher(call, this);
    QObject::connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                     this, &RpcDelegateCall::callCompleted, Qt::DirectConnection);
}

void RpcDelegateCall::callCompleted(RpcAsyncCallWatcher *watcher)
{
    // Released first: a receiver of finished() may delete this delegate, and
    // the watcher with it, before this slot returns.
    watcher->deleteLater();
    // A delegate that has already finished, for instance by cancel(), keeps
    // its outcome: a late answer must not finish it a second time.
    if (!d || d->status != Pending)
        return;
    {
        // The step's reply stays in the link's record, lent, not copied.
        RpcReplyLoan reply(*watcher);
        currentReply = &reply;
        handleResponse(reply.message());
        currentReply = nullptr;
    }
    if (d && d->status == Pending)
        sendRequest(d->connection);
    else
        notifyFinished();
}

void RpcDelegateCall::notifyFinished()
{
    // Watchers of the record may release this delegate: the record is held
    // here, and finished() is emitted only while the delegate still lives.
    const RpcAsyncCall held(*this);
    const QPointer<RpcDelegateCall> self(this);
    if (held.data() && held.data()->helper)
        held.data()->helper->notifyFinished();
    if (self)
        emit finished(this);
}

void RpcDelegateCall::setCompleted()
{
    if (!d)
        return;
    d->errorCode = 0;
    d->status = Completed;
}

void RpcDelegateCall::setCompleted(CommandMessage response)
{
    if (d)
        d->response = std::move(response);
    setCompleted();
}

void RpcDelegateCall::completeWithReply()
{
    if (!currentReply || !d)
        return;
    setCompleted(currentReply->takeBody(*this));
}

void RpcDelegateCall::setFailed(int errorCode)
{
    if (!d)
        return;
    d->status = Failed;
    d->errorCode = errorCode;
}

void RpcDelegateCall::finishWith(CommandMessage response)
{
    setCompleted(std::move(response));
    notifyFinished();
}

void RpcDelegateCall::fail(int errorCode)
{
    setFailed(errorCode);
    notifyFinished();
}

void RpcDelegateCall::cancel(int errorCode)
{
    if (d && d->status == Pending)
        fail(errorCode);
}
