#ifndef TARVO_TARVODEVICE_H
#define TARVO_TARVODEVICE_H

#include "codecidentity.h"
#include "codingparameters.h"
#include "commandmessage.h"
#include "rpcasynccall.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "tarvoabstractdevice.h"
#include "tarvodeviceidentification.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <string_view>

class RpcDelegateCall;
class RpcMemoryBudget;
class TarvoBaseConnection;
class TarvoServer;

// The server's link to one configured codec and its model of that codec.
// The device keeps a TCP link to the codec, identifies and initialises the
// codec through a chain of its own commands, polls it every 10 seconds once
// ready, and runs every command for the codec, its own and the operators',
// one at a time through its command queue. Operators' requests for the codec
// arrive here from the server's router.
class TarvoDevice : public QObject,
                    public TarvoAbstractDevice,
                    private TarvoDeviceIdentification::Device
{
    Q_OBJECT

public:
    // The device commands that operators' requests become.
    enum RequestCommand : int {
        GetCommand,
        SetCommand,
        ListCommand,
        RebootDeviceCommand,
        SetupCallCommand,
        HangupCallCommand
    };

    // The call ids of the device's own codec commands. Every id below -1 is
    // reserved for them; operators' commands never reach their handlers.
    enum DeviceRequestCode : int {
        GetDeviceCode = -99,
        ListDeviceOptsCode = -98,
        ListDefaultNetworkCode = -97,
        GetDefaultNetworkCode = -96,
        GetCodecModeCode = -95,
        GetCodecCode = -94,
        GetDoubleCodecCode = -93,
        GetSipStateCode = -92,
        GetSipState2Code = -91,
        InitializationEndCode = -90,
        DoSubscribeCode = -89,
        PollNetworksCode = -87,
        ListCodingPresetsCode = -86,
        DoRequestCommEventsCode = -85,
        GetMobileIdCode = -84
    };

    TarvoDevice(int id, TarvoServer *server);
    ~TarvoDevice() override;

    // Open and close the codec link. They hide QObject::connect() and
    // QObject::disconnect(): write those qualified inside this class.
    void connect();
    void disconnect();
    // Takes ownership of a command and queues it; it starts when every
    // command ahead of it has finished, possibly inside this call.
    void enqueue(RpcDelegateCall *command);
    // Queues one codec text under a request code. A text that does not parse
    // gives a call failed with -7 and queues nothing.
    RpcAsyncCall sendCommand(std::string_view text, int requestCode) override;
    // Queues a command made from an operator's request and returns its call;
    // a full queue refuses it at once with "115-resource busy".
    RpcAsyncCall enqueueOperatorCommand(RpcDelegateCall *command);
    // Cancels every queued command, and every held hang-up, with the code;
    // no completion runs for them.
    void abortPendingCommands(int errorCode);
    // Starts identification from an empty model.
    void initialize() { identification.start(); }
    // Queues the poll of the available networks; true when queued without error.
    bool pollNetworks() { return identification.pollNetworks(); }

    // Identification chain steps, carried out by the device's
    // identification; each is true when queued without error.
    bool sendGetDevice() { return identification.sendGetDevice(); }
    bool sendListDeviceOpts() { return identification.sendListDeviceOpts(); }
    bool sendListDefaultNetwork() { return identification.sendListDefaultNetwork(); }
    bool sendGetDefaultNetwork() { return identification.sendGetDefaultNetwork(); }
    bool sendGetCodecMode() { return identification.sendGetCodecMode(); }
    bool sendGetCodec() { return identification.sendGetCodec(); }
    bool sendGetDoubleCodec() { return identification.sendGetDoubleCodec(); }
    bool sendGetSipState() { return identification.sendGetSipState(); }
    bool sendGetSipState2() { return identification.sendGetSipState2(); }
    bool sendDoSubscribe(const QString &infoType)
    {
        return identification.sendDoSubscribe(infoType);
    }
    bool sendDoSubscribe(const CommandMessage::FieldMap &fields)
    {
        return identification.sendDoSubscribe(fields);
    }
    bool sendDoRequestCommEvents() { return identification.sendDoRequestCommEvents(); }
    // Checks the server's coding presets with the codec for single (0) or
    // double (1) codec mode.
    bool requestCodingPresets(int mode) { return identification.requestCodingPresets(mode); }
    bool sendGetMobileId(const QString &network) { return identification.sendGetMobileId(network); }
    void sendInitializationEnd() { identification.sendInitializationEnd(); }
    // The closing steps of the chain, queued one after the other.
    void subscribeEvents() { identification.subscribeEvents(); }

    // ISDN number rules; callers apply them only on "isdn." networks.
    QString applyIncomingCallRule(const QString &number) const;
    QString applyOutgoingCallRule(const QString &number) const;

    // The server's coding presets; an empty map without a server.
    const QMap<QString, CodingParameters> &codingPresets() const override;
    // Names codec 1 or 2; any other index is ignored.
    void setCodecName(int index, const QString &name);
    // The server the device tells of its changes; null for a device on its
    // own.
    TarvoServer *server() const { return m_server; }
    // The codec's host address and TCP port; they change only while the
    // link is not active.
    const QString &address() const { return m_address; }
    quint16 port() const { return m_port; }
    void setAddress(const QString &newAddress);
    void setPort(quint16 newPort);
    // The local UDP port for the codec's audio levels; 0 or 1: none. A
    // change takes effect at the next connect().
    quint16 datagramPort() const { return m_datagramPort; }
    void setDatagramPort(quint16 newPort);
    // The bound audio-level socket (-1: none) and, with a server, its
    // registration with the server's relay (0: none), which then owns it.
    int datagramSocket() const { return m_datagramSocket; }
    quint64 relaySource() const { return m_relaySource; }
    // Every operator link and codec link together hold at most what the
    // budget allows.
    void setMemoryBudget(RpcMemoryBudget *budget);

    // What identification found; reset() forgets all but the build date.
    const QString &modelText() const { return m_identity.modelText; }
    const QString &versionText() const { return m_identity.versionText; }
    const QDate &buildDate() const { return m_identity.buildDate; }
    int deviceOptions() const { return m_identity.deviceOptions; }
    quint32 eimVersion() const { return m_identity.eimVersion; }
    void setModelText(const QString &text) { m_identity.modelText = text; }
    void setVersionText(const QString &text) { m_identity.versionText = text; }
    void setBuildDate(const QDate &date) { m_identity.buildDate = date; }
    void setDeviceOptions(int options) { m_identity.deviceOptions = options; }

    // The ISDN number rules ("none" by default).
    const QString &incomingCallRule() const { return m_incomingCallRule; }
    const QString &outgoingCallRule() const { return m_outgoingCallRule; }
    void setIncomingCallRule(const QString &rule) { m_incomingCallRule = rule; }
    void setOutgoingCallRule(const QString &rule) { m_outgoingCallRule = rule; }

    // Codec 2's free text for index 2, codec 1's for any other (as codec()).
    const QString &textField(int codecIndex) const
    {
        return codecIndex == 2 ? m_textField2 : m_textField1;
    }
    // Stores codec 1's (any index but 2) or codec 2's free text; a change is
    // announced to every operator and written to the server's text-field file.
    void setTextField(int codecIndex, const QString &text);
    // Takes a text as the server's file holds it, telling no one.
    void restoreTextField(int codecIndex, const QString &text);

    // The device timer: it polls the codec while ready and retries
    // identification after a failure.
    const QTimer &timer() const { return m_timer; }
    // The command queue; its head is the command running on the link.
    const QList<RpcDelegateCall *> &commands() const { return m_commands; }

    // The device state that a mobile registration's cause text gives.
    static int registrationStatus(const std::string &causeText);
    // Records a dial attempt the codec refused; nothing without a server.
    void recordDialledCall(int line, const QString &network, const QString &numbers,
                           const CodingParameters &txCoding, const QString &cause);

    // The link's state: 0 unconnected, 1 closing, 2 connecting, 3 connected.
    int connectionState() const { return m_connection.state; }
    bool isInitialized() const { return deviceState >= Ready; }
    // The period of the device timer: 10 000 ms, or ten of the links' test ticks.
    static int timerInterval();

    RpcAsyncCall handleParamRequest(const RpcMessage &request);
    RpcAsyncCall handleGetRequest(const RpcMessage &request);
    RpcAsyncCall handleSetRequest(const RpcMessage &request);
    RpcAsyncCall handleListRequest(const RpcMessage &request);
    RpcAsyncCall handleDoRequest(const RpcMessage &request);
    RpcAsyncCall executeAction(const RpcMessage &request);

    // Model hooks: each stores through the base and tells operators what
    // they must see.
    void reset() override;
    void setDeviceState(int state) override;
    void setDefaultNetwork(const QString &network) override;
    void setSecondaryNetwork(const QString &network) override;
    void setAvailableNetworks(const QStringList &networks) override;
    void setSipRegistration(int account, bool registered, const QString &error) override;

    // How many operators' requests one codec's queue holds at most, and how
    // many bytes of them.
    static constexpr int maxQueuedOperatorRequests = 1000;
    static constexpr qint64 maxQueuedOperatorBytes = 16 * 1024 * 1024;

protected:
    // The link and the timer, for a subclass that plays them itself.
    RpcClientConnection &link() { return m_connection; }
    QTimer &pollTimer() { return m_timer; }

    // The command that carries out an operator's request, created with the
    // request and this device as parent; null for a kind this device has no
    // command for.
    virtual RpcDelegateCall *createCommand(RequestCommand kind, const RpcMessage &request);
    // The events that tell every operator of a change; an invalid message
    // sends nothing.
    virtual RpcMessage commStatusEvent(const TarvoBaseConnection &connection);
    virtual RpcMessage deviceStatusEvent();
    virtual RpcMessage availableNetworksEvent();
    virtual RpcMessage sipRegistrationEvent(int account);
    // The codec's INFO and EVENT signals.
    virtual void handleInfoSignal(const CommandMessage &message);
    virtual void handleEventSignal(const CommandMessage &message);

    // QObject's timer-event handler stays reachable beside the tick slot.
    using QObject::timerEvent;

private slots:
    void timerEvent();
    void connectionChanged(RpcConnection::ConnectionState state);
    void connectionError(RpcConnection::ConnectionError error);
    void messageCompleted(const RpcMessage &message);
    void messageReceived(const RpcMessage &message);
    void commandCompleted(RpcDelegateCall *command);

private:
    // What identification asks of the device.
    TarvoAbstractDevice &model() override { return *this; }
    CodecIdentity &identity() override { return m_identity; }
    quint16 audioLevelPort() const override { return m_datagramPort; }
    void queueCodingPresetsCheck(int mode, const QList<CodingPreset> &candidates) override;
    void queueChainEnd() override;
    void identificationStarted() override;
    void callsRequested() override;
    void identified() override;
    void connectionFound(const TarvoBaseConnection &connection) override;

    // Closes the audio-level socket, through the relay when it holds it.
    void releaseDatagramSocket();

    // The reply is the one commandCompleted() has already read from the command.
    using ReplyHandler = void (TarvoDevice::*)(RpcDelegateCall *, const RpcMessage &);
    static ReplyHandler replyHandler(int requestCode);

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

    void handleCodecEvent(const CommandMessage &message);
    void handleAudioCallEvent(const CommandMessage &message, bool incoming);
    void handleDataConnectedEvent(const CommandMessage &message);
    void applyConnectionEvent(TarvoBaseConnection *connection, const CommandMessage &message);
    void handleNetworkInfo(const CommandMessage &message);

    void runQueue();
    // Takes a command off the queue's books: its request no longer counts.
    void forgetCommand(RpcDelegateCall *command);
    // Takes the command off the books and cancels it with the code.
    void dropCommand(RpcDelegateCall *command, int errorCode);
    // The hang-ups held until the calls are known go to the queue now, or
    // are cancelled with the code.
    void releaseHeldHangups();
    void refuseHeldHangups(int errorCode);
    void startCommand(RpcDelegateCall *command);
    RpcAsyncCall queueOwnRequest(const CommandMessage &request, int requestCode) override;
    void queueOwn(RpcDelegateCall *command);
    void broadcastEvent(const RpcMessage &event);
    QString logPrefix() const;

    RpcAsyncCall queueCommand(RequestCommand kind, const RpcMessage &request);
    RpcAsyncCall requestCalls(const RpcMessage &request);
    RpcAsyncCall rebootDevice(const RpcMessage &request);
    bool isPasswordAccepted(const CommandMessage &request) const;

    TarvoServer *const m_server;
    int m_datagramSocket = -1;
    quint64 m_relaySource = 0;
    quint16 m_datagramPort = 3000;
    quint16 m_port = 7001;
    QString m_address = QStringLiteral("127.0.0.1");
    CodecIdentity m_identity;
    QString m_incomingCallRule = QStringLiteral("none");
    QString m_outgoingCallRule = QStringLiteral("none");
    QString m_textField1;
    QString m_textField2;
    QTimer m_timer;
    QList<RpcDelegateCall *> m_commands;
    RpcClientConnection m_connection;

    // Carries out the identification chain and reads its replies.
    TarvoDeviceIdentification identification{*this};
    // Commands the device queued itself: only these reach a reply handler,
    // whatever id an operator's request carries.
    QSet<RpcDelegateCall *> ownCommands;
    // The link has been up since the model was last reset.
    bool linked = false;
    // The head of the queue has been started and has not finished.
    bool headStarted = false;
    // Identification runs and has not yet asked the codec for its calls in
    // progress. A call the server does not know yet could be released
    // meanwhile with no one to record it, so hang-ups wait in heldHangups
    // until the codec has been asked.
    bool learningCalls = false;
    QList<RpcDelegateCall *> heldHangups;
    // The bytes of the operators' requests in the queue or held, by command.
    QHash<RpcDelegateCall *, qint64> operatorRequestBytes;
    qint64 queuedOperatorBytes = 0;
    // runQueue() is starting commands further up the stack.
    bool runningQueue = false;
};

#endif // TARVO_TARVODEVICE_H
