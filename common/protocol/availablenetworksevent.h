#ifndef TARVO_AVAILABLENETWORKSEVENT_H
#define TARVO_AVAILABLENETWORKSEVENT_H

#include "commandmessage.h"

#include <QStringList>
#include <QtGlobal>

#include <string_view>

// The "availableNetworks" event: the networks a device offers, as one list
// value of records.
struct AvailableNetworksEvent
{
    QStringList networks;

    CommandMessage body(quint32 deviceId) const;
    // The list value as it came; the reader splits it under its own bounds.
    static std::string_view records(const CommandMessage &event);
    // The key of the list, to name it in what the reader logs.
    static std::string_view listName();
};

#endif // TARVO_AVAILABLENETWORKSEVENT_H
