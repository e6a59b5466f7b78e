#include "rpcserverconnection.h"

#include "rpcplainaddress.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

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
    // No tick while nothing waits for an answer: thousands of operator
    // links would otherwise each keep a timer, and every timer started or
    // stopped costs the event loop time in proportion to all of them.
    active = socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                         QIODevice::ReadWrite);
    if (!active)
        return false;
    address = rpcPlainAddress(socket->peerAddress()).toString();
    port = socket->peerPort();
    logDebug("RpcServerConnection", "accept", QStringLiteral(", accepting connection"));
    socketConnected();
    return active;
}

void RpcServerConnection::timerEvent()
{
    RpcConnection::timerEvent();
    if (pendingCalls.empty() && !isReadingHeldBack())
        timer->stop();
}
