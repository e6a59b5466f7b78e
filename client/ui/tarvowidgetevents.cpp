// The device panel's handling of the server's signals about its device, and
// the model hooks that show a changed value.
#include "tarvowidget.h"

#include "audiolevelwidget.h"
#include "callsoundplayer.h"
#include "codecwidget.h"
#include "commandkeywords.h"
#include "connectionenums.h"
#include "log.h"
#include "tarvoaudioconnection.h"
#include "tarvodataconnection.h"
#include "wirerecords.h"
#include "wiretext.h"

#include <QFileInfo>
#include <QPlainTextEdit>

using namespace CommandKeywords;

namespace {

// A level of the wire runs from 0 (full scale) down; 50 and beyond is
// silence, and a negative level reads as full scale. The peer's number is
// clamped before the subtraction, which would overflow on a very negative
// one. An absent level leaves its bar as it was.
int meterValue(const CommandMessage &event, std::string_view key)
{
    const std::string *text = event.field(key);
    if (!text || text->empty())
        return CodecWidget::KeepLevel;
    const int level = qBound(0, stringToInt(*text), AudioLevelWidget::maxLevel);
    return AudioLevelWidget::maxLevel - level;
}

void logConnection(const char *what, int id)
{
    Log::info(QStringLiteral("Codec::handleEventSignal(%1 id=%2)").arg(QLatin1String(what)).arg(id));
}

// A codec holds a few connections at once: a call per channel and a data
// link per network. More than this means closes were lost, and every redraw
// would walk them all.
constexpr int maxConnections = 16;

} // namespace

void TarvoWidget::handleInfoSignal(const RpcMessage &message)
{
    if (!message.body.value(KeyClientInfoType).empty())
        refresh();
}

void TarvoWidget::handleEventSignal(const RpcMessage &message)
{
    const CommandMessage &event = message.body;
    const std::string_view type = event.value(KeyClientEventType);
    if (type.empty())
        return;
    if (type == EventClientAudioLevels) {
        handleAudioLevels(event);
        return;
    }
    if (type == EventClientDeviceStatus) {
        handleDeviceStatus(event);
    } else if (type == EventClientAvailableNetworks) {
        QStringList networks =
            WireRecords::records(event, KeyClientAvailableNetworks, WireRecords::maxNetworks);
        networks.append(QStringLiteral("aoip"));
        takeAvailableNetworks(networks);
    } else if (type == EventClientDefaultNetwork) {
        const QString network = fieldText(event, KeyNetwork);
        if (!network.isEmpty() && network != defaultNetwork) {
            setDefaultNetwork(network);
            sendListCodingPresets(CodecMode::Single);
            sendListCodingPresets(CodecMode::Double);
        }
    } else if (type == EventClientSecondaryNetwork) {
        const QString network = fieldText(event, KeyNetwork);
        if (!network.isEmpty() && network != secondaryNetwork)
            TarvoAbstractDevice::setSecondaryNetwork(network);
    } else if (type == EventClientDefaultCodec) {
        handleDefaultCodec(event);
    } else if (type == EventClientTextField) {
        handleTextField(event);
        return;
    } else if (type == EventClientCommStatus) {
        if (!handleCommStatus(event))
            return;
    } else if (type == EventClientSipRegistration) {
        const int account = event.value(KeySipAccount) == ValueSipAccount2 ? 2 : 1;
        TarvoAbstractDevice::setSipRegistration(account, event.value(KeyClientSipRegistration) == ValueRegistered,
                                                fieldText(event, KeySipRegistrationError));
    } else {
        return;
    }
    refresh();
}

void TarvoWidget::handleDeviceStatus(const CommandMessage &event)
{
    const std::string_view state = event.value(KeyDeviceState);
    if (event.value(KeyConnectionState) != ValueConnected || state.empty()) {
        resetDevice(false);
        return;
    }
    switch (panelState) {
    case PanelState::PanelReady:
        setDeviceState(stringToInt(state));
        break;
    case PanelState::PanelInitializing:
        // The device has been identified since the first request: ask again
        // without forgetting what is in flight.
        if (stringToInt(state) >= 0 && !sendGetDeviceInfo())
            setPanelState(PanelState::PanelFailed);
        break;
    default:
        initialize();
        break;
    }
}

