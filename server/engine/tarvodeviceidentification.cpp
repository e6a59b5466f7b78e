/*
 * Takes a codec from unknown to ready through a chain of queued commands. start() asks for the
 * device data; each reply handler stores its share in the device's model or identity and queues
 * the next request, up to the SIP states. Then subscribeEvents() queues the closing commands in
 * one go, with a marker last whose completion reports the device as identified. The order matters,
 * because model, options and networks read early shape later requests. A failure up to the SIP
 * states ends identification, while failures in the closing commands and in the later network
 * polls are tolerated.
 */
#include "tarvodeviceidentification.h"

#include "codecidentity.h"
#include "commandkeywords.h"
#include "devicelistrequest.h"
#include "networkid.h"
#include "rpcdelegatecall.h"
#include "tarvodataconnection.h"
#include "tarvodevice.h"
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
    // Decides whether requestPresetChecks() also queues the check for mode 1. With a network of
    // any other type only mode 0 is checked.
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

// One row for each known codec. The row's position is stored as the device model, and the handlers
// below compare it with the fixed numbers 1, 2, 3 and 14, so a new row belongs at the end;
// inserting one earlier would shift those meanings.
struct ModelRow
{
    // Compared with the codec's reply exactly, as a whole and with case.
    const char *device;
    // Kept as the identity's model text. It can differ from the device text: "dranselip" becomes
    // "dransel4g", while "dranseleth" becomes "dranselip", so the two columns must not be mixed
    // up.
    const char *modelText;
    // False skips the options request whatever the build date; the options are then set by
    // handleGetDeviceReply().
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

// Keeps only the reference and sends nothing, so the owner must outlive this object.
TarvoDeviceIdentification::TarvoDeviceIdentification(Device &owner)
    : device(owner)
{
}

void TarvoDeviceIdentification::start()
{
    // Values of an earlier run go first, so a repeated identification does not build on them.
    model().reset();
    device.identificationStarted();
    // Set before the first command is queued: if that fails at once, IdentificationFailed is the
    // state that remains.
    model().setDeviceState(TarvoDevice::Identifying);
    if (!sendGetDevice())
        model().setDeviceState(TarvoDevice::IdentificationFailed);
}

// True says only that the command stands in the queue. A refusal by the codec shows later, when
// the reply handler tests isOk().
bool TarvoDeviceIdentification::queue(std::string_view text, int requestCode)
{
    return isQueued(device.sendCommand(text, requestCode));
}

// Sends the same text as sendListDefaultNetwork() but under its own code, so that the reply
// refreshes the network list without continuing the chain or failing the device.
bool TarvoDeviceIdentification::pollNetworks()
{
    return queue("PARAM;target:network;LIST:default_network;",
                 TarvoDevice::PollNetworksCode);
}

bool TarvoDeviceIdentification::sendGetDevice()
{
    return queue("PARAM;target:general;GET:device;GET:version;GET:builddate;",
                 TarvoDevice::GetDeviceCode);
}

// Queued only if handleGetDeviceReply() finds that both the model and the build date allow it.
bool TarvoDeviceIdentification::sendListDeviceOpts()
{
    return queue("PARAM;target:general;LIST:device_opts;",
                 TarvoDevice::ListDeviceOptsCode);
}

// The paths with and without an options request meet again here.
bool TarvoDeviceIdentification::sendListDefaultNetwork()
{
    return queue("PARAM;target:network;LIST:default_network;",
                 TarvoDevice::ListDefaultNetworkCode);
}

bool TarvoDeviceIdentification::sendGetDefaultNetwork()
{
    std::string codecText = "PARAM;target:network;GET:default_network;";
    // The secondary network is asked for only with the multi-stream option, so the options must be
    // settled before this step.
    if (identity().deviceOptions & TarvoDevice::IpDstreamMulti)
        codecText += "GET:secondary_network;";
    return queue(codecText, TarvoDevice::GetDefaultNetworkCode);
}

bool TarvoDeviceIdentification::sendGetCodecMode()
{
    std::string codecText = "PARAM;target:audio;GET:codec_mode;";
    // Without the dual-stream option the mode is not asked for, and handleGetCodecModeReply() then
    // reads the absent field as 0.
    if (identity().deviceOptions & TarvoDevice::IpDstream)
        codecText += "GET:dstream_mode;";
    return queue(codecText, TarvoDevice::GetCodecModeCode);
}

bool TarvoDeviceIdentification::sendGetCodec()
{
    return queue("PARAM;target:audio;GET:codec;GET:codec_tx;GET:codec_rx;",
                 TarvoDevice::GetCodecCode);
}

bool TarvoDeviceIdentification::sendGetDoubleCodec()
{
    return queue("PARAM;target:audio;GET:dcodec_1;GET:dcodec_2;GET:dcodec_tx_1;"
                 "GET:dcodec_rx_1;GET:dcodec_tx_2;GET:dcodec_rx_2;",
                 TarvoDevice::GetDoubleCodecCode);
}

// The version travels with the SIP state because it decides whether a second account is asked
// about next.
bool TarvoDeviceIdentification::sendGetSipState()
{
    return queue("PARAM;target:network;GET:sip_state;GET:eim_version;",
                 TarvoDevice::GetSipStateCode);
}

bool TarvoDeviceIdentification::sendGetSipState2()
{
    return queue("PARAM;target:network;network:aoip;GET:sip_state2;GET:sip_state_cause2;",
                 TarvoDevice::GetSipState2Code);
}

// Returns true whatever the queueing brings, since a subscription that fails must not end
// identification.
bool TarvoDeviceIdentification::sendDoSubscribe(const QString &infoType)
{
    CommandMessage request(CommandMessage::DoKind);
    request.setField(KeyAction, ActionSubscribe);
    request.setField(KeyInfo, toWire(infoType));
    device.queueOwnRequest(request, TarvoDevice::DoSubscribeCode);
    return true;
}

// For subscriptions that need more than an info type, such as the audio levels with their port and
// period.
bool TarvoDeviceIdentification::sendDoSubscribe(const CommandMessage::FieldMap &fields)
{
    CommandMessage request(CommandMessage::DoKind);
    request.setField(KeyAction, ActionSubscribe);
    request.mergeFields(fields, CommandMessage::InsertField);
    device.queueOwnRequest(request, TarvoDevice::DoSubscribeCode);
    return true;
}

// Makes the codec report its calls as events, which the device's event handling then turns into
// connections.
bool TarvoDeviceIdentification::sendDoRequestCommEvents()
{
    return queue("DO;action:request;event_type:comm_events;",
                 TarvoDevice::DoRequestCommEventsCode);
}

// Collects the server's presets, in the order of their names, and has the codec check them for one
// mode. With five presets, one of them MobileVoice, mode 0 checks five and mode 1 checks four.
bool TarvoDeviceIdentification::requestCodingPresets(int mode)
{
    QList<CodingPreset> candidates;
    const QMap<QString, CodingParameters> &presets = device.codingPresets();
    for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
        if (mode == 1 && it.value().algorithm == CodingAlgorithm::MobileVoice)
            continue;
        // The map holds the name only as its key, so it has to be copied into the preset by hand.
        CodingPreset preset(it.value());
        preset.name = it.key();
        candidates.append(preset);
    }
    device.queueCodingPresetsCheck(mode, candidates);
    return true;
}

