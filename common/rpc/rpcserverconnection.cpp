#include "rpcserverconnection.h"

#include <QHostAddress>
#include <QTcpSocket>

RpcServerConnection::RpcServerConnection(QObject *parent)
    : RpcConnection(parent)
{
}

RpcServerConnection::~RpcServerConnection() = default;

bool RpcServerConnection::accept(qintptr socketDescriptor)
{
    if (active)
        return true;
    parser.reset();
    startTick();
    active = socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                         QIODevice::ReadWrite);
    if (!active)
        return false;
    address = socket->peerAddress().toString();
    port = socket->peerPort();
    logDebug("RpcServerConnection", "accept", QStringLiteral(", accepting connection"));
    socketConnected();
    return active;
}
