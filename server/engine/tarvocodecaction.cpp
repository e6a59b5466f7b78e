/*
 * Carries an operator's request to the codec as one command: a subclass fills codecRequest,
 * createRequest() hands it over for sending with the default time-out, and acceptResponse() or
 * refuseUnsupported() settles how the call ends.
 */
#include "tarvocodecaction.h"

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
    setFailed(reply.errorCode);
    return false;
}

void TarvoCodecAction::refuseUnsupported()
{
    finishWith(StoreRequest::unsupportedAnswer(request));
}
