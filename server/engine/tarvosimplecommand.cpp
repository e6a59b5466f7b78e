/*
 * Sends the command held in request unchanged, with timeoutSeconds as its limit, so both must be
 * set beforehand; a reply that isn't a response fails with its error code.
 */
#include "tarvosimplecommand.h"

#include "tarvodevice.h"

TarvoSimpleCommand::TarvoSimpleCommand(int requestCode, TarvoDevice *owner)
    : RpcDelegateCall(requestCode, owner)
    , device(owner)
{
}

bool TarvoSimpleCommand::createRequest(CommandMessage &body, int &timeout)
{
    body = request;
    timeout = timeoutSeconds;
    return true;
}

void TarvoSimpleCommand::handleResponse(const RpcMessage &reply)
{
    if (reply.type != RpcMessage::ResponseMessage) {
        setFailed(reply.errorCode);
        return;
    }
    completeWithReply();
}
