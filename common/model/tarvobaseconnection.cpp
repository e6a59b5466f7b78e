/*
 * Keeps what audio and data connections share: the owning device, the id and network that identify
 * the connection, and its status. Derived classes call isAddressedBy at the start of update and
 * touch their state only when it agrees. After reset the network is empty, and since a message
 * must name one, none matches until an id and network are set again.
 */
#include "tarvobaseconnection.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "wiretext.h"

using namespace CommandKeywords;

TarvoBaseConnection::TarvoBaseConnection(int commLink)
    : commLink(commLink)
{
}

TarvoBaseConnection::~TarvoBaseConnection() = default;

void TarvoBaseConnection::attach(TarvoAbstractDevice *owner)
{
    device = owner;
}

void TarvoBaseConnection::detach()
{
    device = nullptr;
}

void TarvoBaseConnection::reset()
{
    id = -1;
    network.clear();
    partyResolved.clear();
}

bool TarvoBaseConnection::setCommStatus(int status)
{
    if (commStatus == status)
        return false;
    commStatus = status;
    return true;
}

bool TarvoBaseConnection::setup(int newId, const QString &newNetwork, int status)
{
    if (commStatus != CommStatus::Invalid)
        return false;
    id = newId;
    network = newNetwork;
    commStatus = status;
    return true;
}

bool TarvoBaseConnection::isAddressedBy(const CommandMessage &message, bool fromCodec) const
{
    // Codecs and the server put the event type under different keys.
    const std::string_view eventType = message.value(fromCodec ? KeyEventType : KeyClientEventType);
    const std::string_view messageId = message.value(KeyId);
    const std::string_view messageNetwork = message.value(KeyNetwork);
    if (eventType.empty() || messageId.empty() || messageNetwork.empty())
        return false;
    // Of the server's records only the communication status concerns a connection.
    if (!fromCodec && eventType != EventClientCommStatus)
        return false;
    // Ids are compared as numbers: a codec may write "07" for connection 7.
    return stringToInt(messageId) == id && fieldText(message, KeyNetwork) == network;
}
