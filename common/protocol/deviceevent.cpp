/*
 * Builds and reads the head shared by device events. body() writes the type and the source, type()
 * and deviceId() read them back, and the two insert() overloads let the event kinds append their
 * own fields.
 */
#include "deviceevent.h"

#include "commandkeywords.h"
#include "wiretext.h"

#include <string>

using namespace CommandKeywords;

CommandMessage DeviceEvent::body(quint32 deviceId, std::string_view type)
{
    CommandMessage body(CommandMessage::EventKind);
    insert(body, KeyClientEventType, type);
    insert(body, KeySource,
           std::string(TargetDevicePrefix) + std::to_string(static_cast<unsigned>(deviceId)));
    return body;
}

std::string_view DeviceEvent::type(const CommandMessage &event)
{
    return event.value(KeyClientEventType);
}

int DeviceEvent::deviceId(const CommandMessage &event)
{
    const std::string_view source = event.value(KeySource);
    // The prefix alone names no device, hence the test for less than or equal. With "device.12"
    // the prefix is cut off and 12 is returned.
    if (source.size() <= TargetDevicePrefix.size()
        || source.substr(0, TargetDevicePrefix.size()) != TargetDevicePrefix)
        return 0;
    return stringToInt(source.substr(TargetDevicePrefix.size()));
}

void DeviceEvent::insert(CommandMessage &body, std::string_view key, std::string_view value)
{
    body.setField(key, value, CommandMessage::InsertField);
}

void DeviceEvent::insert(CommandMessage &body, std::string_view key, const QString &value)
{
    insertText(body, key, value);
}
