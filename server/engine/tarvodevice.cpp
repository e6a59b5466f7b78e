// TarvoDevice: the codec link, its state changes, the model hooks that tell operators, and
// the identification chain's replies, which its identification reads.

#include "tarvodevice.h"

#include "audiolevelrelay.h"
#include "commandkeywords.h"
#include "log.h"
#include "rpclogtext.h"
#include "tarvoclientevents.h"
#include "tarvodummycommand.h"
#include "tarvolistcodingpresets.h"
#include "tarvoserver.h"

#include <cerrno>
#include <unistd.h>

using namespace CommandKeywords;

TarvoDevice::TarvoDevice(int id, TarvoServer *owner)
    : QObject(owner)
    , TarvoAbstractDevice(id)
    , m_server(owner)
    , m_timer(this)
    , m_connection(this)
{
    // Qualified because a virtual call made in a constructor stops at this class: a subclass's
    // reset() does not run here.
    TarvoDevice::reset();
    // The header's using-declaration makes timerEvent an overloaded name; the empty qOverload
    // picks the slot without arguments over QObject's event handler.
    QObject::connect(&m_timer, &QTimer::timeout, this, qOverload<>(&TarvoDevice::timerEvent));
    m_connection.deferSignals = true;
    // With direct connections the four handlers run inside the link's emit, so a handler that
    // closes or reopens the link does so while the link is still emitting.
    QObject::connect(&m_connection, &RpcConnection::stateChanged, this,
                     &TarvoDevice::connectionChanged, Qt::DirectConnection);
    QObject::connect(&m_connection, &RpcConnection::errorOccurred, this,
                     &TarvoDevice::connectionError, Qt::DirectConnection);
    QObject::connect(&m_connection, &RpcConnection::messageCompleted, this,
                     &TarvoDevice::messageCompleted, Qt::DirectConnection);
    QObject::connect(&m_connection, &RpcConnection::messageReceived, this,
                     &TarvoDevice::messageReceived, Qt::DirectConnection);
}

TarvoDevice::~TarvoDevice()
{
    disconnect();
    // Also when the link never became active: the relay must not outlive
    // the device with its socket.
    releaseDatagramSocket();
}

void TarvoDevice::releaseDatagramSocket()
{
    // A non-zero source means the relay owns the descriptor and has to give it up itself; closing
    // it here as well could hit a descriptor number that has been reused since.
    if (m_relaySource != 0 && m_server)
        m_server->levelRelay.removeSource(m_relaySource);
    else if (m_datagramSocket >= 0)
        ::close(m_datagramSocket);
    // Both fields return to "none", so a second call, such as the destructor's after disconnect(),
    // does nothing.
    m_relaySource = 0;
    m_datagramSocket = -1;
}

int TarvoDevice::timerInterval()
{
    // Ten seconds: twice the default call time-out, in the links' ticks, so
    // that tests which shorten the ticks shorten the device timer with them.
    return 2 * rpcDefaultTimeout * RpcConnection::tickInterval();
}

QString TarvoDevice::logPrefix() const
{
    return QStringLiteral("Device(%1:%2)::").arg(m_address).arg(m_port);
}

void TarvoDevice::connect()
{
    if (m_connection.isActive())
        return;
    // Ports 0 and 1 mean no audio levels. A socket still held from an earlier attempt is kept,
    // since binding the same port again would collide with it.
    if (m_datagramSocket < 0 && m_datagramPort > 1) {
        // IPv4 only: a dual-stack socket would report senders as "::ffff:a.b.c.d".
        QString error;
        m_datagramSocket = AudioLevelRelay::bindSocket(m_datagramPort, &error);
        // Failing to bind costs only the audio levels: the codec link is still opened below, and
        // the socket stays at -1, so the next connect() tries again.
        if (m_datagramSocket < 0) {
            Log::warning(logPrefix()
                         + QStringLiteral("connect(datagramPort=%1) failed to bind: %2")
                               .arg(m_datagramPort)
                               .arg(error));
        } else if (m_server) {
            // On success the relay owns the socket. On 0 it stays the device's own, and
            // releaseDatagramSocket() closes it directly.
            m_relaySource = m_server->levelRelay.addSource(m_datagramSocket, m_address, quint32(id));
            if (m_relaySource == 0) {
                Log::info(logPrefix()
                          + QStringLiteral("connect(datagramPort=%1) audio levels not relayed: %2")
                                .arg(m_datagramPort)
                                .arg(qt_error_string(errno)));
            }
        }
    }
    // Codec links come first: operators cannot take the descriptor a
    // codec needs to link again.
    m_connection.keepDescriptorInReserve();
    m_connection.connect(m_address, m_port);
}

