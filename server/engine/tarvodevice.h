#ifndef TARVO_TARVODEVICE_H
#define TARVO_TARVODEVICE_H

#include "rpcasynccall.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "tarvoabstractdevice.h"

#include <QObject>
#include <QString>

class RpcDelegateCall;
class TarvoBaseConnection;
class TarvoServer;

// The server's link to one configured codec and its model of that codec.
// Operators' requests for the codec arrive here from the server's router:
// each becomes a device command that runs on the codec link, or a reply the
// device gives at once.
class TarvoDevice : public QObject, public TarvoAbstractDevice
{
    Q_OBJECT

public:
    // The device commands that operators' requests become.
    enum RequestCommand : int {
        GetCommand,
        SetCommand,
        ListCommand,
        RebootDeviceCommand,
        SetupCallCommand,
        HangupCallCommand
    };

    TarvoDevice(int id, TarvoServer *server);
    ~TarvoDevice() override;

    // Open and close the codec link. Hide QObject::connect() and
    // QObject::disconnect(): write those qualified inside this class.
    void connect();
    void disconnect();
    // Takes ownership of a command and runs it on the codec link.
    void enqueue(RpcDelegateCall *command);

    RpcAsyncCall handleParamRequest(const RpcMessage &request);
    RpcAsyncCall handleGetRequest(const RpcMessage &request);
    RpcAsyncCall handleSetRequest(const RpcMessage &request);
    RpcAsyncCall handleListRequest(const RpcMessage &request);
    RpcAsyncCall handleDoRequest(const RpcMessage &request);
    RpcAsyncCall executeAction(const RpcMessage &request);

    TarvoServer *server;
    quint16 port = 7001;
    QString address = QStringLiteral("127.0.0.1");
    QString modelText = QStringLiteral("Unknown");
    QString versionText = QStringLiteral("Unknown");
    RpcClientConnection connection;

protected:
    // The command that carries out an operator's request, created with the
    // request and this device as parent; null for a kind this device has no
    // command for.
    virtual RpcDelegateCall *createCommand(RequestCommand kind, const RpcMessage &request);
    // The "commStatus" event that tells every operator of one connection; an
    // invalid message sends nothing.
    virtual RpcMessage commStatusEvent(const TarvoBaseConnection &connection);

private:
    RpcAsyncCall queueCommand(RequestCommand kind, const RpcMessage &request);
    RpcAsyncCall requestCalls(const RpcMessage &request);
    RpcAsyncCall rebootDevice(const RpcMessage &request);
    bool isPasswordAccepted(const CommandMessage &request) const;
};

#endif // TARVO_TARVODEVICE_H