bool TarvoDeviceIdentification::sendGetMobileId(const QString &network)
{
    // Built field by field: the network text comes from the codec and is
    // escaped, not pasted into a command text.
    CommandMessage request(CommandMessage::ParamKind);
    request.setField(KeyTarget, TargetNetwork);
    // handleGetMobileIdReply() reads the network back from this field of the finished request, so
    // it must stay part of the command.
    request.setField(KeyNetwork, toWire(network));
    request.setField(KeyMode, ValueData);
    request.addGet(KeyId);
    return isQueued(device.queueOwnRequest(request, TarvoDevice::GetMobileIdCode));
}

// The marker stands behind everything queued so far; when its turn comes, initializeCompleted()
// declares the device identified.
void TarvoDeviceIdentification::sendInitializationEnd()
{
    device.queueChainEnd();
}

// Queues the closing commands without waiting for replies in between. Their results are ignored
// here, so a codec that lacks one of these features still becomes ready.
void TarvoDeviceIdentification::subscribeEvents()
{
    sendDoSubscribe(fromWire(EventSipRegistration));
    // The same version test as in handleGetSipStateReply(): the second account is subscribed to
    // only where its state was also read.
    if (identity().eimVersion > lastEimWithoutSip2)
        sendDoSubscribe(fromWire(EventSipRegistration2));
    sendDoSubscribe(fromWire(EventNetworkInfo));
    CommandMessage::FieldMap levels;
    levels.emplace(std::string(KeyEventType), std::string(EventAudioLevels));
    levels.emplace(std::string(KeyPort), std::to_string(device.audioLevelPort()));
    levels.emplace(std::string(KeyPeriod), std::string(audioLevelPeriod));
    sendDoSubscribe(levels);
    sendDoRequestCommEvents();
    requestPresetChecks();
    // as_const keeps the loop from detaching, and so copying, Qt's implicitly shared list.
    for (const QString &network : std::as_const(model().availableNetworks)) {
        // Only mobile networks are asked for the id of a running data connection; the others are
        // recognised by lacking this prefix.
        if (network.startsWith(QLatin1String("mobile.")))
            sendGetMobileId(network);
    }
    // Must stay last: a command queued after the marker would still be open when the device is
    // reported as identified.
    sendInitializationEnd();
}

