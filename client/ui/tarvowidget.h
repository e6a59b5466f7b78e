#ifndef TARVO_CLIENT_TARVOWIDGET_H
#define TARVO_CLIENT_TARVOWIDGET_H

#include "devicegetrequest.h"
#include "devicelistrequest.h"
#include "devicesetrequest.h"
#include "devicewidgetoptions.h"
#include "elidedlabel.h"
#include "hangupcallrequest.h"
#include "requestcallsrequest.h"
#include "rpcmessage.h"
#include "setupcallrequest.h"
#include "tarvoabstractdevice.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>

#include <variant>

class CallSoundPlayer;
class CodecWidget;
class CodingParameters;
class QLabel;
class TarvoCallInfo;
class QPushButton;
class RpcAsyncCallWatcher;
class SlicedWork;
struct CommStatusEvent;
class TarvoClient;

// What a device panel tells its codec panels to show.
namespace PanelState {
enum : int { PanelNotConnected = 0, PanelInitializing = 1, PanelFailed = 2, PanelReady = 3 };
}

// The kinds of the requests a device panel sends, each with its reply handler.
namespace WidgetRequestKind {
enum : int {
    GetDeviceInfo = 0,
    ListCodec = 1,
    ListTextField = 2,
    GetNetworkConfig = 3,
    GetCodec = 4,
    ListDefaultNetwork = 5,
    DoRequestCalls = 6,
    ListCodingPresets = 7,
    GetSipRegistration = 8,
    SetDefaultNetwork = 9,
    SetCodecMode = 10,
    SetCodec = 11,
    SetTextField = 12,
    DoSetupCall = 13,
    DoHangupCall = 14
};
}

// A request a device panel sends, as it went out.
using PanelRequest = std::variant<DeviceGetRequest, DeviceListRequest, DeviceSetRequest,
                                  RequestCallsRequest, SetupCallRequest, HangupCallRequest>;

// One request the panel has sent and not yet seen answered.
struct PendingRequest
{
    int kind = -1;
    PanelRequest request;
};

// The panel of one configured codec device in the main window, and the
// client's model of that device: a title bar with the device and a Restart
// button above the panels of its two codecs. The panel keeps the model
// current from the server's replies and events and redraws its codec panels
// from it. Its source is split by concern: construction, state and presets
// here (tarvowidget.cpp), the request queue (tarvowidgetqueue.cpp), the
// initialisation (tarvowidgetinit.cpp) and the server's events
// (tarvowidgetevents.cpp) and the operator's commands
// (tarvowidgetcommands.cpp).
class TarvoWidget : public QFrame, public TarvoAbstractDevice
{
    Q_OBJECT

public:
    // The link is not owned and must outlive the panel.
    TarvoWidget(TarvoClient *client, unsigned id, const DeviceWidgetOptions &options,
                QWidget *parent = nullptr);
    ~TarvoWidget() override;

    // Starts the call and remembers it with its kind; false, with nothing
    // remembered, when the call could not be started.
    bool postRequest(const PanelRequest &request, int kind);
    // Resets the panel and starts the initialisation; true when its first
    // request went out.
    bool initialize();
    // Back to "Device not available"; full also forgets the codec names
    // shown and the calls about to be dialled. Calls in flight are
    // forgotten: their replies only release their watchers.
    void resetDevice(bool full);
    void setPanelState(int state);
    // Enables Restart by the panel state and redraws both codec panels.
    void refresh();
    // The codecs whose text field the operator changed (bit 1 codec 1,
    // bit 2 codec 2), cleared as they are taken.
    int takeTextFieldChanges();
    // The presets a codec panel offers: the single-mode list (kept as
    // codec 1's) or the double-mode list (codec 2's), by codec mode and
    // default network; an empty list for any other codec.
    const QList<CodingPreset> &codingPresetsFor(int codecIndex) const;
    // List 1 is the single-mode list, 2 the double-mode list.
    void setCodingPresets(int list, const QList<CodingPreset> &presets);
    void setCodecCoding(int codecIndex, const CodingParameters &coding);

