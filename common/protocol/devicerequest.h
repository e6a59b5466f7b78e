#ifndef TARVO_DEVICEREQUEST_H
#define TARVO_DEVICEREQUEST_H

#include "commandmessage.h"

#include <QtGlobal>

#include <optional>
#include <string_view>

// The head every operator request about one device carries: its target,
// "device." with the device's number, and, for what concerns one codec of
// the device, the "codec" field. The request kinds build their bodies on
// it and add their own fields.
class DeviceRequest
{
public:
    DeviceRequest() = delete;

    // What a request's "codec" field names besides codec 1 and 2: nothing
    // (no such field, the request is about the device as a whole), or
    // neither codec.
    static constexpr int NoCodec = 0;
    static constexpr int OtherCodec = -1;

    // A fresh request of that kind about the device of that id.
    static CommandMessage body(CommandMessage::Kind kind, quint32 deviceId);
    // A fresh DO request of that action about the device of that id.
    static CommandMessage action(std::string_view action, quint32 deviceId);

    // Whether a target names a device: "device." and something after it.
    static bool isDeviceTarget(std::string_view target);
    // The device a request's target names, read as an unsigned number (so
    // "device.-1" names no configured device; a text after "device." that is
    // no number reads as 0); none when the target names no device.
    static std::optional<quint32> deviceId(const CommandMessage &request);

    // The codec the request's "codec" field names: 1 or 2, NoCodec without
    // the field, OtherCodec for any other value.
    static int codec(const CommandMessage &request);
    // Adds "codec" naming codec 1 or 2; nothing for any other index.
    static void insertCodec(CommandMessage &body, int codec);
};

#endif // TARVO_DEVICEREQUEST_H