void TarvoDeviceIdentification::requestPresetChecks()
{
    requestCodingPresets(0);
    if (allowsDoubleCodec(model().defaultNetwork))
        requestCodingPresets(1);
}

// The chain's handlers use it twice: first on the reply, returning if it is false, and at the end
// on whether the next request could be queued. Either failure leaves the same final state.
bool TarvoDeviceIdentification::keepIdentifying(bool stepDone)
{
    if (!stepDone)
        model().setDeviceState(TarvoDevice::IdentificationFailed);
    return stepDone;
}

// Stores what the codec says about itself and picks the next step: its options if it can list
// them, otherwise straight on to the networks.
void TarvoDeviceIdentification::handleGetDeviceReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    const std::string_view deviceText = reply.body.value(KeyDevice);
    // Also holds for a device text missing from the table: its model stays unset here, but its
    // options are still asked for if the build date allows.
    bool optionsAsked = true;
    for (int index = 0; index < int(std::size(models)); ++index) {
        if (deviceText == models[index].device) {
            model().setDeviceModel(index);
            identity().modelText = QString::fromLatin1(models[index].modelText);
            optionsAsked = models[index].optionsAsked;
            break;
        }
    }
    const std::string_view version = reply.body.value(KeyVersion);
    if (!version.empty())
        identity().versionText = fromWire(version);
    // A missing text or one in another format gives an invalid date, which counts as too old for
    // the options request.
    const QDate buildDate =
        QDate::fromString(fromWire(reply.body.value(KeyBuildDate)), QStringLiteral("yyyy-MM-dd"));
    identity().buildDate = buildDate;

    bool queued = false;
    // The limit itself is included: a build of 2016-12-21 is asked for its options, one of
    // 2016-12-20 is not.
    if (optionsAsked && buildDate.isValid() && buildDate >= firstDateWithOptions) {
        queued = sendListDeviceOpts();
    } else {
        // Rows 2 and 3 are "tarvo5" and "tarvo5s". Without an options list they are credited with
        // ISDN double coding, every other model with no option at all.
        const bool isdnDouble = model().deviceModel == 2 || model().deviceModel == 3;
        identity().deviceOptions = isdnDouble ? TarvoDevice::IsdnDcodec : 0;
        queued = sendListDefaultNetwork();
    }
    keepIdentifying(queued);
}

// Translates the codec's list of option names into bits. Unknown names are skipped, and a name
// given twice sets the same bit again.
void TarvoDeviceIdentification::handleListDeviceOptsReply(RpcDelegateCall *,
                                                          const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    std::vector<std::string> items;
    splitCommaList(reply.body.value(KeyDeviceOpts), items);
    int &options = identity().deviceOptions;
    const int deviceModel = model().deviceModel;
    // The bits are only ever added below, so those of an earlier identification have to be cleared
    // first.
    options = 0;
    for (const std::string &item : items) {
        const std::string_view name(item);
        if (name == OptionIsdnDcodec) {
            options |= TarvoDevice::IsdnDcodec;
        } else if (name == OptionIpDcodec) {
            options |= TarvoDevice::IpDcodec;
        } else if (name == OptionIpDsipsvr) {
            options |= TarvoDevice::IpDsipsvr;
        } else if (name.substr(0, OptionIpDstreamPrefix.size()) == OptionIpDstreamPrefix) {
            // The number after the prefix is the count of streams: 0 sets nothing, 1 sets
            // IpDstream, and 2 or more sets IpDstreamMulti as well. The later requests for
            // dual-stream mode and secondary network depend on these bits.
            const int streams = stringToInt(name.substr(OptionIpDstreamPrefix.size()));
            if (streams >= 1)
                options |= TarvoDevice::IpDstream;
            if (streams >= 2)
                options |= TarvoDevice::IpDstreamMulti;
        } else if (name.substr(0, OptionHardwarePrefix.size()) == OptionHardwarePrefix) {
            // Only the two lowest bits count, and the value wanted depends on the model: 5 & 3 is
            // 1 and fits row 1, "kelvo+s"; 7 & 3 is 3 and fits row 14, "brellix". The model must
            // therefore be known before the options are read.
            const int hardware = stringToInt(name.substr(OptionHardwarePrefix.size()));
            if ((deviceModel == 1 && (hardware & 3) == 1) || (deviceModel == 14 && (hardware & 3) == 3))
                options |= TarvoDevice::Hardware;
        }
    }
    keepIdentifying(sendListDefaultNetwork());
}

