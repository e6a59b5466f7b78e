/*
 * Turns the report of a connection into a connection object, or into null when the link or the
 * rule refuses it. The link picks the class, and a call is also started with its reported
 * direction, id, network and running time.
 */
#include "connectionopening.h"

#include "tarvoaudioconnection.h"
#include "tarvodataconnection.h"

std::unique_ptr<TarvoBaseConnection> ConnectionOpening::open(Rule rule) const
{
    const bool liveOnly = rule == LiveReportsOnly;
    if (commLink == CommLink::Data) {
        if (liveOnly && commStatus != CommStatus::Connected)
            return nullptr;
        return TarvoDataConnection::connected(id, network);
    }
    // Refused under both rules, CoordLine included.
    if (commLink != CommLink::Audio && commLink != CommLink::Audio2)
        return nullptr;
    if (liveOnly) {
        if (commStatus != CommStatus::Connecting && commStatus != CommStatus::Connected)
            return nullptr;
        if (direction != CallDirection::Outgoing && direction != CallDirection::Incoming)
            return nullptr;
    }
    // Audio passes 0 and Audio2 passes 1, whereas DeviceCodec numbers the same links 1 and 2.
    auto call = std::make_unique<TarvoAudioConnection>(commLink == CommLink::Audio2 ? 1 : 0);
    call->startCall(direction, id, network, secondsAgo);
    return call;
}
