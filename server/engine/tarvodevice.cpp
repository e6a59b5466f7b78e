#include "tarvodevice.h"

#include "codingpreset.h"
#include "commandkeywords.h"
#include "log.h"
#include "networkid.h"
#include "rpcdelegatecall.h"
#include "rpclogtext.h"
#include "tarvoaudioconnection.h"
#include "tarvobaseconnection.h"
#include "tarvoclientevents.h"
#include "tarvodataconnection.h"
#include "tarvodummycommand.h"
#include "tarvogetaction.h"
#include "tarvohangupcallaction.h"
#include "tarvolistaction.h"
#include "tarvolistcodingpresets.h"
#include "tarvorebootdeviceaction.h"
#include "tarvosetaction.h"
#include "tarvosetupcallaction.h"
#include "tarvoserver.h"
#include "tarvosimplecommand.h"
#include "wiretext.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <limits>

using namespace CommandKeywords;

namespace {

// A refusal answered at once takes the same road as every other reply of
// the device: a completed call of its own.
RpcAsyncCall settle(const RpcMessage &request, const RpcAsyncCall &call)
{
    if (call.errorCode() != RpcConnection::NoError)
        return TarvoServer::errorReply(request.body, call.errorString());
    if (call.isCompleted())
        return RpcAsyncCall::createCompleted(RpcMessage::fromAsyncCall(call).body);
    return call;
}

// "codec.1" or "codec.2"; only the number after the first six characters counts.
bool namesCodec(const CommandMessage &request)
{
    const std::string *codec = request.field(KeyCodec);
    if (!codec)
        return true;
    if (codec->size() <= 6)
        return false;
    const int index = stringToInt(std::string_view(*codec).substr(6));
    return index == 1 || index == 2;
}

// Takes as long for a wrong first byte as for a wrong last one, so that
// answer times tell nothing of the password.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    const qsizetype length = qMax(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        difference |= x ^ y;
    }
    return difference == 0;
}

// The reply a finished own command brought: OK only for a response whose
// "return" says so.
bool isOk(const RpcMessage &reply)
{
    return reply.type == RpcMessage::ResponseMessage && reply.body.value(KeyReturn) == ReturnOk;
}

// A command queued without an error so far; one queued behind others
// cannot have failed yet.
bool isQueued(const RpcAsyncCall &call)
{
    return call.errorCode() == 0;
}

// The networks on which the codec can run two codecs at once.
bool allowsDoubleCodec(const QString &network)
{
    switch (networkTypeFromText(network)) {
    case NetworkType::Ethernet:
    case NetworkType::Isdn:
    case NetworkType::Mobile:
    case NetworkType::Wifi:
        return true;
    default:
        return false;
    }
}

struct ModelRow
{
    const char *device;
    const char *modelText;
    bool optionsAsked;
};

// The codec's "device" text, in table order; the index is the model.
constexpr ModelRow models[] = {
    {"kelvo+", "kelvo+", false},
    {"kelvo+s", "kelvo+s", true},
    {"tarvo5", "tarvo5", false},
    {"tarvo5s", "tarvo5s", true},
    {"tarvo5ip", "tarvo5ip", false},
    {"tarvo5ips", "tarvo5ips", true},
    {"dransel", "dransel", false},
    {"dranselrack", "dranselrack", false},
    {"dranselip", "dransel4g", true},
    {"dranseliprack", "dransel4grack", true},
    {"dranselus", "dranselus", true},
    {"dranselusrack", "dranselusrack", true},
    {"dranseleth", "dranselip", true},
    {"pimvard", "pimvard", true},
    {"brellix", "holvane", true},
    {"vundalcntrl", "vundalcntrl", true},
    {"vundalcodec", "vundalcodec", true},
    {"dransel5g", "dransel5g", true},
    {"dransel5grack", "dransel5grack", true},
    {"tarvo6", "tarvo6", true},
    {"kelvoflex", "kelvoflex", true},
};

// Codecs built before this date cannot list their options.
const QDate firstDateWithOptions(2016, 12, 21);

// From firmware component 2.0.10 on (parts read in hexadecimal) the codec
// has a second SIP account.
constexpr quint32 lastEimWithoutSip2 = 0x200000F;

// The period of the codec's audio-level datagrams, in milliseconds.
constexpr std::string_view audioLevelPeriod = "150";

} // namespace


TarvoDevice::TarvoDevice(int id, TarvoServer *owner)
    : QObject(owner)
    , TarvoAbstractDevice(id)
    , server(owner)
    , timer(this)
    , connection(this)
{
    TarvoDevice::reset();
    QObject::connect(&timer, &QTimer::timeout, this, qOverload<>(&TarvoDevice::timerEvent));
    connection.deferSignals = true;
    QObject::connect(&connection, &RpcConnection::stateChanged, this,
                     &TarvoDevice::connectionChanged, Qt::DirectConnection);
    QObject::connect(&connection, &RpcConnection::errorOccurred, this,
                     &TarvoDevice::connectionError, Qt::DirectConnection);
    QObject::connect(&connection, &RpcConnection::messageCompleted, this,
                     &TarvoDevice::messageCompleted, Qt::DirectConnection);
    QObject::connect(&connection, &RpcConnection::messageReceived, this,
                     &TarvoDevice::messageReceived, Qt::DirectConnection);
}

TarvoDevice::~TarvoDevice()
{
    disconnect();
}

int TarvoDevice::timerInterval()
{
    // Ten seconds: twice the default call time-out, in the links' ticks, so
    // that tests which shorten the ticks shorten the device timer with them.
    return 2 * rpcDefaultTimeout * RpcConnection::tickInterval();
}

QString TarvoDevice::logPrefix() const
{
    return QStringLiteral("Device(%1:%2)::").arg(address).arg(port);
}

