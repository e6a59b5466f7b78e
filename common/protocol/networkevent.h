#ifndef TARVO_NETWORKEVENT_H
#define TARVO_NETWORKEVENT_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

// The "defaultNetwork" and "secondaryNetwork" events: a network the codec
// chose and its type, as the codec named them.
struct NetworkEvent
{
    QString network;
    QString type;

    static NetworkEvent read(const CommandMessage &event);
    // type is EventClientDefaultNetwork or EventClientSecondaryNetwork.
    CommandMessage body(quint32 deviceId, std::string_view eventType) const;
};

#endif // TARVO_NETWORKEVENT_H
