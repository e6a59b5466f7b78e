/*
 * Keeps the known state of one device and owns its connections. The map is ordered by connection
 * id, so the searches walk upwards and return the lowest match. A connection enters through
 * addConnection, which attaches it, and leaves by being detached, taken out of the map and
 * deleted, after which pointers from the find methods are dead.
 */
#include "tarvoabstractdevice.h"

#include "tarvobaseconnection.h"

// The members receive this while the device is still being built, so their constructors may only
// store the pointer, as they do now.
TarvoAbstractDevice::TarvoAbstractDevice(int deviceId)
    : id(deviceId)
    , codec1(this, 1)
    , codec2(this, 2)
    , sipRegistration1(this, 1)
    , sipRegistration2(this, 2)
{
}

TarvoAbstractDevice::~TarvoAbstractDevice()
{
    // A subclass's own members are already destroyed at this point, so nothing that runs during
    // the removal may rely on them.
    removeAllConnections();
}

void TarvoAbstractDevice::reset()
{
    deviceModel = -1;
    deviceState = -3;
    codecMode = CodecMode::Unknown;
    dstreamMode = 0;
    codec1.reset();
    codec2.reset();
    sipRegistration1.clear();
    sipRegistration2.clear();
    defaultNetwork.clear();
    secondaryNetwork.clear();
    availableNetworks.clear();
    // Comes last, so the fields already hold their reset values while the connections go.
    removeAllConnections();
}

void TarvoAbstractDevice::setDeviceModel(int model)
{
    deviceModel = model;
}

void TarvoAbstractDevice::setDeviceState(int state)
{
    deviceState = state;
}

void TarvoAbstractDevice::setDefaultNetwork(const QString &network)
{
    defaultNetwork = network;
}

void TarvoAbstractDevice::setSecondaryNetwork(const QString &network)
{
    secondaryNetwork = network;
}

void TarvoAbstractDevice::setAvailableNetworks(const QStringList &networks)
{
    availableNetworks = networks;
}

void TarvoAbstractDevice::setCodecMode(int mode)
{
    codecMode = mode;
}

void TarvoAbstractDevice::setDstreamMode(int enabled)
{
    dstreamMode = enabled;
}

void TarvoAbstractDevice::setSipRegistration(int account, bool registered, const QString &error)
{
    // Other numbers must not fall back to account 1 as the sipRegistration() getter does, or they
    // would overwrite that account's state.
    if (account == 1)
        sipRegistration1.set(registered, error);
    else if (account == 2)
        sipRegistration2.set(registered, error);
}

TarvoBaseConnection *TarvoAbstractDevice::findConnection(int connectionId) const
{
    return connections.value(connectionId, nullptr);
}

TarvoBaseConnection *TarvoAbstractDevice::findConnectionByKind(int commLink) const
{
    for (TarvoBaseConnection *connection : connections) {
        if (connection->commLink == commLink)
            return connection;
    }
    return nullptr;
}

TarvoBaseConnection *TarvoAbstractDevice::findConnectionByNetwork(int commLink,
                                                                  const QString &network) const
{
    for (TarvoBaseConnection *connection : connections) {
        if (connection->commLink == commLink && connection->network == network)
            return connection;
    }
    return nullptr;
}

bool TarvoAbstractDevice::addConnection(TarvoBaseConnection *connection)
{
    // A second connection under the same id would replace the first pointer in the map, and nobody
    // would delete the first one.
    if (!connection || !connection->isLive() || connections.contains(connection->id))
        return false;
    // The key is the id at this moment. Changing a connection's id afterwards would leave it filed
    // under the old one, where removeConnection no longer finds it by the new.
    connections.insert(connection->id, connection);
    connection->attach(this);
    return true;
}

void TarvoAbstractDevice::removeConnection(int connectionId)
{
    const auto it = connections.find(connectionId);
    if (it == connections.end())
        return;
    // Fetched first, since the iterator is of no use once the entry is gone.
    TarvoBaseConnection *connection = it.value();
    connection->detach();
    connections.remove(connectionId);
    delete connection;
}

void TarvoAbstractDevice::removeAllConnections()
{
    // Take one connection at a time so that the map never holds a pointer to
    // a deleted connection, whatever a connection's destructor does.
    while (!connections.isEmpty()) {
        const auto it = connections.begin();
        TarvoBaseConnection *connection = it.value();
        connection->detach();
        // The iterator is used again after detach(), so detach() must not change this map.
        connections.erase(it);
        delete connection;
    }
}
