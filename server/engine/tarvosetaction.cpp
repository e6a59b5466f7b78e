/*
 * Turns an operator's settings into codec fields, sends them and applies to the device model what
 * the codec accepted. execute() sorts the settings into networkFields and audioFields, or answers
 * refusals straight into d->response. createRequest() and handleResponse() then share those two
 * maps as the work list: a map that still has entries is an exchange still to be done, and
 * clearing it moves the action on. With both maps empty, complete() ends the action.
 */
#include "tarvosetaction.h"

#include "codingparameters.h"
#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "tarvodevice.h"
#include "wiretext.h"

using namespace CommandKeywords;

TarvoSetAction::TarvoSetAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , settings(DeviceSetRequest::read(clientRequest.body))
{
}

void TarvoSetAction::execute(RpcConnection *connection)
{
    // The answer grows in the call record while the exchanges run.
    d->response = CommandMessage(CommandMessage::ParamKind);
    // NoCodec means the request addresses the device as a whole. With a codec number,
    // translateCodecSettings() queues nothing for the codec, so such a request ends below without
    // an exchange.
    if (settings.codec == DeviceRequest::NoCodec)
        translateDeviceSettings();
    else
        translateCodecSettings();
    for (const std::string &key : settings.otherKeys)
        refuse(key, Cause102UnknownParameter);
    // With nothing to send no reply will ever reach handleResponse(), so the outcome must be set
    // and reported here.
    if (networkFields.empty() && audioFields.empty()) {
        complete();
        notifyFinished();
        return;
    }
    sendRequest(connection);
}

void TarvoSetAction::translateDeviceSettings()
{
    if (settings.defaultNetwork)
        networkFields.emplace(KeyDefaultNetwork, toWire(*settings.defaultNetwork));
    // A mode other than Single or Double has no codec value, so it is answered with a cause while
    // the other settings still go out.
    if (settings.codecMode) {
        if (*settings.codecMode == CodecMode::Single)
            audioFields.emplace(KeyCodecMode, ValueCmodeNormal);
        else if (*settings.codecMode == CodecMode::Double)
            audioFields.emplace(KeyCodecMode, ValueCmodeDouble);
        else
            refuse(KeyClientCodecMode, Cause105InvalidValue);
    }
    if (settings.coding1)
        translateCoding1(*settings.coding1);
    if (settings.coding2)
        audioFields.emplace(KeyDcodec2, toWire(*settings.coding2));
    if (settings.textField)
        refuse(KeyTextField, Cause102UnknownParameter);
}

// Picks the codec key for codec 1's coding. Any mode but Single uses KeyDcodec1; Single uses
// KeyCodec, unless the default network starts with "mobile.". There the service is chosen first
// through the network fields, and a coding other than MobileVoice follows as KeyIpCodec in the
// audio request, so that one setting costs two exchanges.
void TarvoSetAction::translateCoding1(const QString &coding)
{
    // Decided by the model as it is now: a mode set in the same request
    // counts only once the codec has taken it.
    const QString network = device->defaultNetwork;
    if (device->codecMode != CodecMode::Single) {
        audioFields.emplace(KeyDcodec1, toWire(coding));
    } else if (!network.startsWith(QLatin1String("mobile."))) {
        audioFields.emplace(KeyCodec, toWire(coding));
    } else {
        networkFields.emplace(KeyNetwork, toWire(network));
        // MobileVoice is fully expressed by the voice service, so no audio field is queued for it.
        if (CodingParameters::fromText(coding).algorithm == CodingAlgorithm::MobileVoice) {
            networkFields.emplace(KeyMode, ValueGsmVoice);
        } else {
            networkFields.emplace(KeyMode, ValueData);
            audioFields.emplace(KeyIpCodec, toWire(coding));
        }
    }
}

