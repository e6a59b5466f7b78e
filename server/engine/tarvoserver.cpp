#include "tarvoserver.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "log.h"
#include "rpcmessage.h"
#include "rpcopenfilelimit.h"
#include "serveroptions.h"
#include "storefile.h"
#include "storerequest.h"
#include "storewriter.h"
#include "tarvoalgorithm.h"
#include "textfieldsdocument.h"
#include "callhistoryentry.h"
#include "phonebookcallinfo.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvodevice.h"
#include "wiretext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTimer>
#include <QXmlStreamReader>

using namespace CommandKeywords;

namespace {

// A decimal integer attribute; false when absent or not a number.
bool decimalAttribute(const QXmlStreamAttributes &attributes, QLatin1String name, int &value)
{
    bool ok = false;
    const int number = attributes.value(name).toInt(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

void readLogLimits(const QXmlStreamAttributes &attributes, ServerOptions &options)
{
    decimalAttribute(attributes, QLatin1String("logMaxSize"), options.logMaxSize);
    decimalAttribute(attributes, QLatin1String("logMaxFiles"), options.logMaxFiles);
}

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
    textFieldsRetry.setSingleShot(true);
    textFieldsRetry.setInterval(StoreWriter::retryMs);
    QObject::connect(&textFieldsRetry, &QTimer::timeout, this, &TarvoServer::writeDueTextFields);
}

TarvoServer::~TarvoServer()
{
    stop();
    // A last try for text fields a full disk kept from their file.
    if (textFieldsRetry.isActive()) {
        textFieldsRetry.stop();
        writeTextFields(textFieldsFileName());
    }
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
    listen();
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

bool TarvoServer::listen()
{
    // Every address, IPv4 and IPv6 alike (an IPv4 operator is still named in
    // IPv4 form); IPv4 alone where the system has no IPv6.
    QHostAddress address;
    const bool chosen = !listeningAddress.isEmpty();
    bool listening = false;
    if (!chosen) {
        listening = listener.open(QHostAddress::Any, listeningPort);
        if (!listening && listener.serverError() != QAbstractSocket::AddressInUseError)
            listening = listener.open(QHostAddress::AnyIPv4, listeningPort);
    } else if (OperatorAllowList::numericAddress(listeningAddress, &address)) {
        listening = listener.open(address, listeningPort);
    }
    if (listening)
        return true;
    if (chosen && (address.isNull()
                   || listener.serverError() == QAbstractSocket::SocketAddressNotAvailableError)) {
        // A configuration error, not a passing one: said once, plainly.
        Log::error(QStringLiteral("Server::start(port=%1) listeningAddress \"%2\" is not a "
                                  "numeric address of this machine; not listening for operators")
                       .arg(listeningPort)
                       .arg(listeningAddress));
    } else {
        Log::error(QStringLiteral("Server::start(port=%1) failed to listen: %2")
                       .arg(listeningPort)
                       .arg(listener.errorString()));
    }
    return false;
}

void TarvoServer::stop()
{
    if (!started)
        return;
    started = false;
    listener.shut();
    const QList<TarvoClient *> leaving = clients.keys();
    for (TarvoClient *client : leaving) {
        clients.remove(client);
        levelRelay.removeOperator(quint64(quintptr(client)));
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
    // Only to the address the operator is connected from: a datagram port
    // is all an operator can name. The relay takes the change before the
    // operator hears of it, so the very next datagram follows it.
    const auto key = quint64(quintptr(client));
    if (client->connection.state != RpcConnection::ConnectedState || client->datagramPort == 0)
        levelRelay.removeOperator(key);
    else
        levelRelay.setOperator(key, QHostAddress(client->connection.address), client->datagramPort);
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
                if (client) {
                    client->datagramPort = quint16(port < 0 ? 0 : port);
                    updateDatagramTarget(client);
                }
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
                    records += toWire(it.value()->modelText);
                    records += fieldSeparator;
                    records += toWire(it.value()->versionText);
                    records += fieldSeparator;
                    records += toWire(it.value()->address);
                }
                reply.setField(item, records, CommandMessage::InsertField);
            } else if (item == KeyCodingPresets) {
                std::string records;
                for (auto it = codingPresets.cbegin(); it != codingPresets.cend(); ++it) {
                    if (!records.empty())
                        records += recordSeparator;
                    records += toWire(it.key());
                    records += fieldSeparator;
                    records += toWire(it.value().toText());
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

int TarvoServer::readConfiguration(const QString &fileName, ServerOptions &options)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::error(QStringLiteral("Server::%1(%2) failed to open file with error %3")
                       .arg(QStringLiteral("readConfiguration"), fileName, file.errorString()));
        return 0;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings"))
        return 0;
    if (xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        Log::error(QStringLiteral("Server::%1(%2) wrong version number")
                       .arg(QStringLiteral("readConfiguration"), fileName));
        return 0;
    }
    // Each element takes effect where it stands: for single values the last
    // one wins, devices and presets accumulate. A malformed document ends
    // the reading; what was read before stays.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("server")) {
            password = attributes.value(QLatin1String("password")).toString();
            int port = 0;
            if (decimalAttribute(attributes, QLatin1String("listeningPort"), port) && port >= 1
                && port <= 65535)
                listeningPort = quint16(port);
            readLogLimits(attributes, options);
            readMemoryBudget(attributes);
            readOperatorAccess(attributes);
            xml.skipCurrentElement();
        } else if (name == QLatin1String("applicationOptions")) {
            while (xml.readNextStartElement()) {
                const QStringView option = xml.name();
                const QXmlStreamAttributes values = xml.attributes();
                if (option == QLatin1String("logger")) {
                    readLogLimits(values, options);
                } else if (option == QLatin1String("phoneBook")) {
                    options.monitorFileChanges =
                        values.value(QLatin1String("monitorFileChanges")) == QLatin1String("yes");
                } else if (option == QLatin1String("callHistory")) {
                    decimalAttribute(values, QLatin1String("maxCapacity"), options.maxCapacity);
                }
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("knownDevices")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("device"))
                    readDevice(xml);
                else
                    xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("codingPresets")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("preset"))
                    readPreset(xml);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return 0;
}

void TarvoServer::readMemoryBudget(const QXmlStreamAttributes &attributes)
{
    // In MiB; a value that is no positive number keeps the default.
    int mebibytes = 0;
    if (!attributes.hasAttribute(QLatin1String("memoryBudget")))
        return;
    if (decimalAttribute(attributes, QLatin1String("memoryBudget"), mebibytes) && mebibytes >= 1) {
        memoryBudget = qint64(mebibytes) * 1024 * 1024;
        return;
    }
    Log::error(QStringLiteral("Server::readConfiguration() memoryBudget \"%1\" is not a number of "
                              "MiB; %2 MiB kept")
                   .arg(attributes.value(QLatin1String("memoryBudget")))
                   .arg(memoryBudget / (1024 * 1024)));
}

void TarvoServer::readOperatorAccess(const QXmlStreamAttributes &attributes)
{
    // Each takes effect only where it is given: a later <server> without
    // them never widens what an earlier one narrowed.
    if (attributes.hasAttribute(QLatin1String("listeningAddress")))
        listeningAddress = attributes.value(QLatin1String("listeningAddress")).toString().trimmed();
    if (!attributes.hasAttribute(QLatin1String("allowedOperators")))
        return;
    QStringList malformed;
    listener.setAllowList(OperatorAllowList::parse(
        attributes.value(QLatin1String("allowedOperators")).toString(), &malformed));
    for (const QString &entry : std::as_const(malformed)) {
        Log::error(QStringLiteral("Server::readConfiguration() allowedOperators entry \"%1\" is "
                                  "not a numeric address or network; ignored")
                       .arg(entry));
    }
}

void TarvoServer::readDevice(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    int id = 0;
    int port = 0;
    if (!decimalAttribute(attributes, QLatin1String("id"), id) || id < 1
        || devices.contains(quint32(id))
        || !decimalAttribute(attributes, QLatin1String("port"), port) || port < 1
        || port > 65535) {
        xml.skipCurrentElement();
        return;
    }
    int datagramPort = 0;
    decimalAttribute(attributes, QLatin1String("datagramPort"), datagramPort);
    const QString addressText = attributes.value(QLatin1String("address")).toString();
    QHostAddress address;
    // Numeric addresses only: a name lookup would block the server.
    if (!address.setAddress(addressText)) {
        xml.skipCurrentElement();
        return;
    }
    const QString normalised = address.toString();
    if (normalised != addressText) {
        Log::info(QStringLiteral("Server::readConfiguration(device=%1) address %2 read as %3")
                      .arg(id)
                      .arg(addressText, normalised));
    }
    const quint16 localPort = quint16(datagramPort);
    if (localPort > 1) {
        for (const TarvoDevice *other : std::as_const(devices)) {
            if (other->datagramPort == localPort) {
                Log::warning(QStringLiteral("Server::readConfiguration(device=%1) datagram port %2 "
                                            "already used by device %3")
                                 .arg(id)
                                 .arg(localPort)
                                 .arg(other->id));
            }
        }
    }

    auto *device = new TarvoDevice(id, this);
    device->connection.setMemoryBudget(&linkMemory);
    device->setAddress(normalised);
    device->setPort(quint16(port));
    device->setDatagramPort(localPort);
    devices.insert(quint32(id), device);

    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes values = xml.attributes();
        if (xml.name() == QLatin1String("codec")) {
            int index = 0;
            const QString name = values.value(QLatin1String("name")).toString();
            if (decimalAttribute(values, QLatin1String("index"), index)
                && (index == 1 || index == 2) && !name.isEmpty())
                device->setCodecName(index, name);
        } else if (xml.name() == QLatin1String("isdnPrefixRules")) {
            device->incomingCallRule = values.value(QLatin1String("incomingCall")).toString();
            device->outgoingCallRule = values.value(QLatin1String("outgoingCall")).toString();
        }
        xml.skipCurrentElement();
    }
}

void TarvoServer::readPreset(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    xml.skipCurrentElement();
    const QString name = attributes.value(QLatin1String("name")).toString();
    const QString token = attributes.value(QLatin1String("algorithm")).toString();
    const int algorithm = TarvoAlgorithm::algorithmFromToken(token);
    if (name.isEmpty() || token.isEmpty() || algorithm == CodingAlgorithm::Invalid)
        return;
    CodingParameters coding;
    coding.algorithm = algorithm;
    coding.audioMode =
        TarvoAlgorithm::audioModeFromToken(attributes.value(QLatin1String("audioMode")).toString());
    int value = 0;
    if (decimalAttribute(attributes, QLatin1String("sampleRate"), value) && value >= 1)
        coding.sampleRate = value;
    if (decimalAttribute(attributes, QLatin1String("bitRate"), value) && value >= 1)
        coding.bitRate = value;
    if (decimalAttribute(attributes, QLatin1String("errorCorrection"), value) && value >= 0)
        coding.errorCorrection = value;
    coding.adjustBitRate();
    codingPresets.insert(name, coding);
}

int TarvoServer::readTextFields(const QString &fileName)
{
    const QMap<unsigned, TextFieldsDocument::Read> entries = TextFieldsDocument::read(fileName);
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        TarvoDevice *device = devices.value(quint32(entry.key()));
        if (!device)
            continue;
        if (entry.value().has1)
            device->textField1 = entry.value().texts.codec1;
        if (entry.value().has2)
            device->textField2 = entry.value().texts.codec2;
    }
    return 0;
}

bool TarvoServer::writeTextFields(const QString &fileName)
{
    TextFieldsDocument::DeviceTexts texts;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        texts.insert(it.key(), {it.value()->textField1, it.value()->textField2});
    // Characters that XML cannot hold are left out by the writer; the rest
    // of every text is still worth keeping.
    bool leftOut = false;
    const QByteArray document =
        TextFieldsDocument::document(texts, TextFieldsDocument::ForbiddenCharacters::LeftOut,
                                     TextFieldsDocument::FinalLineBreak::With, &leftOut);
    if (leftOut) {
        Log::info(QStringLiteral("Server::writeTextFields(%1) characters left out that XML "
                                 "cannot hold")
                      .arg(fileName));
    }

    // Replaced whole or not at all: a failed write leaves the last good file.
    QString error;
    if (!StoreFile::replace(fileName, document, &error)) {
        Log::error(QStringLiteral("Server::%1(%2) failed to write file with error %3")
                       .arg(QStringLiteral("writeTextFields"), fileName, error));
        return false;
    }
    return true;
}

void TarvoServer::textFieldChanged()
{
    // A try is waiting already: it writes this change too, and a full disk
    // is not asked again before its time.
    if (textFieldsRetry.isActive())
        return;
    writeDueTextFields();
}

void TarvoServer::writeDueTextFields()
{
    if (!writeTextFields(textFieldsFileName()))
        textFieldsRetry.start();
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
    entry.device = device.address;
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
    entry.device = device.address;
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

QString TarvoServer::textFieldsFileName() const
{
    if (!textFieldsFile.isEmpty())
        return textFieldsFile;
    return QCoreApplication::applicationDirPath() + QLatin1String("/TarvoManSvr.TextFields.xml");
}
