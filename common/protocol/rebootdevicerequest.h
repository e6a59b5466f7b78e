#ifndef TARVO_REBOOTDEVICEREQUEST_H
#define TARVO_REBOOTDEVICEREQUEST_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

// The DO "rebootDevice": an operator restarts a device, with the password
// the server's configuration holds.
struct RebootDeviceRequest
{
    // Sent also when empty.
    QString password;

    static RebootDeviceRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_REBOOTDEVICEREQUEST_H
