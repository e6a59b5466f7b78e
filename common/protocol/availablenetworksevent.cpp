/*
 * Packs a device's network records into one text field and hands that field back unsplit.
 */
#include "availablenetworksevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"

using namespace CommandKeywords;

CommandMessage AvailableNetworksEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientAvailableNetworks);
    // A record must not contain the separator itself, or it would read as two.
    DeviceEvent::insert(body, KeyClientAvailableNetworks, networks.join(QChar(recordSeparator)));
    return body;
}

std::string_view AvailableNetworksEvent::records(const CommandMessage &event)
{
    return event.value(KeyClientAvailableNetworks);
}

std::string_view AvailableNetworksEvent::listName()
{
    return KeyClientAvailableNetworks;
}
