/*
 * Converts a hang-up request between message and struct on top of DeviceRequest.
 */
#include "hangupcallrequest.h"

#include "commandkeywords.h"
#include "wiretext.h"

using namespace CommandKeywords;

HangupCallRequest HangupCallRequest::read(const CommandMessage &request)
{
    return {DeviceRequest::codec(request), fieldText(request, KeyId)};
}

CommandMessage HangupCallRequest::body(quint32 deviceId) const
{
    CommandMessage body = DeviceRequest::action(ActionHangupCall, deviceId);
    DeviceRequest::insertCodec(body, codec);
    // Written even when empty, and kept as text without any number parsing.
    insertText(body, KeyId, id);
    return body;
}
