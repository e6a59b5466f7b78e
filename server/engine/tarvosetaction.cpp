#include "tarvosetaction.h"

#include "codingparameters.h"
#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "tarvodevice.h"
#include "wiretext.h"

using namespace CommandKeywords;

namespace {

} // namespace

TarvoSetAction::TarvoSetAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , codecIndex(CommandKeywords::codecIndex(clientRequest.body.value(KeyCodec)))
{
}

void TarvoSetAction::execute(RpcConnection *connection)
{
    // The answer grows in the call record while the exchanges run.
    d->response = CommandMessage(CommandMessage::ParamKind);
    for (const auto &[key, value] : request.fields) {
        if (key == KeyTarget || key == KeyCodec)
            continue;
        if (codecIndex == 0)
            translateDeviceKey(key, value);
        else
            translateCodecKey(key, value);
    }
    if (networkFields.empty() && audioFields.empty()) {
        complete();
        notifyFinished();
        return;
    }
    sendRequest(connection);
}

void TarvoSetAction::translateDeviceKey(const std::string &key, const std::string &value)
{
    if (key == KeyClientDefaultNetwork) {
        networkFields.emplace(KeyDefaultNetwork, value);
    } else if (key == KeyClientCodecMode) {
        if (value == ValueSingle)
            audioFields.emplace(KeyCodecMode, ValueCmodeNormal);
        else if (value == ValueDouble)
            audioFields.emplace(KeyCodecMode, ValueCmodeDouble);
        else
            d->response.setField(key, Cause105InvalidValue, CommandMessage::InsertField);
    } else if (key == KeyCodec1) {
        // Decided by the model as it is now: "codec.1" sorts before
        // "codecMode", so a mode set in the same request does not count yet.
        const QString network = device->defaultNetwork;
        if (device->codecMode != CodecMode::Single) {
            audioFields.emplace(KeyDcodec1, value);
        } else if (!network.startsWith(QLatin1String("mobile."))) {
            audioFields.emplace(KeyCodec, value);
        } else {
            const std::string mobile = toWire(network);
            networkFields.emplace(KeyNetwork, mobile);
            const CodingParameters coding = CodingParameters::fromText(fromWire(value));
            if (coding.algorithm == CodingAlgorithm::MobileVoice) {
                networkFields.emplace(KeyMode, ValueGsmVoice);
            } else {
                networkFields.emplace(KeyMode, ValueData);
                audioFields.emplace(KeyIpCodec, value);
            }
        }
    } else if (key == KeyCodec2) {
        audioFields.emplace(KeyDcodec2, value);
    } else {
        d->response.setField(key, Cause102UnknownParameter, CommandMessage::InsertField);
    }
}

void TarvoSetAction::translateCodecKey(const std::string &key, const std::string &value)
{
    if (key != KeyTextField) {
        d->response.setField(key, Cause102UnknownParameter, CommandMessage::InsertField);
        return;
    }
    device->setTextField(codecIndex, textFieldFromWire(value));
}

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
    if (reply.type != RpcMessage::ResponseMessage) {
        setFailed(reply.errorCode);
        return;
    }
    const bool network = !networkFields.empty();
    CommandMessage::FieldMap &fields = network ? networkFields : audioFields;
    // A refusal without a value per key refuses every key of the exchange:
    // the model must never show a setting the codec did not take.
    const bool refused = reply.body.value(KeyReturn) != ReturnOk;
    std::string_view refusal = reply.body.value(KeyCause);
    if (refusal.empty())
        refusal = Cause200UnknownError;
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
