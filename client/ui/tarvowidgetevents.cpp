// The device panel's handling of the server's signals about its device, and
// the model hooks that show a changed value.
#include "tarvowidget.h"

#include "audiolevelsevent.h"
#include "audiolevelwidget.h"
#include "availablenetworksevent.h"
#include "callsoundplayer.h"
#include "codecwidget.h"
#include "commandkeywords.h"
#include "commstatusevent.h"
#include "connectionenums.h"
#include "connectionopening.h"
#include "defaultcodecevent.h"
#include "deviceevent.h"
#include "devicestatusevent.h"
#include "log.h"
#include "networkevent.h"
#include "sipregistrationevent.h"
#include "tarvobaseconnection.h"
#include "textfieldevent.h"
#include "wirerecords.h"

#include <QFileInfo>
#include <QPlainTextEdit>

using namespace CommandKeywords;

namespace {

// A level of the wire runs from 0 (full scale) down; 50 and beyond is
// silence, and a negative level reads as full scale. The peer's number is
// clamped before the subtraction, which would overflow on a very negative
// one. An absent level leaves its bar as it was.
int meterValue(std::string_view text)
{
    if (text.empty())
        return CodecWidget::KeepLevel;
    const int level = qBound(0, stringToInt(text), AudioLevelWidget::maxLevel);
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
    const std::string_view type = DeviceEvent::type(event);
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
            WireRecords::records(AvailableNetworksEvent::records(event), WireRecords::maxNetworks,
                                 AvailableNetworksEvent::listName());
        networks.append(QStringLiteral("aoip"));
        takeAvailableNetworks(networks);
    } else if (type == EventClientDefaultNetwork) {
        const QString network = NetworkEvent::read(event).network;
        if (!network.isEmpty() && network != defaultNetwork) {
            setDefaultNetwork(network);
            sendListCodingPresets(CodecMode::Single);
            sendListCodingPresets(CodecMode::Double);
        }
    } else if (type == EventClientSecondaryNetwork) {
        const QString network = NetworkEvent::read(event).network;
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
        const SipRegistrationEvent registration = SipRegistrationEvent::read(event);
        TarvoAbstractDevice::setSipRegistration(registration.account, registration.registered,
                                                registration.error);
    } else {
        return;
    }
    refresh();
}

void TarvoWidget::handleDeviceStatus(const CommandMessage &event)
{
    const DeviceStatusEvent status = DeviceStatusEvent::read(event);
    if (!status.connected || !status.deviceState) {
        resetDevice(false);
        return;
    }
    const int state = *status.deviceState;
    switch (panelState) {
    case PanelState::PanelReady:
        setDeviceState(state);
        break;
    case PanelState::PanelInitializing:
        // The device has been identified since the first request: ask again
        // without forgetting what is in flight.
        if (state >= 0 && !sendGetDeviceInfo())
            setPanelState(PanelState::PanelFailed);
        break;
    default:
        initialize();
        break;
    }
}

void TarvoWidget::handleDefaultCodec(const CommandMessage &event)
{
    const DefaultCodecEvent codec = DefaultCodecEvent::read(event);
    if (codec.codecMode == CodecMode::Single) {
        if (codec.dstreamMode)
            setDstreamMode(*codec.dstreamMode ? 1 : 0);
        setCodecMode(CodecMode::Single);
        setCodecCoding(1, CodingParameters::fromText(codec.codec1));
        setCodecCoding(2, CodingParameters());
    } else if (codec.codecMode == CodecMode::Double) {
        setDstreamMode(0);
        setCodecMode(CodecMode::Double);
        setCodecCoding(1, CodingParameters::fromText(codec.codec1));
        setCodecCoding(2, CodingParameters::fromText(codec.codec2));
    }
    setCodingPresets(1, codec1.codingPresets);
    setCodingPresets(2, codec2.codingPresets);
}

void TarvoWidget::handleTextField(const CommandMessage &event)
{
    const TextFieldEvent field = TextFieldEvent::read(event);
    const int index = field.codec;
    if (index == 0)
        return;
    const QString &text = field.text;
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

bool TarvoWidget::registerConnection(const CommStatusEvent &record)
{
    const int id = record.id;
    // The server tells of connections on their way down too: only a live
    // one is new to the panel.
    ConnectionOpening opening;
    opening.commLink = record.commLink;
    opening.id = id;
    opening.network = record.network;
    opening.direction = record.direction;
    opening.commStatus = record.commStatus;
    const TarvoBaseConnection *opened = adoptConnection(opening.open(ConnectionOpening::LiveReportsOnly));
    if (!opened)
        return false;
    if (opened->commLink == CommLink::Data) {
        logConnection("Registering data connection", id);
        dropStaleConnections(*opened);
        return true;
    }
    dropStaleConnections(*opened);
    const bool incoming = record.direction == CallDirection::Incoming;
    logConnection(incoming ? "Registering incoming call" : "Registering outgoing call", id);
    if (incoming && soundsAllowed(*opened))
        playIncomingCallSound();
    return true;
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
    const CommStatusEvent record = CommStatusEvent::read(event);
    const int id = record.id;
    if (!findConnection(id) && !registerConnection(record))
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
    const AudioLevelsEvent levels = AudioLevelsEvent::read(event);
    const int txLeft = meterValue(levels.txLeft);
    const int txRight = meterValue(levels.txRight);
    const int rxLeft = meterValue(levels.rxLeft);
    const int rxRight = meterValue(levels.rxRight);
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