void TarvoDevice::connect()
{
    if (connection.isActive())
        return;
    if (!udpSocket && datagramPort > 1) {
        udpSocket = new QUdpSocket(this);
        // IPv4 only: a dual-stack socket would report senders as "::ffff:a.b.c.d".
        if (!udpSocket->bind(QHostAddress::AnyIPv4, datagramPort)) {
            Log::info(logPrefix()
                      + QStringLiteral("connect(datagramPort=%1) failed to bind: %2")
                            .arg(datagramPort)
                            .arg(udpSocket->errorString()));
        }
        QObject::connect(udpSocket, &QUdpSocket::readyRead, this,
                         &TarvoDevice::readPendingDatagrams);
    }
    connection.connect(address, port);
}

void TarvoDevice::disconnect()
{
    if (!connection.isActive())
        return;
    if (udpSocket) {
        QObject::disconnect(udpSocket, nullptr, nullptr, nullptr);
        // Closed now, so that the port is free for the next connect(); the
        // object goes later, as it may be on the stack of its own signal.
        udpSocket->close();
        udpSocket->deleteLater();
        udpSocket = nullptr;
    }
    abortPendingCommands(RpcConnection::CanceledError);
    connection.disconnect();
}

void TarvoDevice::setAddress(const QString &newAddress)
{
    if (!connection.isActive())
        address = newAddress;
}

void TarvoDevice::setPort(quint16 newPort)
{
    if (!connection.isActive())
        port = newPort;
}

void TarvoDevice::setDatagramPort(quint16 newPort)
{
    datagramPort = newPort;
}

void TarvoDevice::setCodecName(int index, const QString &name)
{
    if (index == 1)
        codec1.name = name;
    else if (index == 2)
        codec2.name = name;
}

const QMap<QString, CodingParameters> &TarvoDevice::codingPresets() const
{
    static const QMap<QString, CodingParameters> none;
    return server ? server->codingPresets : none;
}

