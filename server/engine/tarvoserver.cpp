#include "tarvoserver.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "devicerequest.h"
#include "log.h"
#include "rpcmessage.h"
#include "rpcopenfilelimit.h"
#include "serverconfigurationreader.h"
#include "storerequest.h"
#include "callhistoryentry.h"
#include "phonebookcallinfo.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvodevice.h"
#include "tarvogeneraltarget.h"

#include <QDateTime>
#include <QHostAddress>

using namespace CommandKeywords;

namespace {

// The phone book and the call history answer the same two kinds alike.
template <typename Store>
RpcAsyncCall handleStoreRequest(Store &store, TarvoClient *client, const RpcMessage &request)
{
    switch (request.body.kind) {
    case CommandMessage::ParamKind:
        return store.handleParamRequest(client ? &client->connection : nullptr, request);
    case CommandMessage::DoKind:
        return store.handleDoRequest(request);
    default:
        return TarvoServer::errorReply(request.body, Cause109NotSupported);
    }
}

#ifdef Q_OS_UNIX
// Sockets a device needs: its codec link and its audio-level socket.
constexpr quint64 socketsPerDevice = 2;
// Files the program keeps open besides the devices: operators, logs, stores.
constexpr quint64 reservedFiles = 64;
#endif

} // namespace

TarvoServer::TarvoServer(QObject *parent)
    : QObject(parent)
    , listener([this](qintptr socketDescriptor) { acceptClient(socketDescriptor); }, this)
{
    connect(&listening, &ListenerKeeper::stateChanged, this,
            &TarvoServer::operatorListeningChanged);
}

TarvoServer::~TarvoServer()
{
    stop();
    // A last try for text fields a full disk kept from their file.
    textFields.flush();
    // The devices point back at the server: they go while its members still
    // stand, not later among its Qt children.
    const QList<TarvoDevice *> links = devices.values();
    devices.clear();
    qDeleteAll(links);
    // A device left out of the map goes now too: its audio-level socket may
    // be held by the relay, a member.
    qDeleteAll(findChildren<TarvoDevice *>(Qt::FindDirectChildrenOnly));
}

