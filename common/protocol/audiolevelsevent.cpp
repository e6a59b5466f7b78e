/*
 * Reads four level texts from a message and writes them into a new one for a given device, without
 * converting them to numbers.
 */
#include "audiolevelsevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"

using namespace CommandKeywords;

AudioLevelsEvent AudioLevelsEvent::read(const CommandMessage &event)
{
    // The order must match the member order of the struct.
    return {event.value(KeyRxLeft), event.value(KeyRxRight), event.value(KeyTxLeft),
            event.value(KeyTxRight)};
}

CommandMessage AudioLevelsEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientAudioLevels);
    DeviceEvent::insert(body, KeyRxLeft, rxLeft);
    DeviceEvent::insert(body, KeyRxRight, rxRight);
    DeviceEvent::insert(body, KeyTxLeft, txLeft);
    DeviceEvent::insert(body, KeyTxRight, txRight);
    return body;
}
