#include "tarvoclient.h"

#include "commandkeywords.h"
#include "log.h"
#include "rpclogtext.h"
#include "wirerecords.h"
#include "wiretext.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

void logLink(const char *operation, const QString &details = QString())
{
    Log::info(QStringLiteral("Client::%1(%2)").arg(QLatin1String(operation), details));
}

} // namespace

TarvoClient::TarvoClient(QObject *parent)
    : QObject(parent)
    , connection(this)
{
    QObject::connect(&connection, &RpcConnection::stateChanged, this,
                     &TarvoClient::connectionChanged);
    QObject::connect(&connection, &RpcConnection::errorOccurred, this,
                     &TarvoClient::connectionError);
    QObject::connect(&connection, &RpcConnection::messageCompleted, this,
                     &TarvoClient::messageCompleted);
    QObject::connect(&connection, &RpcConnection::messageReceived, this,
                     &TarvoClient::messageReceived);
}

TarvoClient::~TarvoClient()
{
    QObject::disconnect(&connection, nullptr, nullptr, nullptr);
    disconnect();
}

void TarvoClient::connect()
{
    if (connection.isActive())
        return;
    logLink("connect");
    if (!udpSocket && datagramPort != 0) {
        udpSocket = new QUdpSocket(this);
        // The server sends audio levels to the address this link connects
        // from, so in the family of the server's address (a mapped IPv4
        // address is IPv4). A port in use costs the meters only; TCP goes on.
        const QHostAddress server(address);
        bool ipv4 = false;
        server.toIPv4Address(&ipv4);
        const bool ipv6 = server.protocol() == QAbstractSocket::IPv6Protocol && !ipv4;
        if (!udpSocket->bind(ipv6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, datagramPort)) {
            logLink("connect", QStringLiteral("datagramPort=%1, error=%2")
                                   .arg(datagramPort)
                                   .arg(udpSocket->errorString()));
        }
        QObject::connect(udpSocket, &QUdpSocket::readyRead, this,
                         &TarvoClient::readPendingDatagrams);
    }
    datagramSender = QHostAddress(address);
    connection.connect(address, port);
}

void TarvoClient::disconnect()
{
    if (!connection.isActive())
        return;
    logLink("disconnect");
    if (udpSocket) {
        QObject::disconnect(udpSocket, nullptr, nullptr, nullptr);
        delete udpSocket;
        udpSocket = nullptr;
    }
    connection.disconnect();
}

RpcAsyncCall TarvoClient::sendRequest(const QString &text, int timeoutSeconds)
{
    if (connection.state != RpcConnection::ConnectedState)
        return RpcAsyncCall::createFailed(RpcConnection::NotConnectedError);
    const std::string bytes = toWire(text);
    CommandMessage body;
    if (body.parse(bytes) != 0)
        return RpcAsyncCall::createFailed(RpcConnection::SerializationError);
    // The caller's own text, but a password's value never reaches the log.
    return send(body, rpcLogText(body, bytes, ""), timeoutSeconds);
}

RpcAsyncCall TarvoClient::sendRequest(const CommandMessage &body, int timeoutSeconds)
{
    if (connection.state != RpcConnection::ConnectedState)
        return RpcAsyncCall::createFailed(RpcConnection::NotConnectedError);
    std::string text;
    if (body.serialize(text) != 0)
        return RpcAsyncCall::createFailed(RpcConnection::SerializationError);
    return send(body, rpcLogText(body, text, ""), timeoutSeconds);
}

RpcAsyncCall TarvoClient::send(const CommandMessage &body, const QString &logText,
                               int timeoutSeconds)
{
    logLink("sendRequest", QStringLiteral("message=") + logText);
    return connection.asyncCall(RpcMessage::createRequest(body), timeoutSeconds);
}

void TarvoClient::messageCompleted(const RpcMessage &message)
{
    if (message.type == RpcMessage::ResponseMessage)
        logLink("messageCompleted", QStringLiteral("message=") + rpcLogText(message.body));
    else
        logLink("messageCompleted", QStringLiteral("error=%1").arg(message.errorCode));
    emit handleResponse(message);
}

