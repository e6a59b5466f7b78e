/*
 * Both network events share one layout, so read() does not look at which one it got and body()
 * takes the event's name from its caller. A missing field reads as empty text.
 */
#include "networkevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

using namespace CommandKeywords;

NetworkEvent NetworkEvent::read(const CommandMessage &event)
{
    return {fieldText(event, KeyNetwork), fieldText(event, KeyType)};
}

CommandMessage NetworkEvent::body(quint32 deviceId, std::string_view eventType) const
{
    CommandMessage body = DeviceEvent::body(deviceId, eventType);
    DeviceEvent::insert(body, KeyNetwork, network);
    DeviceEvent::insert(body, KeyType, type);
    return body;
}
