#include "rpcclientconnection.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Ticks between the moment the link is seen down and the next attempt.
constexpr int retryTicks = 10;

} // namespace

RpcClientConnection::RpcClientConnection(QObject *parent)
    : RpcConnection(parent)
{
}

RpcClientConnection::~RpcClientConnection() = default;

void RpcClientConnection::connect(const QString &hostAddress, quint16 hostPort)
{
    if (active)
        return;
    active = true;
    retryCountdown = -1;
    address = hostAddress;
    port = hostPort;
    logDebug("RpcClientConnection", "connect", QStringLiteral(", connecting to host"));
    parser.reset();
    startTick();
    connectSocket();
}

void RpcClientConnection::keepDescriptorInReserve()
{
    reserveKept = true;
    if (socket->socketDescriptor() < 0)
        reserve.hold();
}

void RpcClientConnection::connectSocket()
{
    // A socket still closing from the last link would make Qt ignore the
    // new attempt, leaving the link down until the next retry.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    // The socket opens at once (a numeric address) and takes the descriptor
    // freed here.
    reserve.release();
    // Numeric addresses only: a name lookup would block the link's owner.
    socket->connectToHost(QHostAddress(address), port, QIODevice::ReadWrite);
}

void RpcClientConnection::socketChanged(QAbstractSocket::SocketState socketState)
{
    // The socket's descriptor is closed by now: taken back before anything
    // else can have it.
    if (reserveKept && socketState == QAbstractSocket::UnconnectedState)
        reserve.hold();
    RpcConnection::socketChanged(socketState);
    if (active && state == UnconnectedState) {
        retryCountdown = retryTicks;
        logDebug("RpcClientConnection", "socketChanged",
                 QStringLiteral(", will retry connecting to host in %1 seconds").arg(retryTicks));
    }
}

void RpcClientConnection::socketConnected()
{
    RpcConnection::socketConnected();
    retryCountdown = -1;
}

void RpcClientConnection::timerEvent()
{
    RpcConnection::timerEvent();
    if (!active || state != UnconnectedState || retryCountdown <= 0)
        return;
    if (--retryCountdown > 0)
        return;
    logDebug("RpcClientConnection", "timerEvent", QStringLiteral(", connecting to host"));
    parser.reset();
    connectSocket();
}