QString TarvoDevice::applyIncomingCallRule(const QString &number) const
{
    const QString &rule = incomingCallRule;
    if (rule.isEmpty() || rule.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return number;
    if (rule.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return number.size() < 10 ? number.rightJustified(10, QLatin1Char('0')) : number;
    bool ok = false;
    const qint64 value = rule.toLongLong(&ok);
    if (!ok || value >= 0)
        return number;
    const qint64 count = -value;
    return count >= number.size() ? QString() : number.mid(qsizetype(count));
}

QString TarvoDevice::applyOutgoingCallRule(const QString &number) const
{
    const QString &rule = outgoingCallRule;
    if (rule.isEmpty() || rule.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return number;
    return rule + number;
}

void TarvoDevice::connectionChanged(RpcConnection::ConnectionState state)
{
    Log::info(logPrefix() + QStringLiteral("connectionChanged(state=%1)").arg(int(state)));
    if (server)
        emit server->deviceChanged(*this);
    if (state == RpcConnection::ConnectedState) {
        linked = true;
        if (deviceState == NotConnected)
            initialize();
    } else if (state == RpcConnection::UnconnectedState) {
        setDeviceState(NotConnected);
        // A refused attempt leaves nothing to forget: the model was reset
        // when the last link ended.
        if (linked)
            reset();
        linked = false;
        abortPendingCommands(RpcConnection::CanceledError);
    }
}

void TarvoDevice::connectionError(RpcConnection::ConnectionError error)
{
    Log::info(logPrefix() + QStringLiteral("connectionError(error=%1)").arg(int(error)));
    // A stream out of step cannot be trusted again: start a fresh link.
    if (error == RpcConnection::FrameError && connection.isActive()) {
        disconnect();
        connect();
    }
}

void TarvoDevice::messageCompleted(const RpcMessage &message)
{
    if (message.type == RpcMessage::ResponseMessage) {
        Log::info(logPrefix()
                  + QStringLiteral("messageCompleted(message=%1)").arg(rpcLogText(message.body)));
        return;
    }
    Log::info(logPrefix()
              + QStringLiteral("messageCompleted(error=%1)").arg(message.errorCode));
    // A codec that stops answering is dropped and linked again at once.
    if (message.type == RpcMessage::ErrorMessage
        && message.errorCode == RpcConnection::TimeoutError) {
        disconnect();
        connect();
    }
}

void TarvoDevice::messageReceived(const RpcMessage &message)
{
    Log::info(logPrefix()
              + QStringLiteral("messageReceived(message=%1)").arg(rpcLogText(message.body)));
    if (message.type == RpcMessage::SignalMessage) {
        if (message.body.kind == CommandMessage::InfoKind)
            handleInfoSignal(message.body);
        else if (message.body.kind == CommandMessage::EventKind)
            handleEventSignal(message.body);
        return;
    }
    // The codec is not expected to make requests of the server.
    connection.send(RpcMessage::createError(message, RpcConnection::UnexpectedMessageError));
}

// Codec signals. They answer nothing and log nothing: the link has logged
// the message, and whatever does not fit is ignored.

void TarvoDevice::handleInfoSignal(const CommandMessage &message)
{
    if (!server)
        return;
    const std::string_view infoType = message.value(KeyInfoType);
    if (infoType == EventNetworkInfo)
        handleNetworkInfo(message);
    else if (infoType == EventSipRegistration)
        setSipRegistration(1, message.value(KeySipState) == ValueRegistered,
                           fromWire(message.value(KeySipStateCause)));
    else if (infoType == EventSipRegistration2)
        setSipRegistration(2, message.value(KeySipState2) == ValueRegistered,
                           fromWire(message.value(KeySipStateCause2)));
}

void TarvoDevice::handleNetworkInfo(const CommandMessage &message)
{
    // A codec that is not initialised keeps its state: a registration report
    // must not turn a failed identification into a ready device, which would
    // then be polled instead of identified again.
    if (deviceState < Ready)
        return;
    if (networkTypeFromText(defaultNetwork) != NetworkType::Mobile)
        return;
    const std::string_view source = message.value(KeyInfoSource);
    if (!source.empty() && fromWire(source) != defaultNetwork)
        return;
    const std::string_view registration = message.value(KeyRegistrationState);
    int status = NotReady;
    if (!registration.empty()) {
        status = registrationStatus(std::string(registration));
        const std::string_view operatorName = message.value(KeyOperatorLong);
        if (status == Ready && !operatorName.empty())
            status = registrationStatus(std::string(operatorName));
    }
    setDeviceState(status);
}

int TarvoDevice::registrationStatus(const std::string &causeText)
{
    const int cause = causeCode(causeText);
    switch (cause) {
    case 10:
        return SimMissing;
    case 11:
    case 124:
        return SimLocked;
    case 122:
        return PinRequired;
    case 123:
        return NotRegistered;
    case 200: // not a cause text at all, or the unknown error
        return Ready;
    default:
        return NotReady;
    }
}

void TarvoDevice::handleEventSignal(const CommandMessage &message)
{
    if (!server || message.value(KeyEventType).empty())
        return;
    handleCodecEvent(message);
}

void TarvoDevice::handleCodecEvent(const CommandMessage &message)
{
    const std::string_view type = message.value(KeyEventType);
    if (type == EventDefaultNetwork || type == EventSecondaryNetwork) {
        const std::string_view network = message.value(KeyNetwork);
        if (network.empty())
            return;
        if (type == EventSecondaryNetwork) {
            setSecondaryNetwork(fromWire(network));
            broadcastEvent(TarvoClientEvents::buildSecondaryNetworkEvent(*this, message));
            return;
        }
        if (deviceState == IdentificationFailed) {
            initialize();
            return;
        }
        setDefaultNetwork(fromWire(network));
        // Sent also when unchanged: the codec's report is news to operators.
        broadcastEvent(TarvoClientEvents::buildDefaultNetworkEvent(*this, message));
        return;
    }
    if (type == EventDefaultCodec || type == EventCodecChange) {
        const std::string_view mode = message.value(KeyCodecMode);
        const bool ip = message.value(KeyType) == ValueIp;
        const std::string_view dstream = message.value(KeyDstreamMode);
        if (mode != ValueCmodeNormal && mode != ValueCmodeDouble)
            return;
        if (type == EventCodecChange) {
            // Only the dual-stream mode follows a change of the codec.
            if (!ip)
                return;
            if (mode == ValueCmodeDouble)
                setDstreamMode(0);
            else if (dstream == ValueDisabled)
                setDstreamMode(0);
            else if (dstream == ValueEnabled)
                setDstreamMode(1);
            return;
        }
        if (deviceState == IdentificationFailed) {
            initialize();
            return;
        }
        if (mode == ValueCmodeNormal) {
            if (ip && dstream == ValueDisabled)
                setDstreamMode(0);
            else if (ip && dstream == ValueEnabled)
                setDstreamMode(1);
            setCodecMode(CodecMode::Single);
            const std::string_view coding = message.value(KeyCodec);
            if (coding.empty())
                return;
            codec1.coding = CodingParameters::fromText(fromWire(coding));
        } else {
            setDstreamMode(0);
            setCodecMode(CodecMode::Double);
            const std::string_view coding1 = message.value(KeyDcodec1);
            const std::string_view coding2 = message.value(KeyDcodec2);
            if (coding1.empty() || coding2.empty())
                return;
            codec1.coding = CodingParameters::fromText(fromWire(coding1));
            codec2.coding = CodingParameters::fromText(fromWire(coding2));
        }
        broadcastEvent(TarvoClientEvents::buildDefaultCodecEvent(*this, message));
        return;
    }
    if (type == EventCallAutoRedial || type == EventCallProceeding || type == EventCallActive
        || type == EventDspStatus) {
        handleAudioCallEvent(message, message.value(KeyCommDirection) == ValueIncoming);
        return;
    }
    if (type == EventCallReceived || type == EventCallRing) {
        handleAudioCallEvent(message, true);
        return;
    }
    if (type == EventDataConnected) {
        handleDataConnectedEvent(message);
        return;
    }
    if (type == EventAudioLevels) {
        server->broadcastDatagram(TarvoClientEvents::buildAudioLevelsEvent(*this, message));
        return;
    }
    if (type == EventRebooting) {
        setDeviceState(NotReady);
        return;
    }
    const std::string_view id = message.value(KeyId);
    if (id.empty())
        return;
    if (TarvoBaseConnection *known = findConnection(stringToInt(id)))
        applyConnectionEvent(known, message);
}

void TarvoDevice::handleAudioCallEvent(const CommandMessage &message, bool incoming)
{
    const std::string_view link = message.value(KeyCommLink);
    if (link != ValueAudio && link != ValueAudio2)
        return;
    // Without an id the event names no call; read as 0 it would leave a
    // connection that no later event could reach.
    const std::string_view idText = message.value(KeyId);
    if (idText.empty())
        return;
    const int id = stringToInt(idText);
    TarvoBaseConnection *connection = findConnection(id);
    if (!connection) {
        auto *call = new TarvoAudioConnection(link == ValueAudio2 ? 1 : 0);
        // A call already running when the server linked keeps its true start.
        call->startCall(incoming ? CallDirection::Incoming : CallDirection::Outgoing, id,
                        fromWire(message.value(KeyNetwork)),
                        stringToInt(message.value(KeyCommDuration)));
        if (!addConnection(call)) {
            delete call;
            return;
        }
        connection = call;
    }
    applyConnectionEvent(connection, message);
}

void TarvoDevice::handleDataConnectedEvent(const CommandMessage &message)
{
    const std::string_view idText = message.value(KeyId);
    if (idText.empty())
        return;
    const int id = stringToInt(idText);
    TarvoBaseConnection *connection = findConnection(id);
    if (!connection) {
        auto *data = new TarvoDataConnection;
        data->setup(id, fromWire(message.value(KeyNetwork)), CommStatus::Connected);
        if (!addConnection(data)) {
            delete data;
            return;
        }
        connection = data;
    }
    applyConnectionEvent(connection, message);
}

void TarvoDevice::applyConnectionEvent(TarvoBaseConnection *connection,
                                       const CommandMessage &message)
{
    if (connection->id == -1 || connection->network.isEmpty())
        return;
    if (!connection->update(message, true))
        return;
    broadcastEvent(commStatusEvent(*connection));
    if (connection->commStatus != CommStatus::Disconnected)
        return;
    // The history takes the call before the connection goes.
    if (connection->commLink != CommLink::Data)
        server->addCallHistoryEntry(*this, *static_cast<TarvoAudioConnection *>(connection));
    removeConnection(connection->id);
}

void TarvoDevice::recordDialledCall(int line, const QString &network, const QString &numbers,
                                    const CodingParameters &txCoding, const QString &cause)
{
    if (server)
        server->recordDialledCall(*this, line, network, numbers, txCoding, cause);
}

void TarvoDevice::readPendingDatagrams()
{
    // Only the configured codec may feed the operators' meters: one spoofed
    // datagram would otherwise fan out to every operator.
    const QHostAddress codecAddress(address);
    while (udpSocket && udpSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udpSocket->receiveDatagram();
        if (!server || datagram.data().isEmpty())
            continue;
        if (!datagram.senderAddress().isEqual(codecAddress,
                                              QHostAddress::ConvertV4MappedToIPv4))
            continue;
        const RpcMessage message = RpcMessage::fromByteArray(datagram.data());
        if (message.type != RpcMessage::SignalMessage
            || message.body.kind != CommandMessage::EventKind
            || message.body.value(KeyEventType) != EventAudioLevels)
            continue;
        server->broadcastDatagram(TarvoClientEvents::buildAudioLevelsEvent(*this, message.body));
    }
}

void TarvoDevice::setTextField(int codecIndex, const QString &newText)
{
    QString &stored = codecIndex == 2 ? textField2 : textField1;
    if (stored == newText)
        return;
    stored = newText;
    if (!server)
        return;
    broadcastEvent(TarvoClientEvents::buildTextFieldEvent(*this, codecIndex));
    server->writeTextFields(server->textFieldsFileName());
}

void TarvoDevice::timerEvent()
{
    if (connection.state != RpcConnection::ConnectedState)
        return;
    if (deviceState >= Ready)
        pollNetworks();
    else if (deviceState == IdentificationFailed)
        initialize();
}

void TarvoDevice::initialize()
{
    reset();
    setDeviceState(Identifying);
    if (!sendGetDevice())
        setDeviceState(IdentificationFailed);
}

bool TarvoDevice::pollNetworks()
{
    return isQueued(sendCommand("PARAM;target:network;LIST:default_network;", PollNetworksCode));
}

void TarvoDevice::enqueue(RpcDelegateCall *command)
{
    if (!command)
        return;
    Log::debug(logPrefix() + QStringLiteral("enqueue(message id=%1)").arg(command->id()));
    command->setParent(this);
    commands.append(command);
    if (commands.size() == 1)
        startCommand(command);
}

void TarvoDevice::startCommand(RpcDelegateCall *command)
{
    Log::debug(logPrefix() + QStringLiteral("execute(message id=%1)").arg(command->id()));
    QObject::connect(command, &RpcDelegateCall::finished, this, &TarvoDevice::commandCompleted,
                     Qt::DirectConnection);
    command->start(&connection);
}

void TarvoDevice::commandCompleted(RpcDelegateCall *command)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*command);
    if (reply.type == RpcMessage::ResponseMessage) {
        Log::info(logPrefix()
                  + QStringLiteral("commandCompleted(message=%1)").arg(rpcLogText(reply.body)));
    } else {
        Log::info(logPrefix()
                  + QStringLiteral("commandCompleted(error=%1)").arg(reply.errorCode));
    }
    // Only the head runs; anything else finishing here was never started
    // by the queue and is simply let go.
    const bool isHead = !commands.isEmpty() && commands.first() == command;
    // Own commands only: an operator's request may carry any id, -97 included.
    if (ownCommands.remove(command)) {
        if (const ReplyHandler handler = replyHandler(command->id()))
            (this->*handler)(command, reply);
    }
    QObject::disconnect(command, nullptr, this, nullptr);
    command->deleteLater();
    // A handler queued its successor behind this command: that is started now.
    commands.removeOne(command);
    // A closing link is about to drop: the commands behind wait for that
    // and are cancelled with the rest, rather than failing one by one as
    // not connected.
    if (isHead && !commands.isEmpty() && connection.state != RpcConnection::ClosingState)
        startCommand(commands.first());
}

void TarvoDevice::abortPendingCommands(int errorCode)
{
    Log::debug(logPrefix() + QStringLiteral("abortPendingCommands()"));
    while (!commands.isEmpty()) {
        RpcDelegateCall *command = commands.takeFirst();
        ownCommands.remove(command);
        QObject::disconnect(command, nullptr, nullptr, nullptr);
        command->cancel(errorCode);
        // Later, not now: the command may be on the stack, finishing the
        // very exchange whose failure led here.
        command->deleteLater();
    }
}

RpcAsyncCall TarvoDevice::sendCommand(std::string_view codecText, int requestCode)
{
    CommandMessage request;
    if (request.parse(codecText) != 0)
        return RpcAsyncCall::createFailed(RpcConnection::SerializationError);
    return queueOwnRequest(request, requestCode);
}

RpcAsyncCall TarvoDevice::queueOwnRequest(const CommandMessage &request, int requestCode)
{
    auto *command = new TarvoSimpleCommand(requestCode, this);
    command->request = request;
    command->timeoutSeconds = rpcDefaultTimeout;
    // The handle is taken first: a command that finishes inside enqueue()
    // has already been handed over for deletion when it returns.
    const RpcAsyncCall call = *command;
    queueOwn(command);
    return call;
}

void TarvoDevice::queueOwn(RpcDelegateCall *command)
{
    if (command->id() < -1)
        ownCommands.insert(command);
    enqueue(command);
}

TarvoDevice::ReplyHandler TarvoDevice::replyHandler(int requestCode)
{
    switch (requestCode) {
    case GetDeviceCode:
        return &TarvoDevice::handleGetDeviceReply;
    case ListDeviceOptsCode:
        return &TarvoDevice::handleListDeviceOptsReply;
    case ListDefaultNetworkCode:
        return &TarvoDevice::handleListDefaultNetworkReply;
    case GetDefaultNetworkCode:
        return &TarvoDevice::handleGetDefaultNetworkReply;
    case GetCodecModeCode:
        return &TarvoDevice::handleGetCodecModeReply;
    case GetCodecCode:
        return &TarvoDevice::handleGetCodecReply;
    case GetDoubleCodecCode:
        return &TarvoDevice::handleGetDoubleCodecReply;
    case GetSipStateCode:
        return &TarvoDevice::handleGetSipStateReply;
    case GetSipState2Code:
        return &TarvoDevice::handleGetSipState2Reply;
    case InitializationEndCode:
        return &TarvoDevice::initializeCompleted;
    case DoSubscribeCode:
        return &TarvoDevice::handleDoSubscribeReply;
    case PollNetworksCode:
        return &TarvoDevice::handlePollNetworksReply;
    case ListCodingPresetsCode:
        return &TarvoDevice::handleListCodingPresetsReply;
    case DoRequestCommEventsCode:
        return &TarvoDevice::handleDoRequestCommEventsReply;
    case GetMobileIdCode:
        return &TarvoDevice::handleGetMobileIdReply;
    default:
        return nullptr;
    }
}

// Identification chain: each step's handler queues the next while its own
// command is still at the head of the queue.

bool TarvoDevice::sendGetDevice()
{
    return isQueued(
        sendCommand("PARAM;target:general;GET:device;GET:version;GET:builddate;", GetDeviceCode));
}

bool TarvoDevice::sendListDeviceOpts()
{
    return isQueued(sendCommand("PARAM;target:general;LIST:device_opts;", ListDeviceOptsCode));
}

bool TarvoDevice::sendListDefaultNetwork()
{
    return isQueued(
        sendCommand("PARAM;target:network;LIST:default_network;", ListDefaultNetworkCode));
}

bool TarvoDevice::sendGetDefaultNetwork()
{
    std::string codecText = "PARAM;target:network;GET:default_network;";
    if (deviceOptions & IpDstreamMulti)
        codecText += "GET:secondary_network;";
    return isQueued(sendCommand(codecText, GetDefaultNetworkCode));
}

bool TarvoDevice::sendGetCodecMode()
{
    std::string codecText = "PARAM;target:audio;GET:codec_mode;";
    if (deviceOptions & IpDstream)
        codecText += "GET:dstream_mode;";
    return isQueued(sendCommand(codecText, GetCodecModeCode));
}

bool TarvoDevice::sendGetCodec()
{
    return isQueued(
        sendCommand("PARAM;target:audio;GET:codec;GET:codec_tx;GET:codec_rx;", GetCodecCode));
}

bool TarvoDevice::sendGetDoubleCodec()
{
    return isQueued(sendCommand("PARAM;target:audio;GET:dcodec_1;GET:dcodec_2;GET:dcodec_tx_1;"
                                "GET:dcodec_rx_1;GET:dcodec_tx_2;GET:dcodec_rx_2;",
                                GetDoubleCodecCode));
}

bool TarvoDevice::sendGetSipState()
{
    return isQueued(
        sendCommand("PARAM;target:network;GET:sip_state;GET:eim_version;", GetSipStateCode));
}

bool TarvoDevice::sendGetSipState2()
{
    return isQueued(
        sendCommand("PARAM;target:network;network:aoip;GET:sip_state2;GET:sip_state_cause2;",
                    GetSipState2Code));
}

bool TarvoDevice::sendDoSubscribe(const QString &infoType)
{
    CommandMessage request(CommandMessage::DoKind);
    request.setField(KeyAction, ActionSubscribe);
    request.setField(KeyInfo, toWire(infoType));
    queueOwnRequest(request, DoSubscribeCode);
    return true;
}

bool TarvoDevice::sendDoSubscribe(const CommandMessage::FieldMap &fields)
{
    CommandMessage request(CommandMessage::DoKind);
    request.setField(KeyAction, ActionSubscribe);
    request.mergeFields(fields, CommandMessage::InsertField);
    queueOwnRequest(request, DoSubscribeCode);
    return true;
}

bool TarvoDevice::sendDoRequestCommEvents()
{
    return isQueued(
        sendCommand("DO;action:request;event_type:comm_events;", DoRequestCommEventsCode));
}

bool TarvoDevice::requestCodingPresets(int mode)
{
    auto *command = new TarvoListCodingPresets(ListCodingPresetsCode, this);
    command->mode = mode;
    const QMap<QString, CodingParameters> &presets = codingPresets();
    for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
        if (mode == 1 && it.value().algorithm == CodingAlgorithm::MobileVoice)
            continue;
        CodingPreset preset(it.value());
        preset.name = it.key();
        command->candidates.append(preset);
    }
    queueOwn(command);
    return true;
}

