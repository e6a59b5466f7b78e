#ifndef TARVO_RPCDELEGATECALL_H
#define TARVO_RPCDELEGATECALL_H

#include "commandmessage.h"
#include "rpcasynccall.h"
#include "rpcmessage.h"

#include <QObject>

class RpcAsyncCallWatcher;
class RpcConnection;
class RpcReplyLoan;

// An asynchronous call that does its own work: it builds its request (or
// several, one after another), sends it over a connection, interprets each
// answer and reports its outcome through its own call record and finished().
// Subclasses fill createRequest() and handleResponse(); the latter sets the
// record's outcome or leaves it Pending to ask for one more step.
class RpcDelegateCall : public QObject, public RpcAsyncCall
{
    Q_OBJECT

public:
    explicit RpcDelegateCall(int id, QObject *parent = nullptr);
    RpcDelegateCall(const RpcMessage &request, QObject *parent = nullptr);
    RpcDelegateCall(int id, const CommandMessage &request, QObject *parent = nullptr);
    ~RpcDelegateCall() override;

    int id() const;
    void start(RpcConnection *connection);
    void sendRequest(RpcConnection *connection);
    void notifyFinished();
    void fail(int errorCode);
    // Marks a pending delegate failed and reports it; the request already on
    // the connection is not withdrawn, and its late answer is ignored.
    void cancel(int errorCode);

    CommandMessage request;

signals:
    // Receivers that delete the delegate do so with deleteLater() or directly;
    // the delegate touches nothing of itself after emitting.
    void finished(RpcDelegateCall *self);

protected:
    virtual void execute(RpcConnection *connection);
    // Fills the body of the current step; timeoutSeconds starts at -1 and
    // values below 1 mean no time-out. False refuses, failing the delegate with -1.
    virtual bool createRequest(CommandMessage &body, int &timeoutSeconds) = 0;
    virtual void handleResponse(const RpcMessage &response) = 0;

    // The outcome, written to the call record. Set inside handleResponse(),
    // it is reported as the handler returns; set anywhere else, the caller
    // reports it with notifyFinished(), or uses finishWith().
    void setCompleted();
    void setCompleted(CommandMessage response);
    void setFailed(int errorCode);
    // Completes with the answer and reports it at once.
    void finishWith(CommandMessage response);
    // Inside handleResponse(): completes with the step's reply itself,
    // taken over from the link's record rather than copied (a reply may
    // be many megabytes); the link's report of its call shows it from here.
    void completeWithReply();

private slots:
    void callCompleted(RpcAsyncCallWatcher *watcher);

private:
    // The step's reply while handleResponse() reads it.
    RpcReplyLoan *currentReply = nullptr;
};

#endif // TARVO_RPCDELEGATECALL_H
