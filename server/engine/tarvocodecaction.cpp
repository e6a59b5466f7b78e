#include "tarvocodecaction.h"

#include "rpcasynccalldata.h"
#include "storerequest.h"
#include "tarvodevice.h"

TarvoCodecAction::TarvoCodecAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , codecRequest(CommandMessage::DoKind)
{
}

bool TarvoCodecAction::createRequest(CommandMessage &body, int &timeoutSeconds)
{
    body = codecRequest;
    timeoutSeconds = rpcDefaultTimeout;
    return true;
}

bool TarvoCodecAction::acceptResponse(const RpcMessage &reply)
{
    if (reply.type == RpcMessage::ResponseMessage)
        return true;
    d->status = Failed;
    d->errorCode = reply.errorCode;
    return false;
}

void TarvoCodecAction::refuseUnsupported()
{
    d->response = StoreRequest::unsupportedAnswer(request);
    d->errorCode = 0;
    d->status = Completed;
    notifyFinished();
}
