/*
 * Maps the registration state of one SIP account to an event's fields and back. The account number
 * and the flag travel as keywords or digits, the error as Latin-1 text.
 */
#include "sipregistrationevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

#include <string>

using namespace CommandKeywords;

SipRegistrationEvent SipRegistrationEvent::read(const CommandMessage &event)
{
    // Any state but ValueRegistered, a missing one included, reads as not registered.
    return {event.value(KeySipAccount) == ValueSipAccount2 ? 2 : 1,
            event.value(KeyClientSipRegistration) == ValueRegistered,
            fieldText(event, KeySipRegistrationError)};
}

CommandMessage SipRegistrationEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientSipRegistration);
    DeviceEvent::insert(body, KeySipAccount, std::to_string(account));
    DeviceEvent::insert(body, KeyClientSipRegistration,
                        registered ? ValueRegistered : ValueUnregistered);
    // Left out when empty, which read() gives back as empty text.
    if (!error.isEmpty())
        DeviceEvent::insert(body, KeySipRegistrationError, error);
    return body;
}