void TarvoWidget::handleDefaultCodec(const CommandMessage &event)
{
    const std::string_view mode = event.value(KeyClientCodecMode);
    if (mode == ValueSingle) {
        const std::string_view dstream = event.value(KeyClientDstreamMode);
        if (dstream == ValueDisabled)
            setDstreamMode(0);
        else if (dstream == ValueEnabled)
            setDstreamMode(1);
        setCodecMode(CodecMode::Single);
        setCodecCoding(1, CodingParameters::fromText(fieldText(event, KeyCodec1)));
        setCodecCoding(2, CodingParameters());
    } else if (mode == ValueDouble) {
        setDstreamMode(0);
        setCodecMode(CodecMode::Double);
        setCodecCoding(1, CodingParameters::fromText(fieldText(event, KeyCodec1)));
        setCodecCoding(2, CodingParameters::fromText(fieldText(event, KeyCodec2)));
    }
    setCodingPresets(1, codec1.codingPresets);
    setCodingPresets(2, codec2.codingPresets);
}

void TarvoWidget::handleTextField(const CommandMessage &event)
{
    const std::string_view codec = event.value(KeyCodec);
    const int index = codec == ValueCodec1 ? 1 : codec == ValueCodec2 ? 2 : 0;
    if (index == 0)
        return;
    const QString text = textFieldFromWire(event.value(KeyTextField));
    const int bit = index;
    QString &pushed = pushedText[index - 1];
    bool show;
    if (textFieldChanges & bit)
        // The operator's edit not yet pushed wins; it goes out at the next
        // push.
        show = false;
    else if (textPushPending & bit)
        // Only the echo of the operator's own push: leave the field and its
        // cursor alone.
        show = text != pushed;
    else
        show = text != codecWidget(index)->textFieldText() || text != pushed;
    if (show)
        showTextField(index, text);
    textPushPending &= ~bit;
    pushed.clear();
}

bool TarvoWidget::registerConnection(const CommandMessage &event)
{
    const int id = stringToInt(event.value(KeyId));
    const QString network = fieldText(event, KeyNetwork);
    const std::string_view link = event.value(KeyClientCommLink);
    const int status = commStatusFromText(fieldText(event, KeyClientCommStatus));
    if (link == ValueAudio) {
        if (status != CommStatus::Connecting && status != CommStatus::Connected)
            return false;
        const int direction = directionFromText(fieldText(event, KeyClientCommSource));
        if (direction != CallDirection::Outgoing && direction != CallDirection::Incoming)
            return false;
        auto created = std::make_unique<TarvoAudioConnection>(event.value(KeyCodec) == ValueCodec2 ? 1 : 0);
        created->startCall(direction, id, network, 0);
        const TarvoAudioConnection *call = adoptConnection(std::move(created));
        if (!call)
            return false;
        dropStaleConnections(*call);
        const bool incoming = direction == CallDirection::Incoming;
        logConnection(incoming ? "Registering incoming call" : "Registering outgoing call", id);
        if (incoming && soundsAllowed(*call))
            playIncomingCallSound();
        return true;
    }
    if (link == ValueData) {
        if (status != CommStatus::Connected)
            return false;
        const TarvoDataConnection *data = adoptConnection(TarvoDataConnection::connected(id, network));
        if (!data)
            return false;
        logConnection("Registering data connection", id);
        dropStaleConnections(*data);
        return true;
    }
    return false;
}

