#include "tarvohangupcallaction.h"

#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "storerequest.h"
#include "tarvoaudioconnection.h"
#include "tarvodevice.h"
#include "wiretext.h"

using namespace CommandKeywords;

TarvoHangupCallAction::TarvoHangupCallAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : TarvoCodecAction(clientRequest, owner)
    , hangup(HangupCallRequest::read(clientRequest.body))
{
}

void TarvoHangupCallAction::execute(RpcConnection *connection)
{
    if (hangup.id.isEmpty()) {
        refuseUnsupported();
        return;
    }
    // The codec knows its calls by id alone; "codec" stays with the operator.
    codecRequest.setField(KeyAction, ActionDcon);
    codecRequest.setField(KeyId, toWire(hangup.id));
    sendRequest(connection);
}

void TarvoHangupCallAction::handleResponse(const RpcMessage &reply)
{
    if (!acceptResponse(reply))
        return;
    d->response = StoreRequest::echo(request);
    if (reply.body.value(KeyReturn) == ReturnOk) {
        // A data connection has no call to end.
        TarvoBaseConnection *connection = device->findConnection(stringToInt(toWire(hangup.id)));
        auto *audio = dynamic_cast<TarvoAudioConnection *>(connection);
        if (audio && audio->commLink != CommLink::Data)
            audio->setEnding();
        // Every "OK" of the codec reaches the operator as "OK": an answer
        // without "return" would be unreadable for the operator's link.
        d->response.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    } else {
        d->response.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
    }
    setCompleted();
}
