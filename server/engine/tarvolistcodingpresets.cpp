/*
 * Finds which coding presets a codec takes by asking about them one at a time. execute() either
 * settles the call at once or starts the exchange; createRequest() then builds each question from
 * the shared state, and handleResponse() consumes that state as answers arrive. A non-empty
 * mobileNetwork means the network question comes first, and after it the head of candidates is the
 * preset under test. Three candidates on a mobile default network thus take four requests. mode
 * and candidates must be set before execution.
 */
#include "tarvolistcodingpresets.h"

#include "commandkeywords.h"
#include "devicelistrequest.h"
#include "networkid.h"
#include "rpcasynccalldata.h"
#include "tarvodevice.h"
#include "wiretext.h"

using namespace CommandKeywords;

namespace {

// Code 200 is ambiguous: it counts as a cause only if the text is exactly the unknown-error text,
// otherwise the text is taken as a list of values.
bool isCauseText(std::string_view text)
{
    return causeCode(text) != 200 || text == Cause200UnknownError;
}

// Whether the whole number occurs in a list such as "32000,48000" or
// "64000/128000": every run of digits is one number.
bool listHasNumber(std::string_view list, int number)
{
    // For 128000 in "64000/128000", the run "64000" differs, the slash is skipped and the second
    // run matches. A negative number never matches, since its minus sign is in no run.
    const std::string wanted = std::to_string(number);
    std::size_t position = 0;
    while (position < list.size()) {
        while (position < list.size() && (list[position] < '0' || list[position] > '9'))
            ++position;
        const std::size_t start = position;
        while (position < list.size() && list[position] >= '0' && list[position] <= '9')
            ++position;
        if (position > start && list.substr(start, position - start) == wanted)
            return true;
    }
    return false;
}

} // namespace

TarvoListCodingPresets::TarvoListCodingPresets(int requestCode, TarvoDevice *owner)
    : RpcDelegateCall(requestCode, owner)
    , device(owner)
{
}

bool TarvoListCodingPresets::isAccepted(const CodingPreset &candidate, const CommandMessage &reply)
{
    // A non-empty sample rate field decides alone; bit rates are looked at only without one. A
    // candidate value of -1 takes any list that is not a cause.
    const std::string_view sampleRates = reply.value(KeySamplerate);
    if (!sampleRates.empty()) {
        if (isCauseText(sampleRates))
            return false;
        return candidate.sampleRate == -1 || listHasNumber(sampleRates, candidate.sampleRate);
    }
    const std::string_view bitRates = reply.value(KeyBitrate);
    if (bitRates.empty() || isCauseText(bitRates))
        return false;
    return candidate.bitRate == -1 || listHasNumber(bitRates, candidate.bitRate);
}

void TarvoListCodingPresets::execute(RpcConnection *connection)
{
    // Never sent: it names what is tested, for the device's reply handler.
    request = DeviceListRequest{mode == 1 ? CodecMode::Double : CodecMode::Single,
                                {std::string(KeyCodingPresets)}}
                  .body(device ? quint32(device->id) : 0);
    // mode starts at -1, so a call whose mode was never set ends here with an error before
    // anything is sent.
    if (mode != 0 && mode != 1) {
        d->response = CommandMessage(CommandMessage::ParamKind);
        d->response.setField(KeyCodingPresets, "", CommandMessage::InsertField);
        d->response.setField(KeyCause, Cause109NotSupported, CommandMessage::InsertField);
        d->response.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
        setCompleted();
        notifyFinished();
        return;
    }
    if (device && networkTypeFromText(device->defaultNetwork) == NetworkType::Mobile)
        mobileNetwork = toWire(device->defaultNetwork);
    // With nothing to ask, no reply will come to finish the call, so it is finished here.
    if (mobileNetwork.empty() && candidates.isEmpty()) {
        d->response = CommandMessage(CommandMessage::ParamKind);
        d->response.setField(KeyCodingPresets, "", CommandMessage::InsertField);
        complete();
        return;
    }
    sendRequest(connection);
}

bool TarvoListCodingPresets::createRequest(CommandMessage &body, int &timeoutSeconds)
{
    timeoutSeconds = rpcDefaultTimeout;
    body = CommandMessage(CommandMessage::ParamKind);
    if (!mobileNetwork.empty()) {
        body.setField(KeyTarget, TargetNetwork);
        body.setField(KeyNetwork, mobileNetwork);
        body.addList(KeyMode);
        return true;
    }
    if (candidates.isEmpty())
        return false;
    // The candidate is only read here; handleResponse() removes it, which keeps it paired with its
    // reply.
    const CodingPreset &candidate = candidates.first();
    body.setField(KeyTarget, TargetAudio);
    body.setField(KeyCodecMode, mode == 0 ? ValueSingleCodec : ValueDoubleCodec);
    if (candidate.algorithm == CodingAlgorithm::MobileVoice && gsmVoice)
        body.setField(KeyNetwork, ValueGsmVoice);
    else
        body.setField(KeyNetwork,
                      device ? toWire(device->defaultNetwork) : std::string());
    body.setField(KeyAlg,
                  toWire(TarvoAlgorithm::algorithmToken(candidate.algorithm)));
    body.setField(KeyMode,
                  toWire(TarvoAlgorithm::audioModeToken(candidate.audioMode)));
    // A candidate at 48000 fixes that sample rate and asks for bit rates; one at -1 asks for the
    // sample rates instead.
    if (candidate.sampleRate >= 1) {
        body.setField(KeySamplerate, std::to_string(candidate.sampleRate));
        body.addList(KeyBitrate);
    } else {
        body.addList(KeySamplerate);
    }
    if (candidate.errorCorrection >= 0)
        body.addList(KeyErrorc);
    return true;
}

void TarvoListCodingPresets::handleResponse(const RpcMessage &reply)
{
    // One failed request ends the whole test, and presets accepted so far are not reported.
    if (reply.type != RpcMessage::ResponseMessage) {
        setFailed(reply.errorCode);
        return;
    }
    if (!mobileNetwork.empty()) {
        if (reply.body.value(KeyMode).find(ValueGsmVoice) != std::string_view::npos)
            gsmVoice = true;
        // Clearing the name moves createRequest() on to the candidates; left set, it would ask the
        // network question again.
        mobileNetwork.clear();
    } else if (!candidates.isEmpty()) {
        const CodingPreset candidate = candidates.takeFirst();
        if (isAccepted(candidate, reply.body))
            accepted.append(candidate);
        // The records are written once, after the last candidate, in testing order. If all were
        // refused, the field is empty.
        if (candidates.isEmpty()) {
            std::string records;
            for (const CodingPreset &preset : std::as_const(accepted)) {
                if (!records.empty())
                    records += recordSeparator;
                records += toWire(preset.toText());
            }
            d->response.setField(KeyCodingPresets, records, CommandMessage::InsertField);
        }
    }
    // While candidates remain, the call stays uncompleted for the next question.
    if (candidates.isEmpty()) {
        d->response.kind = CommandMessage::ParamKind;
        d->response.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
        setCompleted();
    }
}

// Ends a call that sent no request, so it must also notify, whereas handleResponse() only marks
// completion.
void TarvoListCodingPresets::complete()
{
    d->response.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    setCompleted();
    notifyFinished();
}