    // Signals of the server about this device.
    void handleInfoSignal(const RpcMessage &message);
    void handleEventSignal(const RpcMessage &message);
    // Kept only when the path names an existing file.
    void setIncomingCallSound(const QString &path);
    void setHangupCallSound(const QString &path);
    // Through the player, when one is set and the path is stored.
    void playIncomingCallSound();
    void playHangupCallSound();

    // Model hooks: each stores through the base, then shows the change.
    void setDeviceState(int state) override;
    void setDefaultNetwork(const QString &network) override;
    void setAvailableNetworks(const QStringList &networks) override;
    void setCodecMode(int mode) override;

    // The requests the initialisation sends; each is true when its request
    // went out.
    bool sendGetDeviceInfo();
    bool sendListCodec();
    bool sendListTextField();
    bool sendGetNetworkConfig();
    // Fails the initialisation itself when the codec mode is not known.
    bool sendGetCodec();
    bool sendListDefaultNetwork();
    bool sendDoRequestCalls();
    // Mode 0 asks for codec 1's (single) list, 1 for codec 2's (double).
    bool sendListCodingPresets(int mode);
    bool sendGetSipRegistration(int account);

    // The operator's commands (tarvowidgetcommands.cpp). Each sender is
    // true when its request went out; the display shows the change at once
    // and the reply handler applies it to the model or restores the display.
    bool sendSetDefaultNetwork(const QString &network);
    void changeDefaultNetwork(CodecWidget *panel, const QString &network);
    bool sendSetCodecMode(int mode);
    bool sendSetCodec(int codecIndex, const QString &coding);
    void changeCodingPreset(CodecWidget *panel, const QString &coding);
    // Long form, as from the call history: network and transmit coding given.
    bool sendDoSetupCall(int codecIndex, const QStringList &numbers, const QString &network,
                         const CodingParameters &txCoding);
    // Short form: the codec's own network and coding.
    bool sendDoSetupCall(int codecIndex, const QStringList &numbers);
    bool sendDoHangupCall(int codecIndex, int callId);
    // The call button: dials callInfo's numbers, or hangs the live call up
    // after asking.
    void callOrHangUp(CodecWidget *panel, const TarvoCallInfo &callInfo);

    void handleSetDefaultNetworkReply(const DeviceSetRequest &request, const RpcMessage &reply);
    void handleSetCodecModeReply(const DeviceSetRequest &request, const RpcMessage &reply);
    void handleSetCodecReply(const DeviceSetRequest &request, const RpcMessage &reply);
    void handleDoSetupCallReply(const SetupCallRequest &request, const RpcMessage &reply);
    void handleDoHangupCallReply(const HangupCallRequest &request, const RpcMessage &reply);
    // Pushes a codec panel's free text to the server; false when it could
    // not go out, so that the caller keeps the change for a later try.
    bool sendSetTextField(int codecIndex);
    bool sendTextField1() { return sendSetTextField(1); }
    bool sendTextField2() { return sendSetTextField(2); }
    void handleSetTextFieldReply(const DeviceSetRequest &request, const RpcMessage &reply);
    // A SET reply that says "OK" may still carry the codec's objection.
    bool isAcceptedSetReply(const DeviceSetRequest &request, const RpcMessage &reply) const;

    unsigned deviceId() const { return unsigned(id); }
    int pendingRequestCount() const { return int(pendingRequests.size()); }
    // The codec panel of codec 1 or 2; null for any other index.
    CodecWidget *codecWidget(int codecIndex) const;