void TarvoDeviceIdentification::handleListDefaultNetworkReply(RpcDelegateCall *,
                                                              const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    // Empty entries are dropped, so a reply of nothing but commas counts as an empty list.
    model().setAvailableNetworks(
        fromWire(reply.body.value(KeyDefaultNetwork)).split(QLatin1Char(','), Qt::SkipEmptyParts));
    // A codec that offers no network fails here, and the && keeps the next request from being
    // queued for it.
    keepIdentifying(!model().availableNetworks.isEmpty() && sendGetDefaultNetwork());
}

void TarvoDeviceIdentification::handleGetDefaultNetworkReply(RpcDelegateCall *,
                                                             const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    model().setDefaultNetwork(fromWire(reply.body.value(KeyDefaultNetwork)));
    // If the secondary network was not asked for, the field is absent and an empty text is stored.
    model().setSecondaryNetwork(fromWire(reply.body.value(KeySecondaryNetwork)));
    // A default network is required to go on; a secondary one is not.
    keepIdentifying(!model().defaultNetwork.isEmpty() && sendGetCodecMode());
}

void TarvoDeviceIdentification::handleGetCodecModeReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    const std::string_view mode = reply.body.value(KeyCodecMode);
    // Stays false for a mode that is neither normal nor double, which ends identification as
    // failed.
    bool queued = false;
    if (mode == ValueCmodeNormal) {
        model().setDstreamMode(reply.body.value(KeyDstreamMode) == ValueEnabled ? 1 : 0);
        model().setCodecMode(CodecMode::Single);
        queued = sendGetCodec();
    } else if (mode == ValueCmodeDouble) {
        // Double mode has no dual streaming, just as in the device's handling of codec events.
        model().setDstreamMode(0);
        model().setCodecMode(CodecMode::Double);
        queued = sendGetDoubleCodec();
    }
    keepIdentifying(queued);
}

void TarvoDeviceIdentification::handleGetCodecReply(RpcDelegateCall *, const RpcMessage &reply)
{
    const std::string_view coding = reply.body.value(KeyCodec);
    if (!keepIdentifying(isOk(reply) && !coding.empty()))
        return;
    model().codec1.coding = CodingParameters::fromText(fromWire(coding));
    // In single mode the second codec is unused, so its coding is emptied instead of keeping an
    // old value.
    model().codec2.coding = CodingParameters();
    keepIdentifying(sendGetSipState());
}

// Both codings are required: with one of them missing neither is stored, and identification fails.
void TarvoDeviceIdentification::handleGetDoubleCodecReply(RpcDelegateCall *,
                                                          const RpcMessage &reply)
{
    const std::string_view coding1 = reply.body.value(KeyDcodec1);
    const std::string_view coding2 = reply.body.value(KeyDcodec2);
    if (!keepIdentifying(isOk(reply) && !coding1.empty() && !coding2.empty()))
        return;
    model().codec1.coding = CodingParameters::fromText(fromWire(coding1));
    model().codec2.coding = CodingParameters::fromText(fromWire(coding2));
    keepIdentifying(sendGetSipState());
}

