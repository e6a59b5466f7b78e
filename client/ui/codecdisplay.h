#ifndef TARVO_CLIENT_CODECDISPLAY_H
#define TARVO_CLIENT_CODECDISPLAY_H

#include <QCoreApplication>
#include <QString>

// The colour and default status text of a codec panel.
namespace CodecDisplayState {
enum : int {
    DisplayNotConnected = 0,
    DisplayInitializing = 1,
    DisplayInitFailed = 2,
    DisplayNotReady = 3,
    DisplayCallSetup = 4,
    DisplayCallEstablished = 5,
    DisplaySyncLost = 6,
    DisplayReleasing = 7,
    DisplayReadyNoNumber = 8,
    DisplayReady = 9
};
}

// What a codec panel shows, worked out from the model alone: which of its
// situations the panel is in, its display state and its status text. No
// widget is involved, so that a table of cases can drive it.
class CodecDisplay
{
    Q_DECLARE_TR_FUNCTIONS(CodecDisplay)

public:
    enum Situation {
        // The device panel is not ready and its state names no display
        // state: the panel stays as it is.
        Unchanged,
        // The device panel is not ready: the panel shows its state.
        FollowsDevicePanel,
        // Codec panel 2 while the device runs a single codec.
        MirrorsFirstCodec,
        // The codec is initialised but not ready (deviceState above 0).
        CodecNotReady,
        // A call on the panel's codec, being set up or up.
        InCall,
        // A call that is ending.
        Releasing,
        // No call: ready, or waiting for a network, a number or a preset.
        Idle
    };

    // What the panel knows when it redraws.
    struct Facts
    {
        bool devicePanelReady = false;
        int devicePanelState = CodecDisplayState::DisplayNotConnected;
        int codecIndex = 1;
        bool singleCodecMode = false;
        // Codec panel 1's display state and codec 1's audio mode.
        int firstCodecState = CodecDisplayState::DisplayNotConnected;
        int firstCodecAudioMode = 0;
        int deviceState = 0;
        // The codec's call, when it has one the codec has named.
        bool hasCall = false;
        int commStatus = 0;
        int callStatus = 0;
        // The panel's own lists and party.
        bool networkSelected = false;
        bool numberGiven = false;
        bool presetSelected = false;
    };

    Situation situation = Unchanged;
    int state = -1;
    // Empty: the default text of the state.
    QString statusText;

    static CodecDisplay of(const Facts &facts);
    // The name of an audio mode as the status line writes it.
    static QString channelModeName(int audioMode);

private:
    static CodecDisplay display(Situation situation, int state, const QString &text = QString());
    static QString notReadyText(int deviceState);
    static CodecDisplay callDisplay(int commStatus, int callStatus);
};

#endif // TARVO_CLIENT_CODECDISPLAY_H
