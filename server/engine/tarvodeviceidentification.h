#ifndef TARVO_TARVODEVICEIDENTIFICATION_H
#define TARVO_TARVODEVICEIDENTIFICATION_H

#include "codingparameters.h"
#include "codingpreset.h"
#include "commandmessage.h"
#include "rpcasynccall.h"

#include <QList>
#include <QMap>
#include <QString>

#include <string_view>

class RpcDelegateCall;
class RpcMessage;
class TarvoAbstractDevice;
class TarvoBaseConnection;
struct CodecIdentity;

// Identifies and initialises one device's codec through a chain of the
// device's own commands: each step's reply handler queues the next step
// while its own command is still at the head of the queue, and a step not
// done (a refused or incomplete reply, a request that could not be queued)
// ends identification as failed. It also reads the replies of the commands
// that keep the model current afterwards: the network poll, the coding-
// preset checks and the mobile links' ids. Owned by its device, whose chain
// operations hand their work to it; it reaches the device only through the
// interface below.
class TarvoDeviceIdentification
{
public:
    // What identification asks of the device it identifies: the model it
    // fills, what it learns besides, a queue for the chain's commands, and
    // word of the chain's milestones.
    class Device
    {
    public:
        // The shared model; its setters are the device's own hooks.
        virtual TarvoAbstractDevice &model() = 0;
        virtual CodecIdentity &identity() = 0;
        virtual const QMap<QString, CodingParameters> &codingPresets() const = 0;
        // The local port the codec is to send its audio levels to.
        virtual quint16 audioLevelPort() const = 0;

        // Queue the chain's commands, each under its request code, behind
        // every command already queued. A call whose error code is not 0
        // failed at once.
        virtual RpcAsyncCall sendCommand(std::string_view text, int requestCode) = 0;
        virtual RpcAsyncCall queueOwnRequest(const CommandMessage &request, int requestCode) = 0;
        // The check of the candidates for single (0) or double (1) mode.
        virtual void queueCodingPresetsCheck(int mode, const QList<CodingPreset> &candidates) = 0;
        // The marker behind the chain's last step.
        virtual void queueChainEnd() = 0;

        // The chain starts: the codec's calls are not known until it has
        // been asked for them.
        virtual void identificationStarted() = 0;
        // The codec has been asked for its calls.
        virtual void callsRequested() = 0;
        // The chain is done: the device is ready and polled from now on.
        virtual void identified() = 0;
        // A connection the chain found, now the model's.
        virtual void connectionFound(const TarvoBaseConnection &connection) = 0;

    protected:
        ~Device() = default;
    };

    explicit TarvoDeviceIdentification(Device &device);

    // Starts identification from an empty model.
    void start();
    // Queues the poll of the available networks; true when queued without error.
    bool pollNetworks();

    // Chain steps; each is true when queued without error.
    bool sendGetDevice();
    bool sendListDeviceOpts();
    bool sendListDefaultNetwork();
    bool sendGetDefaultNetwork();
    bool sendGetCodecMode();
    bool sendGetCodec();
    bool sendGetDoubleCodec();
    bool sendGetSipState();
    bool sendGetSipState2();
    bool sendDoSubscribe(const QString &infoType);
    bool sendDoSubscribe(const CommandMessage::FieldMap &fields);
    bool sendDoRequestCommEvents();
    // Checks the server's coding presets with the codec for single (0) or
    // double (1) codec mode.
    bool requestCodingPresets(int mode);
    bool sendGetMobileId(const QString &network);
    void sendInitializationEnd();
    // The closing steps of the chain, queued one after the other.
    void subscribeEvents();
    // The preset checks the default network allows: single mode always,
    // double mode where the network can carry two codecs.
    void requestPresetChecks();

    // The replies, each with the finished command that brought it.
    void handleGetDeviceReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleListDeviceOptsReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleListDefaultNetworkReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetDefaultNetworkReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetCodecModeReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetCodecReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetDoubleCodecReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetSipStateReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetSipState2Reply(RpcDelegateCall *command, const RpcMessage &reply);
    void initializeCompleted(RpcDelegateCall *command, const RpcMessage &reply);
    void handleDoSubscribeReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handlePollNetworksReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleListCodingPresetsReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleDoRequestCommEventsReply(RpcDelegateCall *command, const RpcMessage &reply);
    void handleGetMobileIdReply(RpcDelegateCall *command, const RpcMessage &reply);

private:
    // Queues one codec text under a request code; true when queued without error.
    bool queue(std::string_view text, int requestCode);
    // Whether identification goes on after a step; a step not done ends it
    // as failed.
    bool keepIdentifying(bool stepDone);
    TarvoAbstractDevice &model() { return device.model(); }
    CodecIdentity &identity() { return device.identity(); }

    Device &device;
};

#endif // TARVO_TARVODEVICEIDENTIFICATION_H