void TarvoDevice::disconnect()
{
    if (!m_connection.isActive())
        return;
    // Closed now, so that the port is free for the next connect().
    releaseDatagramSocket();
    // The whole queue is cancelled, operators' commands included, before the link goes.
    // connectionChanged() does the same for a link that ends without this call.
    abortPendingCommands(RpcConnection::CanceledError);
    m_connection.disconnect();
}

void TarvoDevice::setAddress(const QString &newAddress)
{
    // While the link is active the new value is dropped without a report, so callers have to
    // disconnect first; setPort() follows the same rule.
    if (!m_connection.isActive())
        m_address = newAddress;
}

void TarvoDevice::setPort(quint16 newPort)
{
    if (!m_connection.isActive())
        m_port = newPort;
}

void TarvoDevice::setDatagramPort(quint16 newPort)
{
    m_datagramPort = newPort;
}

void TarvoDevice::setMemoryBudget(RpcMemoryBudget *budget)
{
    m_connection.setMemoryBudget(budget);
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
    // Static, so that the reference returned for a device without a server stays valid after the
    // call.
    static const QMap<QString, CodingParameters> none;
    return m_server ? m_server->codingPresets : none;
}

QString TarvoDevice::applyIncomingCallRule(const QString &number) const
{
    const QString &rule = m_incomingCallRule;
    if (rule.isEmpty() || rule.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return number;
    // "auto" fills numbers shorter than ten characters with leading zeros: "30123456" becomes
    // "0030123456". Longer ones pass unchanged.
    if (rule.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return number.size() < 10 ? number.rightJustified(10, QLatin1Char('0')) : number;
    bool ok = false;
    // Only a negative number is a stripping rule. Zero, a positive number or text that is no
    // number leaves the caller's number as it is.
    const qint64 value = rule.toLongLong(&ok);
    if (!ok || value >= 0)
        return number;
    const qint64 count = -value;
    // The rule "-2" turns "0030123" into "30123". A count that reaches the whole length, such as
    // "-7" for that number, gives an empty string.
    return count >= number.size() ? QString() : number.mid(qsizetype(count));
}

QString TarvoDevice::applyOutgoingCallRule(const QString &number) const
{
    const QString &rule = m_outgoingCallRule;
    if (rule.isEmpty() || rule.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return number;
    // Any other rule is a literal prefix: "0" turns "891234" into "0891234".
    return rule + number;
}

void TarvoDevice::connectionChanged(RpcConnection::ConnectionState state)
{
    Log::info(logPrefix() + QStringLiteral("connectionChanged(state=%1)").arg(int(state)));
    // Sent for every change of the link and before the model follows it, so a listener called
    // directly still sees the previous device state here.
    if (m_server)
        emit m_server->deviceChanged(*this);
    if (state == RpcConnection::ConnectedState) {
        linked = true;
        // Identification starts only from NotConnected; in any other state the link coming up
        // leaves the model as it is.
        if (deviceState == NotConnected)
            initialize();
    } else if (state == RpcConnection::UnconnectedState) {
        // This goes through the hook so that operators get a status event. After a refused attempt
        // the state is NotConnected already and the hook stays silent.
        setDeviceState(NotConnected);
        // A refused attempt leaves nothing to forget: the model was reset
        // when the last link ended.
        if (linked)
            reset();
        linked = false;
        // Done after refused attempts too, so that nothing queued keeps waiting for a link that
        // did not come up.
        abortPendingCommands(RpcConnection::CanceledError);
    }
}

void TarvoDevice::connectionError(RpcConnection::ConnectionError error)
{
    Log::info(logPrefix() + QStringLiteral("connectionError(error=%1)").arg(int(error)));
    // A stream out of step cannot be trusted again: start a fresh link.
    if (error == RpcConnection::FrameError && m_connection.isActive()) {
        // disconnect() also releases the audio-level socket, which lets connect() bind the same
        // port again. Errors other than a framing error are only logged here.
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
        // This cancels every command in the queue, not just the one that timed out. Other error
        // codes leave the link and the queue alone.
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
        // A signal of another kind has been logged and is dropped; signals are never answered.
        return;
    }
    // The codec is not expected to make requests of the server.
    m_connection.send(RpcMessage::createError(message, RpcConnection::UnexpectedMessageError));
}

void TarvoDevice::timerEvent()
{
    if (m_connection.state != RpcConnection::ConnectedState)
        return;
    // From Ready upwards a tick polls, and after a failure it starts identification over. In the
    // remaining states it does nothing, so it cannot restart a chain that is still running.
    if (deviceState >= Ready)
        pollNetworks();
    else if (deviceState == IdentificationFailed)
        initialize();
}

// Model hooks.

void TarvoDevice::reset()
{
    TarvoAbstractDevice::reset();
    // The build date stays as it was.
    const QDate buildDate = m_identity.buildDate;
    m_identity = CodecIdentity();
    m_identity.buildDate = buildDate;
    // No ticks come until identified() or a failed identification starts the timer again.
    m_timer.stop();
}

void TarvoDevice::setDeviceState(int state)
{
    // Repeating the current state tells no one and does not restart the retry timer.
    if (deviceState == state)
        return;
    Log::info(logPrefix() + QStringLiteral("setDeviceState(state=%1)").arg(state));
    // Stored before anything is sent, because the status event is built from the model and must
    // carry the new state.
    TarvoAbstractDevice::setDeviceState(state);
    if (m_server) {
        emit m_server->deviceChanged(*this);
        broadcastEvent(deviceStatusEvent());
    }
    if (state == IdentificationFailed) {
        // The calls stay unknown until the next attempt: a held hang-up
        // is refused now rather than after it.
        refuseHeldHangups(RpcConnection::CanceledError);
        // The retry comes from timerEvent() one interval later, provided the link is still
        // connected and the state has not changed by then.
        m_timer.start(timerInterval());
    }
}

void TarvoDevice::setDefaultNetwork(const QString &network)
{
    if (defaultNetwork == network)
        return;
    TarvoAbstractDevice::setDefaultNetwork(network);
    // Before Ready the network is only stored; identified() sets the state when identification
    // ends.
    if (deviceState < Ready)
        return;
    // A change to a network whose name starts with "mobile." makes the device NotReady, and a
    // change to any other, such as an "isdn." one, makes it Ready.
    setDeviceState(network.startsWith(QLatin1String("mobile.")) ? NotReady : Ready);
    // The presets were checked under the previous network, so both lists are emptied before the
    // codec is asked again.
    codec1.codingPresets.clear();
    codec2.codingPresets.clear();
    identification.requestPresetChecks();
}

void TarvoDevice::setSecondaryNetwork(const QString &network)
{
    // This hook sends operators no event, in contrast to the two below.
    if (secondaryNetwork != network)
        TarvoAbstractDevice::setSecondaryNetwork(network);
}

void TarvoDevice::setAvailableNetworks(const QStringList &networks)
{
    // The comparison respects order, so the same networks in another order count as a change. A
    // poll that brings back an identical list causes no event.
    if (availableNetworks == networks)
        return;
    TarvoAbstractDevice::setAvailableNetworks(networks);
    if (deviceState >= Ready && m_server)
        broadcastEvent(availableNetworksEvent());
}

void TarvoDevice::setSipRegistration(int account, bool registered, const QString &error)
{
    const SipRegistration &record = sipRegistration(account);
    // Both parts count: an account that stays unregistered but fails with a new error text is
    // announced again.
    if (record.registered == registered && record.error == error)
        return;
    TarvoAbstractDevice::setSipRegistration(account, registered, error);
    if (deviceState >= Ready && m_server)
        broadcastEvent(sipRegistrationEvent(account));
}

void TarvoDevice::broadcastEvent(const RpcMessage &event)
{
    if (m_server && event.type != RpcMessage::InvalidMessage)
        m_server->broadcast(event);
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
    return TarvoClientEvents::buildSipRegistrationEvent(*this, sipRegistration(account));
}

// What identification asks of the device.

void TarvoDevice::queueCodingPresetsCheck(int mode, const QList<CodingPreset> &candidates)
{
    // Mode and candidates are set before queueing, since a command given to an idle queue may
    // start at once.
    auto *command = new TarvoListCodingPresets(ListCodingPresetsCode, this);
    command->mode = mode;
    command->candidates = candidates;
    queueOwn(command);
}

void TarvoDevice::queueChainEnd()
{
    // A marker behind the chain: commands run one at a time in order, so it finishes only after
    // those queued ahead of it.
    queueOwn(new TarvoDummyCommand(InitializationEndCode, this));
}

void TarvoDevice::identificationStarted()
{
    // From here hang-ups are held back, until callsRequested() releases them or a failed
    // identification refuses them.
    learningCalls = true;
}

void TarvoDevice::callsRequested()
{
    releaseHeldHangups();
}

void TarvoDevice::identified()
{
    // Starting the timer anew puts the first poll a full interval after identification, whatever
    // was left of an earlier period.
    m_timer.start(timerInterval());
    setDeviceState(Ready);
}

void TarvoDevice::connectionFound(const TarvoBaseConnection &connection)
{
    // Without a server the event is not even built, because building it would already settle the
    // connection's party.
    if (m_server)
        broadcastEvent(commStatusEvent(connection));
}

// The identification chain's replies, read by the device's identification.

void TarvoDevice::handleGetDeviceReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    // This and the forwarders below exist because a ReplyHandler points to a member of
    // TarvoDevice, while the reading of the replies belongs to identification. They add nothing of
    // their own, so a change in how a reply is read goes there.
    identification.handleGetDeviceReply(command, reply);
}

void TarvoDevice::handleListDeviceOptsReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleListDeviceOptsReply(command, reply);
}

void TarvoDevice::handleListDefaultNetworkReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleListDefaultNetworkReply(command, reply);
}

