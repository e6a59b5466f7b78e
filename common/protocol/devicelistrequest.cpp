/*
 * Converts a device LIST request between message and struct, with the target written by
 * DeviceRequest and the items copied in order.
 */
#include "devicelistrequest.h"

#include "commandkeywords.h"
#include "devicerequest.h"

using namespace CommandKeywords;

DeviceListRequest DeviceListRequest::read(const CommandMessage &request)
{
    DeviceListRequest list;
    list.codecMode = CodecMode::fromText(request.value(KeyClientCodecMode));
    list.items = request.listItems;
    return list;
}

CommandMessage DeviceListRequest::body(quint32 deviceId) const
{
    CommandMessage body = DeviceRequest::body(CommandMessage::ParamKind, deviceId);
    // An Unknown mode is left out rather than sent as a text, so the receiver sees a request that
    // names no mode.
    if (codecMode == CodecMode::Single || codecMode == CodecMode::Double)
        body.setField(KeyClientCodecMode, CodecMode::toText(codecMode), CommandMessage::InsertField);
    for (const std::string &item : items)
        body.addList(item);
    return body;
}