bool TarvoDevice::sendGetMobileId(const QString &network)
{
    // Built field by field: the network text comes from the codec and is
    // escaped, not pasted into a command text.
    CommandMessage request(CommandMessage::ParamKind);
    request.setField(KeyTarget, TargetNetwork);
    request.setField(KeyNetwork, toWire(network));
    request.setField(KeyMode, ValueData);
    request.addGet(KeyId);
    return isQueued(queueOwnRequest(request, GetMobileIdCode));
}

void TarvoDevice::sendInitializationEnd()
{
    queueOwn(new TarvoDummyCommand(InitializationEndCode, this));
}

void TarvoDevice::subscribeEvents()
{
    sendDoSubscribe(fromWire(EventSipRegistration));
    if (eimVersion > lastEimWithoutSip2)
        sendDoSubscribe(fromWire(EventSipRegistration2));
    sendDoSubscribe(fromWire(EventNetworkInfo));
    CommandMessage::FieldMap levels;
    levels.emplace(std::string(KeyEventType), std::string(EventAudioLevels));
    levels.emplace(std::string(KeyPort), std::to_string(datagramPort));
    levels.emplace(std::string(KeyPeriod), std::string(audioLevelPeriod));
    sendDoSubscribe(levels);
    sendDoRequestCommEvents();
    requestPresetChecks();
    for (const QString &network : std::as_const(availableNetworks)) {
        if (network.startsWith(QLatin1String("mobile.")))
            sendGetMobileId(network);
    }
    sendInitializationEnd();
}