void TarvoDevice::handleGetDefaultNetworkReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetDefaultNetworkReply(command, reply);
}

void TarvoDevice::handleGetCodecModeReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetCodecModeReply(command, reply);
}

void TarvoDevice::handleGetCodecReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetCodecReply(command, reply);
}

void TarvoDevice::handleGetDoubleCodecReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetDoubleCodecReply(command, reply);
}

void TarvoDevice::handleGetSipStateReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetSipStateReply(command, reply);
}

void TarvoDevice::handleGetSipState2Reply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetSipState2Reply(command, reply);
}

void TarvoDevice::initializeCompleted(RpcDelegateCall *command, const RpcMessage &reply)
{
    // Answers the marker from queueChainEnd() rather than a question to the codec about its
    // settings.
    identification.initializeCompleted(command, reply);
}

void TarvoDevice::handleDoSubscribeReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleDoSubscribeReply(command, reply);
}

void TarvoDevice::handlePollNetworksReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    // Not tied to the chain: polls recur with the device timer for as long as the device is Ready
    // or above.
    identification.handlePollNetworksReply(command, reply);
}

void TarvoDevice::handleListCodingPresetsReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    // These replies can also come long after identification, since setDefaultNetwork() has the
    // presets checked again.
    identification.handleListCodingPresetsReply(command, reply);
}

void TarvoDevice::handleDoRequestCommEventsReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleDoRequestCommEventsReply(command, reply);
}

void TarvoDevice::handleGetMobileIdReply(RpcDelegateCall *command, const RpcMessage &reply)
{
    identification.handleGetMobileIdReply(command, reply);
}