// Records the first SIP account and works out the version that decides whether there is a second
// one.
void TarvoDeviceIdentification::handleGetSipStateReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    const QString sipState = fromWire(reply.body.value(KeySipState));
    // This reply has one field for state and cause together. A text that is neither of the two
    // known states is therefore passed on as the cause of not being registered.
    if (sipState == fromWire(ValueRegistered))
        model().setSipRegistration(1, true, QString());
    else if (sipState == fromWire(ValueUnregistered))
        model().setSipRegistration(1, false, QString());
    else
        model().setSipRegistration(1, false, sipState);

    const QStringList parts =
        fromWire(reply.body.value(KeyEimVersion)).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // With fewer than three parts the version stays as it was; parts beyond the third are ignored.
    if (parts.size() >= 3) {
        const quint32 major = parts.at(0).toUInt(nullptr, 16);
        const quint32 minor = parts.at(1).toUInt(nullptr, 16);
        const quint32 patch = parts.at(2).toUInt(nullptr, 16);
        // Packs the parts so that versions compare as plain numbers. "2.0.10", read in
        // hexadecimal, gives 0x2000010, just above the limit 0x200000F, while "2.0.f" equals the
        // limit and has no second account. The masks keep a large minor or patch number from
        // spilling into the part above.
        identity().eimVersion = (major << 24) + ((minor & 0xFF) << 16) + (patch & 0xFFFF);
    }
    // The closing steps follow at once, or from handleGetSipState2Reply() after one more round
    // trip, but not from both.
    if (identity().eimVersion > lastEimWithoutSip2)
        sendGetSipState2();
    else
        subscribeEvents();
}

void TarvoDeviceIdentification::handleGetSipState2Reply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!keepIdentifying(isOk(reply)))
        return;
    // The second account's cause has a field of its own, so state and cause need no untangling
    // here.
    model().setSipRegistration(2, reply.body.value(KeySipState2) == ValueRegistered,
                               fromWire(reply.body.value(KeySipStateCause2)));
    subscribeEvents();
}

// Reached through the marker that subscribeEvents() queues last. The reply is not examined, since
// the marker's turn having come is the whole message.
void TarvoDeviceIdentification::initializeCompleted(RpcDelegateCall *, const RpcMessage &)
{
    device.identified();
}

void TarvoDeviceIdentification::handleDoSubscribeReply(RpcDelegateCall *, const RpcMessage &)
{
    // Not evaluated: a refused subscription leaves the device as it is.
}

void TarvoDeviceIdentification::handleDoRequestCommEventsReply(RpcDelegateCall *,
                                                               const RpcMessage &)
{
    // Not evaluated: the call states arrive as EVENTs, or not at all.
    device.callsRequested();
}

// Refreshes the network list of a running device. A refused poll leaves both list and device state
// alone, unlike the same list read during identification.
void TarvoDeviceIdentification::handlePollNetworksReply(RpcDelegateCall *, const RpcMessage &reply)
{
    if (!isOk(reply))
        return;
    const QStringList networks =
        fromWire(reply.body.value(KeyDefaultNetwork)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // An empty answer does not wipe out the networks already known.
    if (!networks.isEmpty())
        model().setAvailableNetworks(networks);
}

// Stores the presets the codec accepted for one mode. An OK reply without records empties that
// mode's list, while a refused one keeps the old list.
void TarvoDeviceIdentification::handleListCodingPresetsReply(RpcDelegateCall *command,
                                                             const RpcMessage &reply)
{
    if (!isOk(reply))
        return;
    QList<CodingPreset> presets;
    const QStringList records = fromWire(reply.body.value(KeyCodingPresets))
                                    .split(QLatin1Char(recordSeparator), Qt::SkipEmptyParts);
    for (const QString &record : records)
        presets.append(CodingPreset::fromText(record));
    // The mode is taken from the request being answered, so the replies to the two checks cannot
    // be mixed up.
    const int mode = DeviceListRequest::read(command->request).codecMode;
    if (mode == CodecMode::Single)
        model().codec1.codingPresets = presets;
    else if (mode == CodecMode::Double)
        model().codec2.codingPresets = presets;
}

// Records a mobile data connection that was already up when the codec was identified. Without an
// id in the reply there is nothing to record.
void TarvoDeviceIdentification::handleGetMobileIdReply(RpcDelegateCall *command,
                                                       const RpcMessage &reply)
{
    if (!isOk(reply))
        return;
    const QString network = fromWire(command->request.value(KeyNetwork));
    const std::string_view connectionId = reply.body.value(KeyId);
    if (network.isEmpty() || connectionId.empty())
        return;
    const int id = stringToInt(connectionId);
    // An event may have opened this connection in the meantime; the existing one stays, so an id
    // is not entered twice.
    if (model().findConnection(id))
        return;
    // The device hears of the connection only once the model has accepted it.
    if (const TarvoDataConnection *data =
            model().adoptConnection(TarvoDataConnection::connected(id, network)))
        device.connectionFound(*data);
}
