/*
 * Plays a codec's side of a command dialogue in two steps. answer() works out the reply to a
 * request, storing settings or registering a new call on the way; answered() then takes the same
 * request with that reply and sends the events that follow from it. The steps share activeCalls,
 * keyed by call id: connect() adds an entry, and answered() removes it after a disconnect or
 * clears them all at a reboot. Calling answered() first would find no new call to report.
 */
#include "codecactions.h"

#include "codingparameters.h"
#include "commandkeywords.h"
#include "simulatedcodec.h"
#include "wiretext.h"

#include <QTimer>

#include <algorithm>

using namespace CommandKeywords;

namespace {

// Long enough for the reply and the "rebooting" event to leave the socket
// before the link goes.
constexpr int rebootDelayMs = 20;

// The wire text is parsed in full, and an Invalid algorithm marks text that names no coding.
bool isCoding(const std::string &text)
{
    return CodingParameters::fromText(fromWire(text))
               .algorithm
           != CodingAlgorithm::Invalid;
}

} // namespace

// The owner is both the QObject parent, which deletes this object, and the codec that the methods
// read settings from and send events through.
CodecActions::CodecActions(SimulatedCodec *owner)
    : QObject(owner)
    , codec(owner)
{
}

// A later cause for the same key replaces the earlier one. An empty cause does not bring back the
// built-in checks: objection() returns it as it is, so the codec then takes any value for that
// key.
void CodecActions::setObjection(const std::string &key, const std::string &cause)
{
    objections[key] = cause;
}

// Actions other than connect and disconnect get a plain ok here, whatever their name; what they
// set off, if anything, happens in answered().
CommandMessage CodecActions::answer(const CommandMessage &request)
{
    if (request.kind == CommandMessage::ParamKind)
        return applySettings(request);
    const std::string_view action = request.value(KeyAction);
    if (action == ActionCon)
        return connect(request);
    if (action == ActionDcon)
        return disconnect(request);
    CommandMessage reply(request.kind);
    reply.setField(KeyReturn, ReturnOk);
    return reply;
}

// A failed request sets off nothing, so its events and changes are skipped as a whole.
void CodecActions::answered(const CommandMessage &request, const CommandMessage &reply)
{
    if (reply.value(KeyReturn) != ReturnOk)
        return;
    if (request.kind == CommandMessage::ParamKind) {
        // A default network taken (no objection under its key) that is a
        // mobile one: the codec reports how that network is registered.
        const std::string_view network = request.value(KeyDefaultNetwork);
        // A settings reply says ok even when single settings were refused, so the return field
        // alone does not tell whether the network was taken.
        if (request.value(KeyTarget) == TargetNetwork && !network.empty()
            && reply.value(KeyDefaultNetwork).empty())
            codec->reportMobileRegistration();
        return;
    }
    const std::string_view action = request.value(KeyAction);
    if (action == ActionSubscribe) {
        if (request.value(KeyInfo) == EventNetworkInfo)
            codec->reportMobileRegistration();
        return;
    }
    if (action == ActionCon) {
        // The id was given out by connect(), so it is read from the reply, not the request. A
        // reply whose id matches no active call sends no events.
        const int id = stringToInt(reply.value(KeyId));
        const auto it = activeCalls.find(id);
        if (it == activeCalls.end())
            return;
        if (it->second.commLink == ValueData) {
            sendCallEvent(id, it->second, EventDataConnected);
        } else {
            sendCallEvent(id, it->second, EventCallProceeding);
            sendCallEvent(id, it->second, EventCallActive);
            // The audio synchronises at once: a panel shows the call established.
            sendCallEvent(id, it->second, EventDspStatus);
        }
    } else if (action == ActionDcon) {
        const int id = stringToInt(request.value(KeyId));
        const auto it = activeCalls.find(id);
        if (it == activeCalls.end())
            return;
        // The copy is needed because erase() destroys the entry, while the event still has to
        // carry its link and network.
        const Call call = it->second;
        activeCalls.erase(it);
        sendCallEvent(id, call,
                      call.commLink == ValueData ? EventDataDisconnected : EventCallReleased);
    } else if (action == ActionRequest) {
        // A server that links again learns the calls in progress.
        for (const auto &[id, call] : activeCalls) {
            // The proceeding event is left out, since these calls were set up earlier; a data call
            // has just its connected event to repeat.
            if (call.commLink == ValueData) {
                sendCallEvent(id, call, EventDataConnected);
            } else {
                sendCallEvent(id, call, EventCallActive);
                sendCallEvent(id, call, EventDspStatus);
            }
        }
    } else if (action == ActionReboot) {
        // Sent directly and not through sendCallEvent(), so it goes out even when playingEvents is
        // off. The calls are dropped without release events.
        CommandMessage event(CommandMessage::EventKind);
        event.setField(KeyEventType, EventRebooting);
        codec->sendSignal(event);
        activeCalls.clear();
        // With the codec as context object, the timer's call is dropped if the codec is destroyed
        // before the delay ends.
        QTimer::singleShot(rebootDelayMs, codec, [target = codec]() { target->closeLink(); });
    }
}

