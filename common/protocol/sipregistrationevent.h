#ifndef TARVO_SIPREGISTRATIONEVENT_H
#define TARVO_SIPREGISTRATIONEVENT_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

// The "sipRegistration" event: whether one SIP account of a device is
// registered, and why not when the codec said.
struct SipRegistrationEvent
{
    // 1 or 2; an event that does not name account 2 reads as account 1.
    int account = 1;
    bool registered = false;
    QString error;

    static SipRegistrationEvent read(const CommandMessage &event);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_SIPREGISTRATIONEVENT_H
