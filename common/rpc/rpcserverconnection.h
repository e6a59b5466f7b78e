#ifndef TARVO_RPCSERVERCONNECTION_H
#define TARVO_RPCSERVERCONNECTION_H

#include "rpcconnection.h"

// A link over a socket that a listener has accepted. Once lost it stays
// down; its owner disposes of it.
class RpcServerConnection : public RpcConnection
{
public:
    explicit RpcServerConnection(QObject *parent = nullptr);
    ~RpcServerConnection() override;

    // Takes over the accepted socket; true when the link runs (also when it
    // already did).
    bool accept(qintptr socketDescriptor);

protected:
    // Ticks only while a call of its own waits for an answer.
    void timerEvent() override;
    using RpcConnection::timerEvent;
};

#endif // TARVO_RPCSERVERCONNECTION_H
