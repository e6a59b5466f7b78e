#ifndef TARVO_DEVICEEVENT_H
#define TARVO_DEVICEEVENT_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

// The head every event about a device carries, from the server to its
// operator clients: the event type and the device it is about ("source").
// The event kinds build their bodies on it and add their own fields.
class DeviceEvent
{
public:
    DeviceEvent() = delete;

    // A fresh EVENT body of that type about the device of that id.
    static CommandMessage body(quint32 deviceId, std::string_view type);
    // The event type of a body; empty when it has none.
    static std::string_view type(const CommandMessage &event);
    // The number of the device a body names in its source; 0 when the
    // source names no device.
    static int deviceId(const CommandMessage &event);

    // Adds a field to a body being built; the text travels as Latin-1.
    static void insert(CommandMessage &body, std::string_view key, std::string_view value);
    static void insert(CommandMessage &body, std::string_view key, const QString &value);
};

#endif // TARVO_DEVICEEVENT_H