void TarvoServer::start()
{
    if (started)
        return;
    started = true;
    raiseOpenFileLimit();
    linkMemory.setBudget(memoryBudget);
    listening.open(listeningAddress, listeningPort);
    if (!listener.allowedOperators().isRestricted()) {
        Log::info(QStringLiteral("Server::start() allowedOperators not set: operator links "
                                 "are accepted from every address"));
    } else if (listener.allowedOperators().text().isEmpty()) {
        Log::error(QStringLiteral("Server::start() allowedOperators names no valid address: every "
                                  "operator link is refused"));
    } else {
        Log::info(QStringLiteral("Server::start() operator links accepted only from %1")
                      .arg(listener.allowedOperators().text()));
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
    listening.close();
    const QList<TarvoClient *> leaving = clients.keys();
    for (TarvoClient *client : leaving) {
        clients.remove(client);
        datagramTargets.remove(*client);
        delete client;
    }
    const QList<TarvoDevice *> links = devices.values();
    for (TarvoDevice *device : links)
        device->disconnect();
}

void TarvoServer::acceptClient(qintptr socketDescriptor)
{
    auto *client = new TarvoClient(this);
    client->connection.setMemoryBudget(&linkMemory);
    // A request over the bound is refused whatever it holds beyond it.
    client->connection.setItemLimit(std::size_t(maxRequestItems));
    if (!client->accept(socketDescriptor)) {
        delete client;
        return;
    }
    clients.insert(client, client);
    emit clientChanged(*client);
}

void TarvoServer::updateClient(TarvoClient *client, RpcConnection::ConnectionState state)
{
    if (state == RpcConnection::UnconnectedState) {
        clients.remove(client);
        listener.descriptorFreed();
    }
    // Only an operator with a datagram port is among the targets.
    if (client->datagramPort != 0)
        updateDatagramTarget(client);
    emit clientChanged(*client);
}

void TarvoServer::broadcast(const RpcMessage &message)
{
    // A snapshot: a client that leaves meanwhile drops out of the map, but
    // lives on until the event loop deletes it.
    std::string text;
    if (!message.bodyText(text))
        return;
    const QList<TarvoClient *> receivers = clients.keys();
    for (TarvoClient *client : receivers)
        client->send(message, text);
}

void TarvoServer::broadcastDatagram(const RpcMessage &message)
{
    const QByteArray frame = message.toByteArray();
    if (frame.isEmpty())
        return;
    levelRelay.send(frame);
}

void TarvoServer::updateDatagramTarget(const TarvoClient *client)
{
    // The relay takes the change before the operator hears of it, so the
    // very next datagram follows it.
    datagramTargets.update(*client);
}

bool TarvoServer::loadPhoneBook(const QString &fileName)
{
    phoneBook.fileName = fileName;
    return phoneBook.read();
}

bool TarvoServer::importPhoneBook(const PhoneBook &source)
{
    // Taken over only once it is on disk: operators never see a book that a
    // restart would not bring back.
    const PhoneBook previous(phoneBook);
    phoneBook = source; // the contacts only; the file name stays
    if (phoneBook.write())
        return true;
    phoneBook = previous;
    return false;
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
    return RpcAsyncCall::createCompleted(StoreRequest::errorAnswer(request, cause));
}

RpcAsyncCall TarvoServer::handleRequest(TarvoClient *client, const RpcMessage &request)
{
    // An operator position asks for a handful of items at a time; tens of
    // thousands in one request would hold up every other operator and codec
    // while they are answered.
    const CommandMessage &body = request.body;
    if (body.getItems.size() + body.listItems.size() > std::size_t(maxRequestItems)) {
        CommandMessage refused(body.kind);
        refused.fields = body.fields;
        return errorReply(refused, Cause105InvalidValue);
    }
    const std::string_view target = request.body.value(KeyTarget);
    if (target == TargetGeneral)
        return handleGeneralRequest(client, request);
    if (target == TargetDirectory)
        return handleStoreRequest(phoneBook, client, request);
    if (target == TargetHistory)
        return handleStoreRequest(callHistory, client, request);
    if (DeviceRequest::isDeviceTarget(target))
        return handleDeviceRequest(request);
    return errorReply(request.body, Cause113UnknownDestination);
}

RpcAsyncCall TarvoServer::handleGeneralRequest(TarvoClient *client, const RpcMessage &request)
{
    return TarvoGeneralTarget(*this).handle(client, request);
}

RpcAsyncCall TarvoServer::handleDeviceRequest(const RpcMessage &request)
{
    TarvoDevice *device = nullptr;
    if (const std::optional<quint32> id = DeviceRequest::deviceId(request.body))
        device = devices.value(*id);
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

int TarvoServer::readConfiguration(const QString &fileName, ServerOptions &options)
{
    ServerConfigurationReader(*this, options).read(fileName);
    return 0;
}

void TarvoServer::raiseOpenFileLimit()
{
    // Every device holds a TCP and a UDP socket.
    const quint64 limit = rpcRaiseOpenFileLimit();
    const quint64 needed = quint64(devices.size()) * socketsPerDevice + reservedFiles;
    if (limit != 0 && limit < needed) {
        Log::error(QStringLiteral("Server::start() open file limit %1 too low for %2 devices")
                       .arg(limit)
                       .arg(devices.size()));
    }
}

void TarvoServer::addCallHistoryEntry(const TarvoDevice &device,
                                      const TarvoAudioConnection &connection)
{
    if (!connection.isLive() || connection.txCoding.algorithm == CodingAlgorithm::Invalid)
        return;
    CallHistoryEntry entry(connection);
    entry.device = device.address();
    callHistory.add(entry);
    callHistory.writeLater();
}

void TarvoServer::recordDialledCall(const TarvoDevice &device, int line, const QString &network,
                                    const QString &numbers, const CodingParameters &txCoding,
                                    const QString &cause)
{
    if (network.isEmpty() || txCoding.algorithm == CodingAlgorithm::Invalid)
        return;
    CallHistoryEntry entry;
    entry.timestamp = QDateTime::currentDateTimeUtc();
    entry.duration = 0;
    entry.direction = CallDirection::Outgoing;
    entry.type = line;
    entry.device = device.address();
    entry.network = network;
    entry.setNumbers(numbers.split(QLatin1Char(',')));
    entry.txCodec = txCoding;
    entry.cause = cause;
    PhoneBookCallInfo query(PhoneBookCallInfo::numberTypeForNetwork(network, txCoding));
    const QString first = entry.numbers.isEmpty() ? QString() : entry.numbers.first();
    if (phoneBook.findCaller(first, query))
        entry.name = query.name.simplified();
    callHistory.add(entry);
    callHistory.writeLater();
}

int TarvoServer::readTextFields(const QString &fileName)
{
    textFields.read(fileName);
    return 0;
}

bool TarvoServer::writeTextFields(const QString &fileName)
{
    return textFields.write(fileName);
}

void TarvoServer::textFieldChanged()
{
    textFields.changed();
}

QString TarvoServer::textFieldsFileName() const
{
    return textFields.fileName();
}
