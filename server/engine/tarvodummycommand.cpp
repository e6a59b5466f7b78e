#include "tarvodummycommand.h"

#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "tarvodevice.h"

TarvoDummyCommand::TarvoDummyCommand(int requestCode, TarvoDevice *owner)
    : RpcDelegateCall(requestCode, owner)
    , device(owner)
{
}

void TarvoDummyCommand::execute(RpcConnection *)
{
    d->response = CommandMessage(CommandMessage::ParamKind);
    d->response.setField(CommandKeywords::KeyReturn, CommandKeywords::ReturnOk,
                         CommandMessage::InsertField);
    setCompleted();
    notifyFinished();
}

bool TarvoDummyCommand::createRequest(CommandMessage &, int &)
{
    return false;
}

void TarvoDummyCommand::handleResponse(const RpcMessage &)
{
    setFailed(-1);
}
