/*
 * Stands in for a command sent to a device: execute() picks the outcome from the mode given at
 * construction, and in Wait mode nothing happens until the test calls answer() or failWith().
 */
#include "fakecommand.h"

#include "rpcasynccalldata.h"

FakeCommand::FakeCommand(const RpcMessage &request, QObject *parent, Mode mode, int failCode)
    : RpcDelegateCall(request, parent)
    , mode(mode)
    , failCode(failCode)
{
}

void FakeCommand::answer()
{
    d->response = request;
    d->response.setField("return", "OK");
    // The status must be set before notifyFinished(), so that listeners find the call completed.
    d->status = Completed;
    notifyFinished();
}

void FakeCommand::failWith(int code)
{
    fail(code);
}

void FakeCommand::execute(RpcConnection *)
{
    if (mode == AnswerAtOnce)
        answer();
    else if (mode == FailAtOnce)
        fail(failCode);
}

bool FakeCommand::createRequest(CommandMessage &, int &)
{
    return false;
}

void FakeCommand::handleResponse(const RpcMessage &)
{
}
