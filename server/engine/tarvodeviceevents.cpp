// TarvoDevice: the codec's INFO and EVENT signals and text fields.

#include "tarvodevice.h"

#include "commandkeywords.h"
#include "connectionopening.h"
#include "networkid.h"
#include "tarvoaudioconnection.h"
#include "tarvoclientevents.h"
#include "tarvoserver.h"
#include "wiretext.h"

using namespace CommandKeywords;

// Codec signals. They answer nothing and log nothing: the link has logged
// the message, and whatever does not fit is ignored.

void TarvoDevice::handleInfoSignal(const CommandMessage &message)
{
    // A device without a server drops the signal before any field is read. Info types other than
    // the three below change nothing.
    if (!m_server)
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

// Derives the device state from the registration of the mobile link, and only from a report that
// concerns the default network.
void TarvoDevice::handleNetworkInfo(const CommandMessage &message)
{
    // A codec that is not initialised keeps its state: a registration report
    // must not turn a failed identification into a ready device, which would
    // then be polled instead of identified again.
    if (deviceState < Ready)
        return;
    // Registration decides the device state only while the default network is mobile. Without this
    // check, a codec working over Ethernet would lose its ready state when its mobile link drops
    // out.
    if (networkTypeFromText(defaultNetwork) != NetworkType::Mobile)
        return;
    // A report that names no source is taken to be about the default network. One that names
    // another network, such as a second mobile link, is ignored.
    const std::string_view source = message.value(KeyInfoSource);
    if (!source.empty() && fromWire(source) != defaultNetwork)
        return;
    const std::string_view registration = message.value(KeyRegistrationState);
    // Stands when the report carries no registration state: such a report sets the device to
    // NotReady.
    int status = NotReady;
    if (!registration.empty()) {
        status = registrationStatus(std::string(registration));
        // The operator name can hold a cause text as well, so it passes through the same mapping
        // once the registration itself is good. An ordinary name is no cause text, yields 200 and
        // leaves Ready; a text with cause 122 turns the result into PinRequired.
        const std::string_view operatorName = message.value(KeyOperatorLong);
        if (status == Ready && !operatorName.empty())
            status = registrationStatus(std::string(operatorName));
    }
    setDeviceState(status);
}

// Turns a cause text into a device state. Plain text counts as success, which is why
// handleNetworkInfo() can pass both registration states and operator names. A recognised cause
// without a case of its own gives NotReady.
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
    // handleCodecEvent() and its helpers use m_server without checking it again, so this test has
    // to come first. An event without a type must stop here too: with an id it would otherwise
    // fall through to the last step there and update a connection.
    if (!m_server || message.value(KeyEventType).empty())
        return;
    handleCodecEvent(message);
}

// Each recognised type is dealt with in its own block and returns; what is left is matched to a
// connection by id. The model is changed before the broadcast, because the events are built from
// this device.
void TarvoDevice::handleCodecEvent(const CommandMessage &message)
{
    const std::string_view type = message.value(KeyEventType);
    if (type == EventDefaultNetwork || type == EventSecondaryNetwork) {
        const std::string_view network = message.value(KeyNetwork);
        if (network.empty())
            return;
        // The secondary network is stored in any device state and, unlike the default network
        // below, never restarts a failed identification.
        if (type == EventSecondaryNetwork) {
            setSecondaryNetwork(fromWire(network));
            broadcastEvent(TarvoClientEvents::buildSecondaryNetworkEvent(*this, message));
            return;
        }
        // After a failed identification the model is incomplete, so a single value is not patched
        // into it. The event only serves as the occasion to initialise again, and its network is
        // not stored.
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
        // An unknown or absent mode is dropped here, before either event has changed anything.
        if (mode != ValueCmodeNormal && mode != ValueCmodeDouble)
            return;
        if (type == EventCodecChange) {
            // Only the dual-stream mode follows a change of the codec.
            if (!ip)
                return;
            // Double mode rules out dual streaming, whatever the event says about it. In normal
            // mode a value that is neither enabled nor disabled leaves the current setting alone.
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
            // The modes are set before the coding is looked at, so an event without a coding still
            // changes them but is not broadcast from here.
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
            // The two codings are taken together or not at all, so codec1 and codec2 never mix
            // values from different events.
            if (coding1.empty() || coding2.empty())
                return;
            codec1.coding = CodingParameters::fromText(fromWire(coding1));
            codec2.coding = CodingParameters::fromText(fromWire(coding2));
        }
        broadcastEvent(TarvoClientEvents::buildDefaultCodecEvent(*this, message));
        return;
    }
    // These types occur in both directions, so the field decides; anything but incoming, an absent
    // field included, counts as outgoing. The direction matters only if the event opens a new
    // connection.
    if (type == EventCallAutoRedial || type == EventCallProceeding || type == EventCallActive
        || type == EventDspStatus) {
        handleAudioCallEvent(message, message.value(KeyCommDirection) == ValueIncoming);
        return;
    }
    // These two types imply an incoming call, so the direction field is not consulted.
    if (type == EventCallReceived || type == EventCallRing) {
        handleAudioCallEvent(message, true);
        return;
    }
    if (type == EventDataConnected) {
        handleDataConnectedEvent(message);
        return;
    }
    // Audio levels go out as a datagram through the server, not through broadcastEvent() like the
    // other reports.
    if (type == EventAudioLevels) {
        m_server->broadcastDatagram(TarvoClientEvents::buildAudioLevelsEvent(*this, message));
        return;
    }
    if (type == EventRebooting) {
        setDeviceState(NotReady);
        return;
    }
    // Any other type can only update a connection already known. An unknown id is ignored: new
    // connections are opened solely by the audio-call and data-connected handlers.
    const std::string_view id = message.value(KeyId);
    if (id.empty())
        return;
    if (TarvoBaseConnection *known = findConnection(stringToInt(id)))
        applyConnectionEvent(known, message);
}