void TarvoDevice::requestPresetChecks()
{
    requestCodingPresets(0);
    if (allowsDoubleCodec(defaultNetwork))
        requestCodingPresets(1);
}

bool TarvoDevice::keepIdentifying(bool stepDone)
{
    if (!stepDone)
        setDeviceState(IdentificationFailed);
    return stepDone;
}

void TarvoDevice::handleGetDeviceReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    const std::string_view device = reply.body.value(KeyDevice);
    bool optionsAsked = true;
    for (int index = 0; index < int(std::size(models)); ++index) {
        if (device == models[index].device) {
            setDeviceModel(index);
            modelText = QString::fromLatin1(models[index].modelText);
            optionsAsked = models[index].optionsAsked;
            break;
        }
    }
    const std::string_view version = reply.body.value(KeyVersion);
    if (!version.empty())
        versionText = fromWire(version);
    buildDate =
        QDate::fromString(fromWire(reply.body.value(KeyBuildDate)), QStringLiteral("yyyy-MM-dd"));

    bool queued = false;
    if (optionsAsked && buildDate.isValid() && buildDate >= firstDateWithOptions) {
        queued = sendListDeviceOpts();
    } else {
        deviceOptions = (deviceModel == 2 || deviceModel == 3) ? IsdnDcodec : 0;
        queued = sendListDefaultNetwork();
    }
    keepIdentifying(queued);
}

