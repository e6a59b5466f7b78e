#ifndef TARVO_TARVOBASECONNECTION_H
#define TARVO_TARVOBASECONNECTION_H

#include "connectionenums.h"

#include <QString>
#include <QVariant>

#include <string_view>

class CommandMessage;
class TarvoAbstractDevice;

// One connection of a codec, audio or data, keyed by the codec's own id.
// A device owns its connections; the connection only points back to it while
// it is attached.
class TarvoBaseConnection
{
public:
    explicit TarvoBaseConnection(int commLink);
    TarvoBaseConnection(const TarvoBaseConnection &) = delete;
    TarvoBaseConnection &operator=(const TarvoBaseConnection &) = delete;

    virtual void attach(TarvoAbstractDevice *device);
    virtual void detach();
    virtual ~TarvoBaseConnection();
    // Forgets id, network and the resolved party; the status stays.
    virtual void reset();
    // Applies a codec EVENT (fromCodec) or a server "commStatus" record.
    // True when the message was meant for this connection and applied, even
    // if nothing changed; false, with nothing changed, otherwise.
    virtual bool update(const CommandMessage &message, bool fromCodec) = 0;

    // False when the status already had that value.
    bool setCommStatus(int status);
    // Sets up a fresh connection only: false, and nothing changed, once it
    // has a status.
    bool setup(int id, const QString &network, int commStatus);
    // The codec has named this connection: it has an id and a network.
    bool isLive() const { return id != -1 && !network.isEmpty(); }

    TarvoAbstractDevice *device = nullptr;
    const int commLink;
    int commStatus = CommStatus::Invalid;
    int id = -1;
    QString network;
    // Set by the server once it has resolved the remote party of the call.
    QVariant partyResolved;

protected:
    // The gate shared by every update: the message's event type, id and
    // network must be present and name this connection.
    bool isAddressedBy(const CommandMessage &message, bool fromCodec) const;
};

#endif // TARVO_TARVOBASECONNECTION_H