void TarvoClient::messageReceived(const RpcMessage &message)
{
    logLink("messageReceived", QStringLiteral("message=") + rpcLogText(message.body));
    if (message.type == RpcMessage::SignalMessage) {
        if (message.body.fields.size() > maxSignalFields) {
            logLink("messageReceived", QStringLiteral("a signal of %1 fields ignored")
                                           .arg(qulonglong(message.body.fields.size())));
            return;
        }
        if (!hasOverlongField(message.body)) {
            emit handleSignal(message);
            return;
        }
        emit handleSignal(withoutOverlongFields(message));
        return;
    }
    // The client serves no requests.
    connection.send(RpcMessage::createError(message, RpcConnection::UnexpectedMessageError));
}

bool TarvoClient::isOverlong(std::string_view key, std::string_view value)
{
    constexpr std::size_t bound = WireRecords::maxShortBytes;
    if (key.size() > bound)
        return true;
    return value.size() > bound && key != CommandKeywords::KeyClientAvailableNetworks
           && key != CommandKeywords::KeyTextField;
}

bool TarvoClient::hasOverlongField(const CommandMessage &body)
{
    for (const auto &[key, value] : body.fields) {
        if (isOverlong(key, value))
            return true;
    }
    return false;
}

RpcMessage TarvoClient::withoutOverlongFields(const RpcMessage &message)
{
    RpcMessage trimmed;
    trimmed.id = message.id;
    trimmed.type = message.type;
    trimmed.errorCode = message.errorCode;
    trimmed.body.kind = message.body.kind;
    int dropped = 0;
    for (const auto &[key, value] : message.body.fields) {
        if (isOverlong(key, value)) {
            ++dropped;
            continue;
        }
        trimmed.body.fields.emplace_hint(trimmed.body.fields.end(), key, value);
    }
    logLink("messageReceived", QStringLiteral("%1 over-long fields dropped").arg(dropped));
    return trimmed;
}

bool TarvoClient::acceptDatagram(const RpcMessage &message)
{
    // Only the server sends audio levels, and only them, over UDP: anything
    // else could inject states into the panels from anywhere on the network.
    return message.type == RpcMessage::SignalMessage
           && message.body.kind == CommandMessage::EventKind
           && message.body.value(CommandKeywords::KeyClientEventType)
                  == CommandKeywords::EventClientAudioLevels;
}

void TarvoClient::readPendingDatagrams()
{
    // No IPv4 datagram is larger.
    constexpr qsizetype bufferSize = 65536;
    if (datagramBuffer.size() != bufferSize)
        datagramBuffer.resize(bufferSize);
    // Read until the socket has nothing (a read, not a look ahead: only a
    // read tells the socket that its notification was served, and a stale
    // one left unserved would stop the notifications for good). Each
    // datagram is read whole; the socket may go while a receiver runs.
    int count = 0;
    QElapsedTimer decoding;
    decoding.start();
    while (udpSocket && count < datagramBatch && decoding.elapsed() < decodeMillisecondsPerPass) {
        QHostAddress sender;
        const qint64 size = udpSocket->readDatagram(datagramBuffer.data(), bufferSize, &sender);
        if (size < 0)
            return;
        ++count;
        // The size and the sender are checked before anything is decoded:
        // datagrams from elsewhere, or far larger than a level datagram (a
        // forged source address is cheap), cost a read and a comparison.
        if (size == 0 || size > maxDatagramSize
            || !sender.isEqual(datagramSender, QHostAddress::ConvertV4MappedToIPv4))
            continue;
        const RpcMessage message =
            RpcMessage::fromByteArray(QByteArray::fromRawData(datagramBuffer.constData(), size));
        if (acceptDatagram(message))
            emit handleSignal(message);
    }
    // A full batch or the pass's time spent: read on in the next pass, after
    // timers and other links. One such read at most is waiting: were every
    // read (the socket's notifications included) to post one, they would
    // pile up pass after pass while a flood lasts.
    if (udpSocket && !datagramReadPosted) {
        datagramReadPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                datagramReadPosted = false;
                readPendingDatagrams();
            },
            Qt::QueuedConnection);
    }
}

void TarvoClient::connectionChanged(RpcConnection::ConnectionState state)
{
    logLink("connectionChanged", QStringLiteral("state=%1").arg(int(state)));
    emit stateChanged();
}

void TarvoClient::connectionError(RpcConnection::ConnectionError error)
{
    logLink("connectionError", QStringLiteral("error=%1").arg(int(error)));
    // After a broken frame nothing more of the stream can be understood:
    // the link is closed now rather than when the heartbeat times out.
    if (error == RpcConnection::FrameError && connection.state == RpcConnection::ConnectedState)
        connection.dropLink();
}