void TarvoDevice::handleListDeviceOptsReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    std::vector<std::string> items;
    splitCommaList(reply.body.value(KeyDeviceOpts), items);
    deviceOptions = 0;
    for (const std::string &item : items) {
        const std::string_view name(item);
        if (name == OptionIsdnDcodec) {
            deviceOptions |= IsdnDcodec;
        } else if (name == OptionIpDcodec) {
            deviceOptions |= IpDcodec;
        } else if (name == OptionIpDsipsvr) {
            deviceOptions |= IpDsipsvr;
        } else if (name.substr(0, OptionIpDstreamPrefix.size()) == OptionIpDstreamPrefix) {
            const int streams = stringToInt(name.substr(OptionIpDstreamPrefix.size()));
            if (streams >= 1)
                deviceOptions |= IpDstream;
            if (streams >= 2)
                deviceOptions |= IpDstreamMulti;
        } else if (name.substr(0, OptionHardwarePrefix.size()) == OptionHardwarePrefix) {
            const int hardware = stringToInt(name.substr(OptionHardwarePrefix.size()));
            if ((deviceModel == 1 && (hardware & 3) == 1)
                || (deviceModel == 14 && (hardware & 3) == 3))
                deviceOptions |= Hardware;
        }
    }
    keepIdentifying(sendListDefaultNetwork());
}

void TarvoDevice::handleListDefaultNetworkReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    setAvailableNetworks(
        fromWire(reply.body.value(KeyDefaultNetwork)).split(QLatin1Char(','), Qt::SkipEmptyParts));
    keepIdentifying(!availableNetworks.isEmpty() && sendGetDefaultNetwork());
}

void TarvoDevice::handleGetDefaultNetworkReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    setDefaultNetwork(fromWire(reply.body.value(KeyDefaultNetwork)));
    setSecondaryNetwork(fromWire(reply.body.value(KeySecondaryNetwork)));
    keepIdentifying(!defaultNetwork.isEmpty() && sendGetCodecMode());
}

void TarvoDevice::handleGetCodecModeReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    const std::string_view mode = reply.body.value(KeyCodecMode);
    bool queued = false;
    if (mode == ValueCmodeNormal) {
        setDstreamMode(reply.body.value(KeyDstreamMode) == ValueEnabled ? 1 : 0);
        setCodecMode(CodecMode::Single);
        queued = sendGetCodec();
    } else if (mode == ValueCmodeDouble) {
        setDstreamMode(0);
        setCodecMode(CodecMode::Double);
        queued = sendGetDoubleCodec();
    }
    keepIdentifying(queued);
}