void TarvoWidget::dropStaleConnections(const TarvoBaseConnection &added)
{
    // A network carries one data link at a time: an older one on the network
    // of a new one has ended without its close reaching us.
    if (added.commLink == CommLink::Data) {
        QList<int> stale;
        for (const TarvoBaseConnection *connection : std::as_const(connections)) {
            if (connection != &added && connection->commLink == CommLink::Data
                && connection->network == added.network)
                stale.append(connection->id);
        }
        for (int id : std::as_const(stale)) {
            logConnection("Getting rid of stale data connection", id);
            removeConnection(id);
        }
    }
    // Beyond what a codec holds, the oldest (lowest id) go first.
    while (connections.size() > maxConnections) {
        auto oldest = connections.cbegin();
        if (oldest.value() == &added)
            ++oldest;
        logConnection("Getting rid of stale connection", oldest.key());
        removeConnection(oldest.key());
    }
}

bool TarvoWidget::handleCommStatus(const CommandMessage &event)
{
    const int id = stringToInt(event.value(KeyId));
    if (!findConnection(id) && !registerConnection(event))
        return false;
    TarvoBaseConnection *connection = findConnection(id);
    if (!connection || !connection->isLive())
        return false;
    if (!connection->update(event, false))
        return false;
    if (connection->commStatus == CommStatus::Disconnected) {
        if (connection->commLink == CommLink::Data) {
            logConnection("Getting rid of data connection", id);
        } else {
            logConnection("Getting rid of call", id);
            if (soundsAllowed(*connection))
                playHangupCallSound();
        }
        removeConnection(id);
    }
    return true;
}

// The codec panels that only display a codec play no sounds for its calls;
// the coordination line never does.
bool TarvoWidget::soundsAllowed(const TarvoBaseConnection &connection) const
{
    if (connection.commLink == CommLink::Audio)
        return !(options.widgetOptions & DeviceWidgetOptions::Codec1DisplayOnly);
    if (connection.commLink == CommLink::Audio2)
        return !(options.widgetOptions & DeviceWidgetOptions::Codec2DisplayOnly);
    return false;
}

void TarvoWidget::playIncomingCallSound()
{
    if (soundPlayer && !incomingCallSound.isEmpty())
        soundPlayer->play(incomingCallSound);
}

void TarvoWidget::playHangupCallSound()
{
    if (soundPlayer && !hangupCallSound.isEmpty())
        soundPlayer->play(hangupCallSound);
}

void TarvoWidget::handleAudioLevels(const CommandMessage &event)
{
    const int txLeft = meterValue(event, KeyTxLeft);
    const int txRight = meterValue(event, KeyTxRight);
    const int rxLeft = meterValue(event, KeyRxLeft);
    const int rxRight = meterValue(event, KeyRxRight);
    codecWidget1->setAudioLevels(txLeft, rxLeft, txRight, rxRight);
    codecWidget2->setAudioLevels(txRight, rxRight);
}

void TarvoWidget::setIncomingCallSound(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        incomingCallSound = path;
}

void TarvoWidget::setHangupCallSound(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        hangupCallSound = path;
}

void TarvoWidget::setDeviceState(int state)
{
    if (state != deviceState)
        TarvoAbstractDevice::setDeviceState(state);
}

void TarvoWidget::setDefaultNetwork(const QString &network)
{
    TarvoAbstractDevice::setDefaultNetwork(network);
    codecWidget1->selectNetwork(defaultNetwork);
    codecWidget2->selectNetwork(defaultNetwork);
}

void TarvoWidget::setAvailableNetworks(const QStringList &networks)
{
    TarvoAbstractDevice::setAvailableNetworks(networks);
    codecWidget1->fillNetworkCombo(availableNetworks);
    codecWidget2->fillNetworkCombo(availableNetworks);
}

void TarvoWidget::setCodecMode(int mode)
{
    TarvoAbstractDevice::setCodecMode(mode);
    // With codec 2 hidden in single mode, codec 1 shows both channels.
    if (options.widgetOptions & DeviceWidgetOptions::HideSecondInSingleMode)
        codecWidget1->setMetersStereo(codecMode != CodecMode::Double);
    codecWidget1->setCodecMode(codecMode);
    codecWidget2->setCodecMode(codecMode);
}
