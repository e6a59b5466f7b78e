#include "tarvorebootdeviceaction.h"

#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "tarvodevice.h"

using namespace CommandKeywords;

TarvoRebootDeviceAction::TarvoRebootDeviceAction(const RpcMessage &clientRequest,
                                                 TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , codecRequest(CommandMessage::DoKind)
{
    // The password has done its work once the router let the request
    // through; the command neither keeps nor echoes it.
    request.removeField(KeyPassword);
}

void TarvoRebootDeviceAction::execute(RpcConnection *connection)
{
    codecRequest.setField(KeyAction, ActionReboot);
    sendRequest(connection);
}

bool TarvoRebootDeviceAction::createRequest(CommandMessage &body, int &timeoutSeconds)
{
    body = codecRequest;
    timeoutSeconds = rpcDefaultTimeout;
    return true;
}

void TarvoRebootDeviceAction::handleResponse(const RpcMessage &reply)
{
    if (reply.type != RpcMessage::ResponseMessage) {
        d->status = Failed;
        d->errorCode = reply.errorCode;
        return;
    }
    d->response = request;
    d->response.setField(KeyReturn,
                         reply.body.value(KeyReturn) == ReturnOk ? ReturnOk : ReturnError,
                         CommandMessage::InsertField);
    d->errorCode = 0;
    d->status = Completed;
}