// Each setting is judged on its own. With a valid codec mode and an unreadable coding in one
// request, the mode is stored, the reply carries the cause under the coding's key, and the return
// field still says ok.
CommandMessage CodecActions::applySettings(const CommandMessage &request)
{
    CommandMessage reply(CommandMessage::ParamKind);
    // A working copy, stored once after the loop. objection() reads the codec's own profile, so it
    // does not see values set earlier in the same request.
    CodecProfile profile = codec->profile();
    // The target decides which keys are kept: a coding sent to the network target is still checked
    // by objection(), but changes nothing.
    const bool network = request.value(KeyTarget) == TargetNetwork;
    for (const auto &[key, value] : request.fields) {
        if (key == KeyTarget)
            continue;
        const std::string refusal = objection(key, value);
        if (!refusal.empty()) {
            reply.setField(key, refusal);
            continue;
        }
        if (network && key == KeyDefaultNetwork)
            profile.defaultNetwork = value;
        else if (!network && key == KeyCodecMode)
            profile.codecMode = value;
        else if (!network && (key == KeyCodec || key == KeyIpCodec))
            profile.coding = value;
        else if (!network && key == KeyDcodec1)
            profile.coding1 = value;
        else if (!network && key == KeyDcodec2)
            profile.coding2 = value;
        // "network" and "mode" pick a mobile network's service: nothing to keep.
    }
    codec->setProfile(profile);
    reply.setField(KeyReturn, ReturnOk);
    return reply;
}

// The cause under which the codec refuses one setting; empty when it takes it.
std::string CodecActions::objection(const std::string &key, const std::string &value) const
{
    // Causes set from outside come before the checks below, so they can refuse a value that would
    // otherwise be valid.
    const auto it = objections.find(key);
    if (it != objections.end())
        return it->second;
    const CodecProfile &p = codec->profile();
    if (key == KeyDefaultNetwork || key == KeyNetwork) {
        if (std::find(p.networks.begin(), p.networks.end(), value) == p.networks.end())
            return std::string(Cause105InvalidValue);
    } else if (key == KeyCodecMode) {
        if (value != ValueCmodeNormal && value != ValueCmodeDouble)
            return std::string(Cause105InvalidValue);
    } else if (key == KeyCodec || key == KeyDcodec1 || key == KeyDcodec2 || key == KeyIpCodec) {
        if (!isCoding(value))
            return std::string(Cause105InvalidValue);
    } else if (key != KeyMode) {
        // KeyMode passes with any value; a key not named in this chain is refused as unknown.
        return std::string(Cause102UnknownParameter);
    }
    return std::string();
}

// Fills in what the request leaves out from the profile, checks the result and registers the call.
// The events wait for answered(), so the caller learns the id before they refer to it.
CommandMessage CodecActions::connect(const CommandMessage &request)
{
    CommandMessage reply(CommandMessage::DoKind);
    const CodecProfile &p = codec->profile();
    Call call;
    call.commLink = std::string(request.value(KeyCommLink));
    call.network = std::string(request.value(KeyNetwork));
    // Filled in before the checks, so a default network missing from the profile's list is refused
    // as well.
    if (call.network.empty())
        call.network = p.defaultNetwork;
    call.remoteAddress = std::string(request.value(KeyRemoteAddr));
    call.coding = std::string(request.value(KeyCodec));
    // In double mode the second audio link uses coding2 and any other link coding1; in other modes
    // all links share one coding.
    if (call.coding.empty()) {
        if (p.codecMode == ValueCmodeDouble)
            call.coding = call.commLink == ValueAudio2 ? p.coding2 : p.coding1;
        else
            call.coding = p.coding;
    }
    // The first failing check names the cause: a request lacking the address and naming an unknown
    // link reports the missing address.
    std::string_view cause;
    if (call.remoteAddress.empty())
        cause = Cause119RemoteAddressMissing;
    else if (call.commLink != TargetAudio && call.commLink != ValueAudio2
             && call.commLink != ValueData)
        cause = Cause105InvalidValue;
    else if (std::find(p.networks.begin(), p.networks.end(), call.network) == p.networks.end())
        cause = Cause002NetworkUnreachable;
    if (!cause.empty()) {
        reply.setField(KeyCause, cause);
        reply.setField(KeyReturn, ReturnError);
        return reply;
    }
    // A negative nextCallId means the call is accepted, but gets no id and no entry. Otherwise ids
    // count upwards: starting from 1, the first call gets 1 and the next 2.
    if (nextCallId >= 0) {
        const int id = nextCallId++;
        activeCalls[id] = call;
        reply.setField(KeyId, intToString(id));
    }
    reply.setField(KeyReturn, ReturnOk);
    return reply;
}

// Only checks the id. The call stays in activeCalls until answered(), which needs its data for the
// closing event.
CommandMessage CodecActions::disconnect(const CommandMessage &request)
{
    CommandMessage reply(CommandMessage::DoKind);
    // The test for an empty id keeps a request without one from matching a call through whatever
    // number stringToInt() makes of empty text.
    if (activeCalls.count(stringToInt(request.value(KeyId))) == 0 || request.value(KeyId).empty()) {
        reply.setField(KeyCause, Cause106InvalidId);
        reply.setField(KeyReturn, ReturnError);
        return reply;
    }
    reply.setField(KeyReturn, ReturnOk);
    return reply;
}

// Builds one event from the call's data, with fields depending on its type. A data call's
// connected event has just id, link and network; the active event adds the coding in both
// directions and the remote address.
void CodecActions::sendCallEvent(int id, const Call &call, std::string_view eventType)
{
    if (!playingEvents)
        return;
    CommandMessage event(CommandMessage::EventKind);
    event.setField(KeyEventType, eventType);
    event.setField(KeyId, intToString(id));
    event.setField(KeyCommLink, call.commLink);
    event.setField(KeyNetwork, call.network);
    if (eventType == EventCallActive || eventType == EventDspStatus) {
        event.setField(KeyCodecTx, call.coding);
        event.setField(KeyCodecRx, call.coding);
    }
    // Only the DSP event carries a state, and it reports synchronisation straight away.
    if (eventType == EventDspStatus)
        event.setField(KeyState, DspSync);
    if (eventType == EventCallProceeding || eventType == EventCallActive)
        event.setField(KeyRemoteAddr, call.remoteAddress);
    codec->sendSignal(event);
}