void TarvoDevice::handleGetCodecReply(RpcDelegateCall *, const RpcMessage &reply)
{
    const std::string_view coding = reply.body.value(KeyCodec);
    if (!keepIdentifying(isOk(reply) && !coding.empty()))
        return;
    codec1.coding = CodingParameters::fromText(fromWire(coding));
    codec2.coding = CodingParameters();
    keepIdentifying(sendGetSipState());
}

void TarvoDevice::handleGetDoubleCodecReply(RpcDelegateCall *, const RpcMessage &reply)
{
    const std::string_view coding1 = reply.body.value(KeyDcodec1);
    const std::string_view coding2 = reply.body.value(KeyDcodec2);
    if (!keepIdentifying(isOk(reply) && !coding1.empty() && !coding2.empty()))
        return;
    codec1.coding = CodingParameters::fromText(fromWire(coding1));
    codec2.coding = CodingParameters::fromText(fromWire(coding2));
    keepIdentifying(sendGetSipState());
}

void TarvoDevice::handleGetSipStateReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    const QString sipState = fromWire(reply.body.value(KeySipState));
    if (sipState == fromWire(ValueRegistered))
        setSipRegistration(1, true, QString());
    else if (sipState == fromWire(ValueUnregistered))
        setSipRegistration(1, false, QString());
    else
        setSipRegistration(1, false, sipState);

    const QStringList parts =
        fromWire(reply.body.value(KeyEimVersion)).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() >= 3) {
        const quint32 major = parts.at(0).toUInt(nullptr, 16);
        const quint32 minor = parts.at(1).toUInt(nullptr, 16);
        const quint32 patch = parts.at(2).toUInt(nullptr, 16);
        eimVersion = (major << 24) + ((minor & 0xFF) << 16) + (patch & 0xFFFF);
    }
    if (eimVersion > lastEimWithoutSip2)
        sendGetSipState2();
    else
        subscribeEvents();
}

void TarvoDevice::handleGetSipState2Reply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    setSipRegistration(2, reply.body.value(KeySipState2) == ValueRegistered,
                       fromWire(reply.body.value(KeySipStateCause2)));
    subscribeEvents();
}

void TarvoDevice::initializeCompleted(RpcDelegateCall *, const RpcMessage &)
{
    timer.start(timerInterval());
    setDeviceState(Ready);
}

void TarvoDevice::handleDoSubscribeReply(RpcDelegateCall *, const RpcMessage &)
{
    // Not evaluated: a refused subscription leaves the device as it is.
}

void TarvoDevice::handleDoRequestCommEventsReply(RpcDelegateCall *, const RpcMessage &)
{
    // Not evaluated: the call states arrive as EVENTs, or not at all.
}

void TarvoDevice::handlePollNetworksReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!isOk(reply))
        return;
    const QStringList networks =
        fromWire(reply.body.value(KeyDefaultNetwork)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!networks.isEmpty())
        setAvailableNetworks(networks);
}

void TarvoDevice::handleListCodingPresetsReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    if (!isOk(reply))
        return;
    QList<CodingPreset> presets;
    const QStringList records = fromWire(reply.body.value(KeyCodingPresets))
                                    .split(QLatin1Char(recordSeparator), Qt::SkipEmptyParts);
    for (const QString &record : records)
        presets.append(CodingPreset::fromText(record));
    const std::string_view mode = command->request.value(KeyClientCodecMode);
    if (mode == ValueSingle)
        codec1.codingPresets = presets;
    else if (mode == ValueDouble)
        codec2.codingPresets = presets;
}

void TarvoDevice::handleGetMobileIdReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    if (!isOk(reply))
        return;
    const QString network = fromWire(command->request.value(KeyNetwork));
    const std::string_view connectionId = reply.body.value(KeyId);
    if (network.isEmpty() || connectionId.empty())
        return;
    const int id = stringToInt(connectionId);
    if (findConnection(id))
        return;
    auto *data = new TarvoDataConnection;
    data->setup(id, network, CommStatus::Connected);
    if (!addConnection(data)) {
        delete data;
        return;
    }
    if (server)
        broadcastEvent(commStatusEvent(*data));
}

// Model hooks.

void TarvoDevice::reset()
{
    TarvoAbstractDevice::reset();
    modelText = QStringLiteral("Unknown");
    versionText = QStringLiteral("Unknown");
    deviceOptions = 0;
    eimVersion = 0;
    timer.stop();
}

void TarvoDevice::setDeviceState(int state)
{
    if (deviceState == state)
        return;
    Log::info(logPrefix() + QStringLiteral("setDeviceState(state=%1)").arg(state));
    TarvoAbstractDevice::setDeviceState(state);
    if (server) {
        emit server->deviceChanged(*this);
        broadcastEvent(deviceStatusEvent());
    }
    if (state == IdentificationFailed)
        timer.start(timerInterval());
}

void TarvoDevice::setDefaultNetwork(const QString &network)
{
    if (defaultNetwork == network)
        return;
    TarvoAbstractDevice::setDefaultNetwork(network);
    if (deviceState < Ready)
        return;
    setDeviceState(network.startsWith(QLatin1String("mobile.")) ? NotReady : Ready);
    codec1.codingPresets.clear();
    codec2.codingPresets.clear();
    requestPresetChecks();
}

void TarvoDevice::setSecondaryNetwork(const QString &network)
{
    if (secondaryNetwork != network)
        TarvoAbstractDevice::setSecondaryNetwork(network);
}

void TarvoDevice::setAvailableNetworks(const QStringList &networks)
{
    if (availableNetworks == networks)
        return;
    TarvoAbstractDevice::setAvailableNetworks(networks);
    if (deviceState >= Ready && server)
        broadcastEvent(availableNetworksEvent());
}

