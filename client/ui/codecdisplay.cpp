/*
 * Turns the facts about one codec panel into a situation, a display state and a status text. of()
 * is a chain of tests in which the first match wins: device panel, single codec mode, readiness,
 * call, then what is still missing for a call. The wording for calls and for a codec that is not
 * ready comes from its helpers. Nothing is stored between calls.
 */
#include "codecdisplay.h"

#include "codingparameters.h"
#include "connectionenums.h"
#include "tarvoabstractdevice.h"

CodecDisplay CodecDisplay::display(Situation situation, int state, const QString &text)
{
    CodecDisplay result;
    result.situation = situation;
    result.state = state;
    result.statusText = text;
    return result;
}

QString CodecDisplay::notReadyText(int deviceState)
{
    switch (deviceState) {
    case TarvoAbstractDevice::NotRegistered:
    case 3: // has no name of its own
        return tr("Codec not registered on the network");
    case TarvoAbstractDevice::SimMissing:
        return tr("SIM missing");
    case TarvoAbstractDevice::SimLocked:
        return tr("SIM locked");
    case TarvoAbstractDevice::PinRequired:
        return tr("PIN required");
    default:
        return tr("Codec not ready");
    }
}

CodecDisplay CodecDisplay::callDisplay(int commStatus, int callStatus)
{
    using namespace CodecDisplayState;
    switch (commStatus) {
    case CommStatus::Connecting:
        if (callStatus == CallStatus::Ringing)
            return display(InCall, DisplayCallSetup, tr("Receiving an incoming call"));
        if (callStatus == CallStatus::CallRedial)
            return display(InCall, DisplayCallSetup, tr("Outgoing call redial pending"));
        // Any other call status while connecting is taken for an outgoing call, not only a
        // dialling one.
        return display(InCall, DisplayCallSetup, tr("Establishing an outgoing call"));
    case CommStatus::Connected:
        switch (callStatus) {
        case CallStatus::Established:
        case CallStatus::Negotiating:
            return display(InCall, DisplayCallSetup,
                           tr("Call in progress (%1)").arg(tr("negotiating")));
        case CallStatus::WaitingSync:
            return display(InCall, DisplayCallSetup,
                           tr("Call in progress (%1)").arg(tr("waiting for sync")));
        case CallStatus::SyncLost:
            return display(InCall, DisplaySyncLost,
                           tr("Call established (%1)").arg(tr("sync lost")));
        // Only the statuses above hold a connected call back from "synchronized"; an unknown one
        // counts as established.
        default:
            return display(InCall, DisplayCallEstablished,
                           tr("Call established (%1)").arg(tr("synchronized")));
        }
    // Every status but Connecting and Connected ends here, CommStatus::Invalid included.
    default:
        return display(Releasing, DisplayReleasing, tr("Releasing a call in progress"));
    }
}

CodecDisplay CodecDisplay::of(const Facts &facts)
{
    using namespace CodecDisplayState;
    if (!facts.devicePanelReady) {
        // States 0 to 2 pass through without a text, so the panel shows its default one. Any other
        // yields Unchanged with state -1.
        if (facts.devicePanelState >= DisplayNotConnected && facts.devicePanelState <= DisplayInitFailed)
            return display(FollowsDevicePanel, facts.devicePanelState);
        return CodecDisplay();
    }
    // Stands before the readiness and call tests, so panel 2 mirrors codec 1 whatever deviceState
    // and hasCall say.
    if (facts.codecIndex == 2 && facts.singleCodecMode) {
        return display(MirrorsFirstCodec, facts.firstCodecState,
                       tr("Single codec mode (%1)").arg(channelModeName(facts.firstCodecAudioMode)));
    }
    if (facts.deviceState != TarvoAbstractDevice::Ready)
        return display(CodecNotReady, DisplayNotReady, notReadyText(facts.deviceState));
    if (facts.hasCall)
        return callDisplay(facts.commStatus, facts.callStatus);
    // One missing item is named at a time, network before number before preset. Without a preset
    // the state is still DisplayReady; only the text differs.
    if (!facts.networkSelected)
        return display(Idle, DisplayNotReady, tr("No network is currently selected"));
    if (!facts.numberGiven)
        return display(Idle, DisplayReadyNoNumber, tr("No dialing number is currently entered"));
    if (!facts.presetSelected)
        return display(Idle, DisplayReady, tr("No preset is currently selected"));
    return display(Idle, DisplayReady, tr("Ready"));
}

QString CodecDisplay::channelModeName(int audioMode)
{
    switch (audioMode) {
    case AudioMode::DualMono:
        return tr("Dual mono");
    case AudioMode::Stereo:
        return tr("Stereo");
    case AudioMode::JointStereo:
        return tr("Joint stereo");
    default:
        return tr("Mono");
    }
}
