// TarvoDevice: identification and initialisation of the codec, and the network poll.

#include "tarvodevice.h"

#include "commandkeywords.h"
#include "networkid.h"
#include "rpcdelegatecall.h"
#include "tarvodataconnection.h"
#include "tarvodummycommand.h"
#include "tarvolistcodingpresets.h"
#include "wiretext.h"

using namespace CommandKeywords;

namespace {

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

void TarvoDevice::initialize()
{
    reset();
    learningCalls = true;
    setDeviceState(Identifying);
    if (!sendGetDevice())
        setDeviceState(IdentificationFailed);
}

bool TarvoDevice::pollNetworks()
{
    return isQueued(sendCommand("PARAM;target:network;LIST:default_network;", PollNetworksCode));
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
    releaseHeldHangups();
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
    const TarvoDataConnection *data = adoptConnection(TarvoDataConnection::connected(id, network));
    if (!data)
        return;
    if (server)
        broadcastEvent(commStatusEvent(*data));
}