// Finds the call by its id, or opens it, and then applies the event, so the first report of a call
// takes the same path as the later ones.
void TarvoDevice::handleAudioCallEvent(const CommandMessage &message, bool incoming)
{
    const std::string_view link = message.value(KeyCommLink);
    // Only the two audio links may pass: applyConnectionEvent() casts every connection that is not
    // a data link to an audio connection.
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
        // The codec reports a call from its first ring on: every report
        // opens one. A call already running when the server linked keeps
        // its true start.
        ConnectionOpening opening;
        opening.commLink = link == ValueAudio2 ? CommLink::Audio2 : CommLink::Audio;
        opening.id = id;
        opening.network = fromWire(message.value(KeyNetwork));
        opening.direction = incoming ? CallDirection::Incoming : CallDirection::Outgoing;
        // A call reported with a duration of 90 is opened as one that began 90 seconds ago.
        opening.secondsAgo = stringToInt(message.value(KeyCommDuration));
        connection = adoptConnection(opening.open(ConnectionOpening::EveryReport));
        if (!connection)
            return;
    }
    applyConnectionEvent(connection, message);
}

// Data-link counterpart of handleAudioCallEvent(): it finds or opens the connection, but passes on
// neither direction nor duration.
void TarvoDevice::handleDataConnectedEvent(const CommandMessage &message)
{
    const std::string_view idText = message.value(KeyId);
    if (idText.empty())
        return;
    const int id = stringToInt(idText);
    TarvoBaseConnection *connection = findConnection(id);
    if (!connection) {
        ConnectionOpening opening;
        opening.commLink = CommLink::Data;
        opening.id = id;
        opening.network = fromWire(message.value(KeyNetwork));
        // The event itself says that the link is up, so the connection starts as connected.
        opening.commStatus = CommStatus::Connected;
        connection = adoptConnection(opening.open(ConnectionOpening::EveryReport));
        if (!connection)
            return;
    }
    applyConnectionEvent(connection, message);
}

// Carries one event into a connection and tells the clients. A disconnect removes the connection
// at the end, so callers must not use their pointer after this call.
void TarvoDevice::applyConnectionEvent(TarvoBaseConnection *connection,
                                       const CommandMessage &message)
{
    if (!connection->isLive())
        return;
    // update() decides whether there is something to tell; if not, neither broadcast nor removal
    // follows.
    if (!connection->update(message, true))
        return;
    // Sent before the removal below, since the event is built from the connection. Clients thus
    // also receive the disconnected state.
    broadcastEvent(commStatusEvent(*connection));
    if (connection->commStatus != CommStatus::Disconnected)
        return;
    // The history takes the call before the connection goes.
    if (connection->commLink != CommLink::Data)
        m_server->addCallHistoryEntry(*this, *static_cast<TarvoAudioConnection *>(connection));
    removeConnection(connection->id);
}

void TarvoDevice::recordDialledCall(int line, const QString &network, const QString &numbers,
                                    const CodingParameters &txCoding, const QString &cause)
{
    if (m_server)
        m_server->recordDialledCall(*this, line, network, numbers, txCoding, cause);
}

// Stores the text of one codec and announces it only if it differs, so repeating a text causes
// neither an event nor a server notification. An index other than 2 means the first field.
void TarvoDevice::setTextField(int codecIndex, const QString &newText)
{
    QString &stored = codecIndex == 2 ? m_textField2 : m_textField1;
    if (stored == newText)
        return;
    // Stored before the server check, so a device without a server keeps the text too, and before
    // the event, which is built from this device.
    stored = newText;
    if (!m_server)
        return;
    broadcastEvent(TarvoClientEvents::buildTextFieldEvent(*this, codecIndex));
    m_server->textFieldChanged();
}

// Unlike setTextField(), stores silently: no client event and no textFieldChanged(), so putting
// back a text does not count as a change.
void TarvoDevice::restoreTextField(int codecIndex, const QString &text)
{
    (codecIndex == 2 ? m_textField2 : m_textField1) = text;
}