    TarvoClient *const client;
    const DeviceWidgetOptions options;
    unsigned deviceOptions = 0;
    int panelState = PanelState::PanelNotConnected;
    int textFieldChanges = 0;
    // Bit 1 codec 1, bit 2 codec 2: a push of that text field is in flight,
    // with the text pushed.
    int textPushPending = 0;
    QString pushedText[2];
    // Not owned; without one the panel plays no sound.
    CallSoundPlayer *soundPlayer = nullptr;
    // Not owned; with one, the replies are handled in its passes, in the
    // order they came, and otherwise as they come.
    SlicedWork *work = nullptr;
    QString modelName;
    QString deviceAddress;
    QString incomingCallSound;
    QString hangupCallSound;

    ElidedLabel *titleLabel;
    QPushButton *restartButton;
    CodecWidget *codecWidget1;
    CodecWidget *codecWidget2;

protected:
    // Runs the reply handler of a request's kind. The handlers of the
    // initialisation and of the operator's commands are added here as they
    // are built; a kind without a handler only leads to the refresh.
    virtual void handleReply(int kind, const PanelRequest &request, const RpcMessage &reply);

    // Runs the handler of an operator command's reply; false for a kind
    // that is not a command's.
    bool handleCommandReply(int kind, const PanelRequest &request, const RpcMessage &reply);

public slots:
    void rebootButtonClicked();

private slots:
    void messageCompleted(RpcAsyncCallWatcher *watcher);

private:
    // Handles the reply of a call still remembered.
    void takeReply(RpcAsyncCallWatcher *watcher);
    // Runs the handler with the request when it is of the handler's type.
    template <typename Request>
    void handleAs(const PanelRequest &request, const RpcMessage &reply,
                  void (TarvoWidget::*handler)(const Request &, const RpcMessage &))
    {
        if (const Request *sent = std::get_if<Request>(&request))
            (this->*handler)(*sent, reply);
    }
    void handleGetDeviceInfoReply(const DeviceGetRequest &request, const RpcMessage &reply);
    void handleListCodecReply(const DeviceListRequest &request, const RpcMessage &reply);
    void handleListTextFieldReply(const DeviceListRequest &request, const RpcMessage &reply);
    void handleGetNetworkConfigReply(const DeviceGetRequest &request, const RpcMessage &reply);
    void handleGetCodecReply(const DeviceGetRequest &request, const RpcMessage &reply);
    void handleListDefaultNetworkReply(const DeviceListRequest &request, const RpcMessage &reply);
    void handleDoRequestCallsReply(const RequestCallsRequest &request, const RpcMessage &reply);
    void handleListCodingPresetsReply(const DeviceListRequest &request, const RpcMessage &reply);
    void handleGetSipRegistrationReply(const DeviceGetRequest &request, const RpcMessage &reply);
    // Ends the initialisation in failure unless the next step went out.
    void continueWith(bool sent);
    // The codec panel offers the presets it had and shows the codec's coding.
    void restorePresets(int codecIndex);
    // A new list of available networks, taken only when it differs.
    void takeAvailableNetworks(const QStringList &networks);
    // Shows a text of the wire in the codec panel's text field, without
    // recording it as the operator's change.
    void showTextField(int codecIndex, const QString &text);

    void handleAudioLevels(const CommandMessage &event);
    void handleDeviceStatus(const CommandMessage &event);
    void handleDefaultCodec(const CommandMessage &event);
    void handleTextField(const CommandMessage &event);
    // False when the event is dropped and the panel not redrawn.
    bool handleCommStatus(const CommandMessage &event);
    bool registerConnection(const CommStatusEvent &record);
    // Drops the connections a newly added one shows to be stale, and the
    // oldest beyond a codec's few.
    void dropStaleConnections(const TarvoBaseConnection &added);
    bool soundsAllowed(const TarvoBaseConnection &connection) const;

    // Keyed by the call's own watcher, so that every reply reaches the
    // request it answers even when replies overtake each other.
    QHash<RpcAsyncCallWatcher *, PendingRequest> pendingRequests;
};

#endif // TARVO_CLIENT_TARVOWIDGET_H