void TarvoDevice::setSipRegistration(int account, bool registered, const QString &error)
{
    const SipRegistration &record = account == 2 ? sipRegistration2 : sipRegistration1;
    if (record.registered == registered && record.error == error)
        return;
    TarvoAbstractDevice::setSipRegistration(account, registered, error);
    if (deviceState >= Ready && server)
        broadcastEvent(sipRegistrationEvent(account));
}

void TarvoDevice::broadcastEvent(const RpcMessage &event)
{
    if (server && event.type != RpcMessage::InvalidMessage)
        server->broadcast(event);
}

RpcDelegateCall *TarvoDevice::createCommand(RequestCommand kind, const RpcMessage &request)
{
    switch (kind) {
    case GetCommand:
        return new TarvoGetAction(request, this);
    case SetCommand:
        return new TarvoSetAction(request, this);
    case ListCommand:
        return new TarvoListAction(request, this);
    case RebootDeviceCommand:
        return new TarvoRebootDeviceAction(request, this);
    case SetupCallCommand:
        return new TarvoSetupCallAction(request, this);
    case HangupCallCommand:
        return new TarvoHangupCallAction(request, this);
    }
    return nullptr;
}

RpcMessage TarvoDevice::commStatusEvent(const TarvoBaseConnection &connection)
{
    // Connections are the device's own objects, never const ones; the record
    // settles their party once.
    return TarvoClientEvents::buildCommStatusEvent(
        *this, const_cast<TarvoBaseConnection &>(connection));
}

RpcMessage TarvoDevice::deviceStatusEvent()
{
    return TarvoClientEvents::buildDeviceStatusEvent(*this);
}

RpcMessage TarvoDevice::availableNetworksEvent()
{
    return TarvoClientEvents::buildAvailableNetworksEvent(*this);
}

RpcMessage TarvoDevice::sipRegistrationEvent(int account)
{
    return TarvoClientEvents::buildSipRegistrationEvent(
        *this, account == 2 ? sipRegistration2 : sipRegistration1);
}

RpcAsyncCall TarvoDevice::queueCommand(RequestCommand kind, const RpcMessage &request)
{
    RpcDelegateCall *command = createCommand(kind, request);
    if (!command)
        return TarvoServer::errorReply(request.body, Cause114Unimplemented);
    // The handle is taken first: a command that finishes inside enqueue()
    // has already been handed over for deletion when it returns.
    const RpcAsyncCall call = *command;
    enqueue(command);
    return call;
}

RpcAsyncCall TarvoDevice::handleParamRequest(const RpcMessage &request)
{
    RpcAsyncCall call;
    switch (request.body.operation()) {
    case CommandMessage::GetOperation:
        call = handleGetRequest(request);
        break;
    case CommandMessage::SetOperation:
        call = handleSetRequest(request);
        break;
    case CommandMessage::ListOperation:
        call = handleListRequest(request);
        break;
    default:
        return TarvoServer::errorReply(request.body, Cause109NotSupported);
    }
    return settle(request, call);
}

RpcAsyncCall TarvoDevice::handleGetRequest(const RpcMessage &request)
{
    if (!namesCodec(request.body))
        return TarvoServer::errorReply(request.body, Cause113UnknownDestination);
    return queueCommand(GetCommand, request);
}

RpcAsyncCall TarvoDevice::handleSetRequest(const RpcMessage &request)
{
    if (!namesCodec(request.body))
        return TarvoServer::errorReply(request.body, Cause113UnknownDestination);
    return queueCommand(SetCommand, request);
}

RpcAsyncCall TarvoDevice::handleListRequest(const RpcMessage &request)
{
    return queueCommand(ListCommand, request);
}

RpcAsyncCall TarvoDevice::handleDoRequest(const RpcMessage &request)
{
    if (request.body.value(KeyAction).empty())
        return TarvoServer::errorReply(request.body, Cause109NotSupported);
    return settle(request, executeAction(request));
}

RpcAsyncCall TarvoDevice::executeAction(const RpcMessage &request)
{
    const std::string_view action = request.body.value(KeyAction);
    if (action == ActionRequestCalls)
        return requestCalls(request);
    if (action == ActionRebootDevice)
        return rebootDevice(request);
    if (action == ActionSetupCall)
        return queueCommand(SetupCallCommand, request);
    if (action == ActionHangupCall)
        return queueCommand(HangupCallCommand, request);
    return TarvoServer::errorReply(request.body, Cause109NotSupported);
}

RpcAsyncCall TarvoDevice::requestCalls(const RpcMessage &request)
{
    if (server) {
        // A copy of the ids: a broadcast must not run over a map it may change.
        const QList<int> ids = connections.keys();
        for (int id : ids) {
            const TarvoBaseConnection *live = connections.value(id);
            if (!live || live->id == -1 || live->network.isEmpty())
                continue;
            const RpcMessage event = commStatusEvent(*live);
            if (event.type != RpcMessage::InvalidMessage)
                server->broadcast(event);
        }
    }
    CommandMessage reply = request.body;
    reply.setField(KeyReturn, ReturnOk);
    return RpcAsyncCall::createCompleted(reply);
}

RpcAsyncCall TarvoDevice::rebootDevice(const RpcMessage &request)
{
    if (!isPasswordAccepted(request.body))
        return TarvoServer::errorReply(request.body, Cause100WrongPassword);
    return queueCommand(RebootDeviceCommand, request);
}

bool TarvoDevice::isPasswordAccepted(const CommandMessage &request) const
{
    // No configured password means no restart at all: an empty password
    // would let anyone on the network restart every codec.
    if (!server || server->password.isEmpty())
        return false;
    const std::string_view given = request.value(KeyPassword);
    const QString text = fromWire(given);
    return equalInConstantTime(text.toUtf8(), server->password.toUtf8());
}
