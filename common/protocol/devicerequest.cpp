/*
 * Writes and reads the target and codec fields that requests about a device share. action() builds
 * on body(), and deviceId() relies on isDeviceTarget() before it cuts off the prefix.
 */
#include "devicerequest.h"

#include "commandkeywords.h"

#include <string>

using namespace CommandKeywords;

CommandMessage DeviceRequest::body(CommandMessage::Kind kind, quint32 deviceId)
{
    CommandMessage body(kind);
    body.setField(KeyTarget,
                  std::string(TargetDevicePrefix) + std::to_string(static_cast<unsigned>(deviceId)),
                  CommandMessage::InsertField);
    return body;
}

CommandMessage DeviceRequest::action(std::string_view action, quint32 deviceId)
{
    CommandMessage body = DeviceRequest::body(CommandMessage::DoKind, deviceId);
    body.setField(KeyAction, action, CommandMessage::InsertField);
    return body;
}

bool DeviceRequest::isDeviceTarget(std::string_view target)
{
    return target.size() > TargetDevicePrefix.size()
           && target.substr(0, TargetDevicePrefix.size()) == TargetDevicePrefix;
}

std::optional<quint32> DeviceRequest::deviceId(const CommandMessage &request)
{
    const std::string_view target = request.value(KeyTarget);
    if (!isDeviceTarget(target))
        return std::nullopt;
    // The number is parsed as signed and then converted, so "device.-1" becomes 4294967295 instead
    // of failing.
    return quint32(stringToInt(target.substr(TargetDevicePrefix.size())));
}

int DeviceRequest::codec(const CommandMessage &request)
{
    // Asks for the field itself, not its value, because a missing field means the whole device
    // while a present but empty one means OtherCodec.
    const std::string *codec = request.field(KeyCodec);
    if (!codec)
        return NoCodec;
    const int index = codecIndex(*codec);
    return index == 0 ? OtherCodec : index;
}

void DeviceRequest::insertCodec(CommandMessage &body, int codec)
{
    // NoCodec and OtherCodec write nothing, so a request built with OtherCodec reads back as
    // NoCodec.
    if (codec == 1 || codec == 2)
        body.setField(KeyCodec, codecValue(codec), CommandMessage::InsertField);
}
