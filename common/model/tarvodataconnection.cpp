/*
 * Tracks whether a data connection is up, with the status as its only state beyond the base class.
 * Codec events map to Connected or Disconnected, while a server record supplies the status
 * directly.
 */
#include "tarvodataconnection.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "commstatusevent.h"

using namespace CommandKeywords;

TarvoDataConnection::TarvoDataConnection()
    : TarvoBaseConnection(CommLink::Data)
{
}

std::unique_ptr<TarvoDataConnection> TarvoDataConnection::connected(int id, const QString &network)
{
    auto connection = std::make_unique<TarvoDataConnection>();
    // Succeeds because a new object still has the status Invalid.
    connection->setup(id, network, CommStatus::Connected);
    return connection;
}

void TarvoDataConnection::reset()
{
    TarvoBaseConnection::reset();
    // Lets setup accept this connection again, as the base reset keeps the status.
    commStatus = CommStatus::Invalid;
}

bool TarvoDataConnection::update(const CommandMessage &message, bool fromCodec)
{
    if (!isAddressedBy(message, fromCodec))
        return false;
    if (!fromCodec) {
        commStatus = CommStatusEvent::read(message).commStatus;
        return true;
    }
    const std::string_view eventType = message.value(KeyEventType);
    if (eventType == EventDataConnected) {
        setCommStatus(CommStatus::Connected);
        return true;
    }
    if (eventType == EventDataDisconnected) {
        setCommStatus(CommStatus::Disconnected);
        return true;
    }
    return false;
}
