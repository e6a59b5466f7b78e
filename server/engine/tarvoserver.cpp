#include "tarvoserver.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "log.h"
#include "rpcmessage.h"
#include "tarvoclient.h"
#include "tarvodevice.h"

#include <QHostAddress>

using namespace CommandKeywords;

namespace {

std::string latin1(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

TarvoServer::Listener::Listener(TarvoServer *server)
    : QTcpServer(server)
{
}

void TarvoServer::Listener::incomingConnection(qintptr socketDescriptor)
{
    static_cast<TarvoServer *>(parent())->acceptClient(socketDescriptor);
}

TarvoServer::TarvoServer(QObject *parent)
    : QObject(parent)
    , listener(this)
{
}

TarvoServer::~TarvoServer()
{
    stop();
    // The devices point back at the server: they go while its members still
    // stand, not later among its Qt children.
    const QList<TarvoDevice *> links = devices.values();
    devices.clear();
    qDeleteAll(links);
}

void TarvoServer::start()
{
    if (started)
        return;
    started = true;
    // IPv4 only: a dual-stack listener would show operators as
    // "::ffff:a.b.c.d" in the log, the client list and datagram targets.
    if (!listener.listen(QHostAddress::AnyIPv4, listeningPort)) {
        Log::error(QStringLiteral("Server::start(port=%1) failed to listen: %2")
                       .arg(listeningPort)
                       .arg(listener.errorString()));
    }
    if (password.isEmpty()) {
        Log::info(QStringLiteral(
            "Server::start() no restart password configured; device restart disabled"));
    }
    const QList<TarvoDevice *> links = devices.values();
    for (TarvoDevice *device : links)
        device->connect();
}

void TarvoServer::stop()
{
    if (!started)
        return;
    started = false;
    listener.close();
    const QList<TarvoClient *> leaving = clients.keys();
    for (TarvoClient *client : leaving) {
        clients.remove(client);
        delete client;
    }
    const QList<TarvoDevice *> links = devices.values();
    for (TarvoDevice *device : links)
        device->disconnect();
}

void TarvoServer::acceptClient(qintptr socketDescriptor)
{
    auto *client = new TarvoClient(this);
    if (!client->accept(socketDescriptor)) {
        delete client;
        return;
    }
    clients.insert(client, client);
    emit clientChanged(*client);
}

void TarvoServer::updateClient(TarvoClient *client, RpcConnection::ConnectionState state)
{
    if (state == RpcConnection::UnconnectedState)
        clients.remove(client);
    emit clientChanged(*client);
}

void TarvoServer::broadcast(const RpcMessage &message)
{
    // A snapshot: a client that leaves meanwhile drops out of the map, but
    // lives on until the event loop deletes it.
    const QList<TarvoClient *> receivers = clients.keys();
    for (TarvoClient *client : receivers)
        client->send(message);
}

void TarvoServer::broadcastDatagram(const RpcMessage &message)
{
    const QByteArray frame = message.toByteArray();
    if (frame.isEmpty())
        return;
    const QList<TarvoClient *> receivers = clients.keys();
    for (TarvoClient *client : receivers)
        client->sendDatagram(frame);
}

bool TarvoServer::loadPhoneBook(const QString &fileName)
{
    phoneBook.fileName = fileName;
    return phoneBook.read();
}

bool TarvoServer::importPhoneBook(const PhoneBook &source)
{
    phoneBook = source; // the contacts only; the file name stays
    return phoneBook.write();
}

bool TarvoServer::exportPhoneBook(const QString &fileName)
{
    PhoneBook copy(phoneBook);
    copy.fileName = fileName;
    return copy.write();
}

bool TarvoServer::loadCallHistory(const QString &fileName, int capacity)
{
    callHistory.fileName = fileName;
    callHistory.setMaxEntries(capacity);
    return callHistory.read();
}

RpcAsyncCall TarvoServer::errorReply(const CommandMessage &request, std::string_view cause)
{
    CommandMessage reply = request;
    // The operator's client reads only "return" and "cause"; a restart
    // password sent back would only cross the network once more.
    reply.removeField(KeyPassword);
    reply.setField(KeyCause, cause, CommandMessage::InsertField);
    reply.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
    return RpcAsyncCall::createCompleted(reply);
}

RpcAsyncCall TarvoServer::handleRequest(TarvoClient *client, const RpcMessage &request)
{
    const std::string_view target = request.body.value(KeyTarget);
    if (target == TargetGeneral)
        return handleGeneralRequest(client, request);
    if (target == TargetDirectory)
        return handleDirectoryRequest(client, request);
    if (target == TargetHistory)
        return handleHistoryRequest(client, request);
    if (target.size() > TargetDevicePrefix.size()
        && target.substr(0, TargetDevicePrefix.size()) == TargetDevicePrefix)
        return handleDeviceRequest(request);
    return errorReply(request.body, Cause113UnknownDestination);
}

RpcAsyncCall TarvoServer::handleGeneralRequest(TarvoClient *client, const RpcMessage &request)
{
    const CommandMessage &body = request.body;
    if (body.kind != CommandMessage::ParamKind)
        return errorReply(body, Cause109NotSupported);

    CommandMessage reply(CommandMessage::ParamKind);
    switch (body.operation()) {
    case CommandMessage::GetOperation:
        for (const std::string &item : body.getItems) {
            if (item == KeyTarget)
                continue;
            if (item == KeyHeartbeat)
                reply.setField(KeyHeartbeat, ValueAlive, CommandMessage::InsertField);
            else
                reply.setField(item, Cause102UnknownParameter, CommandMessage::InsertField);
        }
        break;
    case CommandMessage::SetOperation:
        for (const auto &[key, value] : body.fields) {
            if (key == KeyTarget)
                continue;
            if (key == KeyDatagramPort) {
                const int port = stringToInt(value);
                if (client)
                    client->datagramPort = quint16(port < 0 ? 0 : port);
            } else {
                reply.setField(key, Cause102UnknownParameter, CommandMessage::InsertField);
            }
        }
        break;
    default:
        for (const std::string &item : body.listItems) {
            if (item == KeyDevice) {
                std::string records;
                for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
                    if (!records.empty())
                        records += recordSeparator;
                    records += TargetDevicePrefix;
                    records += std::to_string(it.key());
                    records += fieldSeparator;
                    records += latin1(it.value()->modelText);
                    records += fieldSeparator;
                    records += latin1(it.value()->versionText);
                    records += fieldSeparator;
                    records += latin1(it.value()->address);
                }
                reply.setField(item, records, CommandMessage::InsertField);
            } else if (item == KeyCodingPresets) {
                std::string records;
                for (auto it = codingPresets.cbegin(); it != codingPresets.cend(); ++it) {
                    if (!records.empty())
                        records += recordSeparator;
                    records += latin1(it.key());
                    records += fieldSeparator;
                    records += latin1(it.value().toText());
                }
                reply.setField(item, records, CommandMessage::InsertField);
            } else {
                reply.setField(item, Cause102UnknownParameter, CommandMessage::InsertField);
            }
        }
        reply.setField(KeyReturnFmt, ReturnExt);
        break;
    }
    // An item named "return" must not stand in for the outcome.
    reply.setField(KeyReturn, ReturnOk);
    return RpcAsyncCall::createCompleted(reply);
}

RpcAsyncCall TarvoServer::handleDirectoryRequest(TarvoClient *client, const RpcMessage &request)
{
    switch (request.body.kind) {
    case CommandMessage::ParamKind:
        return phoneBook.handleParamRequest(client ? &client->connection : nullptr, request);
    case CommandMessage::DoKind:
        return phoneBook.handleDoRequest(request);
    default:
        return errorReply(request.body, Cause109NotSupported);
    }
}

RpcAsyncCall TarvoServer::handleHistoryRequest(TarvoClient *client, const RpcMessage &request)
{
    switch (request.body.kind) {
    case CommandMessage::ParamKind:
        return callHistory.handleParamRequest(client ? &client->connection : nullptr, request);
    case CommandMessage::DoKind:
        return callHistory.handleDoRequest(request);
    default:
        return errorReply(request.body, Cause109NotSupported);
    }
}

RpcAsyncCall TarvoServer::handleDeviceRequest(const RpcMessage &request)
{
    const std::string_view target = request.body.value(KeyTarget);
    TarvoDevice *device = nullptr;
    // Looked up unsigned, so "device.-1" names no device.
    if (target.size() > TargetDevicePrefix.size())
        device = devices.value(quint32(stringToInt(target.substr(TargetDevicePrefix.size()))));
    if (!device)
        return errorReply(request.body, Cause113UnknownDestination);
    switch (request.body.kind) {
    case CommandMessage::ParamKind:
        return device->handleParamRequest(request);
    case CommandMessage::DoKind:
        return device->handleDoRequest(request);
    default:
        return errorReply(request.body, Cause109NotSupported);
    }
}
