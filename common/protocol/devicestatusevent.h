#ifndef TARVO_DEVICESTATUSEVENT_H
#define TARVO_DEVICESTATUSEVENT_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The "deviceStatus" event: whether the server holds a link to the device,
// the device's state and what identifies it.
struct DeviceStatusEvent
{
    bool connected = false;
    // Empty when the event carries no state.
    std::optional<int> deviceState;
    QString model;
    QString version;
    QString address;

    static DeviceStatusEvent read(const CommandMessage &event);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_DEVICESTATUSEVENT_H
