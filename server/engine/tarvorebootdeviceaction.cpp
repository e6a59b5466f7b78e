#include "tarvorebootdeviceaction.h"

#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "storerequest.h"
#include "tarvodevice.h"

using namespace CommandKeywords;

TarvoRebootDeviceAction::TarvoRebootDeviceAction(const RpcMessage &clientRequest,
                                                 TarvoDevice *owner)
    : TarvoCodecAction(clientRequest, owner)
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

void TarvoRebootDeviceAction::handleResponse(const RpcMessage &reply)
{
    if (!acceptResponse(reply))
        return;
    d->response = StoreRequest::echo(request);
    d->response.setField(KeyReturn,
                         reply.body.value(KeyReturn) == ReturnOk ? ReturnOk : ReturnError,
                         CommandMessage::InsertField);
    setCompleted();
}
