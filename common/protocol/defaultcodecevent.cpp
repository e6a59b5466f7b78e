/*
 * Converts a device's codec mode and codings between event fields and a DefaultCodecEvent. read()
 * takes whatever the event holds, while body() lets the mode decide whether codec 2 is sent and
 * the network type decide whether the dstream mode is.
 */
#include "defaultcodecevent.h"

#include "codecmode.h"
#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

using namespace CommandKeywords;

DefaultCodecEvent::DefaultCodecEvent()
    : codecMode(CodecMode::Unknown)
{
}

DefaultCodecEvent DefaultCodecEvent::read(const CommandMessage &event)
{
    DefaultCodecEvent codec;
    codec.codecMode = CodecMode::fromText(event.value(KeyClientCodecMode));
    codec.codec1 = fieldText(event, KeyCodec1);
    codec.codec2 = fieldText(event, KeyCodec2);
    codec.networkType = fieldText(event, KeyNetworkType);
    // Only the two known texts set the optional; a missing or different value leaves it empty,
    // which is distinct from disabled.
    const std::string_view dstream = event.value(KeyClientDstreamMode);
    if (dstream == ValueEnabled)
        codec.dstreamMode = true;
    else if (dstream == ValueDisabled)
        codec.dstreamMode = false;
    return codec;
}

CommandMessage DefaultCodecEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientDefaultCodec);
    const bool both = codecMode == CodecMode::Double;
    DeviceEvent::insert(body, KeyClientCodecMode, CodecMode::toText(codecMode));
    DeviceEvent::insert(body, KeyCodec1, codec1);
    if (both)
        DeviceEvent::insert(body, KeyCodec2, codec2);
    // A dstream mode held without a network type is not sent, so it does not survive a round trip
    // through body() and read().
    if (!networkType.isEmpty()) {
        DeviceEvent::insert(body, KeyNetworkType, networkType);
        if (dstreamMode)
            DeviceEvent::insert(body, KeyClientDstreamMode, *dstreamMode ? ValueEnabled : ValueDisabled);
    }
    return body;
}
