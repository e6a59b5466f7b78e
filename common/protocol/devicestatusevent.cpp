/*
 * Converts a device's link state, device state and identity between event fields and a
 * DeviceStatusEvent. body() writes every field, even when its value is empty.
 */
#include "devicestatusevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

#include <string>

using namespace CommandKeywords;

DeviceStatusEvent DeviceStatusEvent::read(const CommandMessage &event)
{
    DeviceStatusEvent status;
    // Any text other than the connected one, or no field at all, reads as not connected.
    status.connected = event.value(KeyConnectionState) == ValueConnected;
    const std::string_view state = event.value(KeyDeviceState);
    // Keeps a missing or empty state apart from a real state of 0.
    if (!state.empty())
        status.deviceState = stringToInt(state);
    status.model = fieldText(event, KeyDeviceModel);
    status.version = fieldText(event, KeyDeviceVersion);
    status.address = fieldText(event, KeyDeviceAddress);
    return status;
}

CommandMessage DeviceStatusEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientDeviceStatus);
    DeviceEvent::insert(body, KeyConnectionState, connected ? ValueConnected : ValueDisconnected);
    // An unset state is sent as an empty value, which read() turns back into unset.
    DeviceEvent::insert(body, KeyDeviceState,
                        deviceState ? std::to_string(*deviceState) : std::string());
    DeviceEvent::insert(body, KeyDeviceModel, model);
    DeviceEvent::insert(body, KeyDeviceVersion, version);
    DeviceEvent::insert(body, KeyDeviceAddress, address);
    return body;
}
