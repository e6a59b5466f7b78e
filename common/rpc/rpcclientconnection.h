#ifndef TARVO_RPCCLIENTCONNECTION_H
#define TARVO_RPCCLIENTCONNECTION_H

#include "rpcconnection.h"
#include "rpcdescriptorreserve.h"

// A link that connects to a numeric address and port and, while it is
// started and down, tries again every 10 ticks.
class RpcClientConnection : public RpcConnection
{
    Q_OBJECT

public:
    explicit RpcClientConnection(QObject *parent = nullptr);
    ~RpcClientConnection() override;

    void connect(const QString &address, quint16 port);
    // Keeps a descriptor in reserve for the link's socket from now on, so
    // that the link can connect again when links accepted from elsewhere
    // hold every other descriptor of the process.
    void keepDescriptorInReserve();

protected slots:
    void timerEvent() override;
    void socketConnected() override;
    void socketChanged(QAbstractSocket::SocketState socketState) override;

protected:
    using RpcConnection::timerEvent;

private:
    void connectSocket();

    int retryCountdown = -1;
    bool reserveKept = false;
    RpcDescriptorReserve reserve;
};

#endif // TARVO_RPCCLIENTCONNECTION_H