void TarvoSetAction::translateCodecSettings()
{
    // A codec has its free text; everything else belongs to the device.
    if (settings.textField)
        device->setTextField(settings.codec, *settings.textField);
    if (settings.defaultNetwork)
        refuse(KeyClientDefaultNetwork, Cause102UnknownParameter);
    if (settings.codecMode)
        refuse(KeyClientCodecMode, Cause102UnknownParameter);
    if (settings.coding1)
        refuse(KeyCodec1, Cause102UnknownParameter);
    if (settings.coding2)
        refuse(KeyCodec2, Cause102UnknownParameter);
}

void TarvoSetAction::refuse(std::string_view key, std::string_view cause)
{
    d->response.setField(key, cause, CommandMessage::InsertField);
}

// Returns false once both maps are empty, which means there is no further request. The
// network-before-audio order must match the test in handleResponse(), which works out from the
// same maps which request a reply belongs to.
bool TarvoSetAction::createRequest(CommandMessage &body, int &timeoutSeconds)
{
    const CommandMessage::FieldMap *fields = nullptr;
    std::string_view target;
    if (!networkFields.empty()) {
        fields = &networkFields;
        target = TargetNetwork;
    } else if (!audioFields.empty()) {
        fields = &audioFields;
        target = TargetAudio;
    } else {
        return false;
    }
    body = CommandMessage(CommandMessage::ParamKind);
    body.setField(KeyTarget, target);
    body.mergeFields(*fields, CommandMessage::InsertField);
    timeoutSeconds = rpcDefaultTimeout;
    return true;
}

void TarvoSetAction::handleResponse(const RpcMessage &reply)
{
    // Fails the whole action. Network settings applied after an earlier reply stay in the model,
    // because the codec did take them.
    if (reply.type != RpcMessage::ResponseMessage) {
        setFailed(reply.errorCode);
        return;
    }
    // Must be read before the maps change: networkFields still has entries exactly when the
    // network request is the one being answered.
    const bool network = !networkFields.empty();
    CommandMessage::FieldMap &fields = network ? networkFields : audioFields;
    // A refusal without a value per key refuses every key of the exchange:
    // the model must never show a setting the codec did not take.
    const bool refused = reply.body.value(KeyReturn) != ReturnOk;
    std::string_view refusal = reply.body.value(KeyCause);
    if (refusal.empty())
        refusal = Cause200UnknownError;
    // Each key sent is judged by itself. A value under the key in the reply is the codec's
    // objection and is passed on; without one, a refused exchange gives the key the general cause,
    // and an accepted exchange applies the value sent. One objection therefore doesn't stop the
    // other keys from being applied.
    for (const auto &[key, value] : fields) {
        const std::string_view objection = reply.body.value(key);
        if (!objection.empty()) {
            d->response.setField(key, objection, CommandMessage::InsertField);
        } else if (refused) {
            d->response.setField(key, refusal, CommandMessage::InsertField);
        } else if (network) {
            applyNetworkKey(key, value);
        } else {
            applyAudioKey(key, value);
        }
    }
    // Marks this exchange as done. Without it createRequest() would pick the same fields again.
    fields.clear();
    if (networkFields.empty() && audioFields.empty())
        complete();
}

void TarvoSetAction::applyNetworkKey(const std::string &key, const std::string &value)
{
    // "network" and "mode" only choose the mobile network's service.
    if (key == KeyDefaultNetwork)
        device->setDefaultNetwork(fromWire(value));
}

void TarvoSetAction::applyAudioKey(const std::string &key, const std::string &value)
{
    // Treating every other value as Double holds because translateDeviceSettings() queues no
    // values but these two for this key.
    if (key == KeyCodecMode)
        device->setCodecMode(value == ValueCmodeNormal ? CodecMode::Single : CodecMode::Double);
    else if (key == KeyCodec || key == KeyDcodec1)
        device->codec1.coding = CodingParameters::fromText(fromWire(value));
    else if (key == KeyDcodec2)
        device->codec2.coding = CodingParameters::fromText(fromWire(value));
}

// Sets the outcome; the caller reports it (execute) or the base class does
// (after handleResponse).
void TarvoSetAction::complete()
{
    d->response.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    setCompleted();
}
