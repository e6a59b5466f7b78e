#ifndef TARVO_TARVOABSTRACTDEVICE_H
#define TARVO_TARVOABSTRACTDEVICE_H

#include "codecmode.h"
#include "devicecodec.h"
#include "sipregistration.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class TarvoBaseConnection;

// What a program knows of one codec. The server's device link and the
// client's device panel derive from it; the virtual setters are their hooks
// to react to a change, and overrides call the base to store.
// The device owns the connections in its map.
class TarvoAbstractDevice
{
public:
    // What the server knows of the codec (deviceState). Every value of 0 or
    // more means the codec is initialised.
    enum DeviceState : int {
        NotConnected = -3,
        Identifying = -2,
        IdentificationFailed = -1,
        Ready = 0,
        NotReady = 1,
        NotRegistered = 2,
        // 3 has no name of its own; a client shows it as not registered.
        SimMissing = 4,
        SimLocked = 5,
        PinRequired = 6
    };

    // Bits of deviceOptions, from the codec's "device_opts" list.
    enum DeviceOption : int {
        IsdnDcodec = 0x01,
        IpDcodec = 0x02,
        IpDstream = 0x04,
        IpDstreamMulti = 0x08,
        IpDsipsvr = 0x10,
        Hardware = 0x20
    };

    explicit TarvoAbstractDevice(int id);
    TarvoAbstractDevice(const TarvoAbstractDevice &) = delete;
    TarvoAbstractDevice &operator=(const TarvoAbstractDevice &) = delete;

    // Back to the state before identification. Writes the fields directly,
    // never through the setters, so subclasses are not told of each field.
    // The id and the codec names stay.
    virtual void reset();
    virtual void setDeviceModel(int model);
    virtual void setDeviceState(int state);
    virtual void setDefaultNetwork(const QString &network);
    virtual void setSecondaryNetwork(const QString &network);
    virtual void setAvailableNetworks(const QStringList &networks);
    virtual void setCodecMode(int mode);
    virtual void setDstreamMode(int enabled);
    // Accounts other than 1 and 2 are ignored.
    virtual void setSipRegistration(int account, bool registered, const QString &error);
    // Deletes the remaining connections, each detached first.
    virtual ~TarvoAbstractDevice();

    TarvoBaseConnection *findConnection(int id) const;
    // The lowest-id connection on that link, or null.
    TarvoBaseConnection *findConnectionByKind(int commLink) const;
    TarvoBaseConnection *findConnectionByNetwork(int commLink, const QString &network) const;

    // Takes ownership and attaches the connection. On false (null, no id, no
    // network, id already taken) nothing changes and the caller keeps it.
    bool addConnection(TarvoBaseConnection *connection);
    // The same with ownership passed in: the connection, now the device's,
    // or null when it was refused and so deleted.
    template <typename Connection>
    Connection *adoptConnection(std::unique_ptr<Connection> connection)
    {
        if (!addConnection(connection.get()))
            return nullptr;
        return connection.release();
    }
    // Detaches and deletes the connection; an unknown id is ignored.
    void removeConnection(int id);
    void removeAllConnections();

    // Codec 2 for index 2, codec 1 for any other index.
    DeviceCodec &codec(int index) { return index == 2 ? codec2 : codec1; }
    const DeviceCodec &codec(int index) const { return index == 2 ? codec2 : codec1; }
    // SIP account 2 for 2, account 1 for any other number.
    const SipRegistration &sipRegistration(int account) const
    {
        return account == 2 ? sipRegistration2 : sipRegistration1;
    }

    int id;
    int deviceModel = -1;
    int deviceState = -3;
    int codecMode = CodecMode::Unknown;
    int dstreamMode = 0;
    DeviceCodec codec1;
    DeviceCodec codec2;
    SipRegistration sipRegistration1;
    SipRegistration sipRegistration2;
    QString defaultNetwork;
    QString secondaryNetwork;
    QStringList availableNetworks;
    QMap<int, TarvoBaseConnection *> connections; // owned
};

#endif // TARVO_TARVOABSTRACTDEVICE_H
