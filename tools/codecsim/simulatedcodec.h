#ifndef TARVO_SIMULATEDCODEC_H
#define TARVO_SIMULATEDCODEC_H

#include "codecprofile.h"

#include <QByteArrayList>
#include <QObject>

#include <memory>
#include <string>
#include <string_view>

class CodecActions;
class CodecListener;
class CommandMessage;
class ProgrammeLevels;
class QTimer;
class QUdpSocket;
class RpcMessage;
class RpcServerConnection;

// A stand-in for one codec: it listens on 127.0.0.1, takes one control link
// at a time and answers the requests the server makes of a codec from its
// profile, on the project's own RPC links. Tests make it misbehave request
// by request (refuse, answer with an error frame or an unreadable answer,
// stay silent, drop the link), slow all its answers down, have it send EVENT
// and INFO signals, and have it send audio levels as datagrams once the
// server subscribed to them. It keeps the texts of the requests it received.
// Everything runs on the thread's event loop: no thread, one listener, and
// while linked one link, per codec.
class SimulatedCodec : public QObject
{
    Q_OBJECT

public:
    // The requests the codec tells apart, by target, action and first item;
    // every other request is OtherRequest.
    enum Request : int {
        GetDevice,         // GET device, version, builddate
        ListDeviceOptions, // LIST device_opts
        ListNetworks,      // LIST default_network (identification and polling)
        GetNetwork,        // GET default_network (and secondary_network)
        GetCodecMode,      // GET codec_mode (and dstream_mode)
        GetCoding,         // GET codec, codec_tx, codec_rx
        GetDoubleCoding,   // GET dcodec_1, dcodec_2 and their tx and rx
        GetSipState,       // GET sip_state, eim_version
        GetSipState2,      // GET sip_state2, sip_state_cause2
        Subscribe,         // DO subscribe, to any info or event type
        RequestCommEvents, // DO request comm_events
        ListNetworkModes,  // LIST mode of a network
        CheckCoding,       // a coding check: LIST bitrate, samplerate or errorc for alg and mode
        GetMobileId,       // GET id of a network's data connection
        SetNetwork,        // settings with "target" "network": neither GET nor LIST
        SetAudio,          // settings with "target" "audio": neither GET nor LIST
        Connect,           // DO con
        Disconnect,        // DO dcon
        Reboot,            // DO reboot
        OtherRequest,
        AllRequests        // for setReaction only: every request above
    };
    Q_ENUM(Request)

    enum Reaction : int {
        Answer,     // as the profile says
        Refuse,     // "return" "ERROR" with the refusal cause
        ErrorReply, // an error frame carrying the error-reply code
        NoReturn,   // an answer without "return", which no caller can read
        Ignore,     // no answer at all
        CloseLink   // the link is dropped instead of answering
    };
    Q_ENUM(Reaction)

    explicit SimulatedCodec(const CodecProfile &profile = CodecProfile(),
                            QObject *parent = nullptr);
    ~SimulatedCodec() override;

    // Listens on 127.0.0.1 at the port; 0 takes any free port, port() tells which.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // Stops listening and drops the link.
    void close();

    bool isLinked() const;
    // Drops the control link; the codec keeps listening for the next one.
    void closeLink();

    const CodecProfile &profile() const { return codecProfile; }
    // Takes effect with the next request.
    void setProfile(const CodecProfile &profile) { codecProfile = profile; }

    void setReaction(Request request, Reaction reaction);
    Reaction reaction(Request request) const;
    // The cause of refusals; "109-not supported" unless set.
    void setRefusalCause(std::string_view cause) { refusalCause = cause; }
    // The code of error frames; -1 unless set.
    void setErrorReplyCode(int code) { errorReplyCode = code; }
    // Every answer goes out this much later; 0 answers at once.
    void setReplyDelay(int milliseconds) { replyDelay = milliseconds; }

    // Settings, calls and restarts.
    CodecActions *actions() const { return codecActions; }

    // Changes the registration of the mobile networks (see CodecProfile) and,
    // when it changed, reports it as a codec does.
    void setMobileRegistration(const std::string &state, const std::string &operatorName);
    // Sends the INFO on the default network's mobile registration: only while
    // the server is subscribed to network information and the default
    // network is a mobile one, as a codec does; false when nothing was sent.
    // Sent on subscription, when the default network becomes a mobile one
    // and when the registration changes.
    bool reportMobileRegistration();

    // Sends an EVENT or INFO body as a signal message; false without a link
    // or for a body that does not parse.
    bool sendSignal(const CommandMessage &body);
    bool sendSignal(std::string_view text);
    // Sends a signal frame whose body is the text as it stands, parsed or
    // not: a codec that talks nonsense. False without a link.
    bool sendUnparsedSignal(const std::string &text);

    // The levels the audio-level datagrams carry, from now on the same in
    // every datagram; -10, -11, -20, -21 unless set.
    void setAudioLevels(int txLeft, int txRight, int rxLeft, int rxRight);
    // From now on the levels move as programme audio does, one subscribed
    // period further in every datagram; the same seed gives the same levels.
    void setProgrammeLevels(quint32 seed);
    // While on, and while the server is subscribed to audio levels at a port
    // above 1, one datagram goes to that port of the server's host at the
    // subscribed period. Off unless set.
    void setSendingAudioLevels(bool on);
    // The subscription of the current link: port and period in milliseconds,
    // both 0 without one.
    quint16 audioLevelPort() const { return levelPort; }
    int audioLevelPeriod() const { return levelPeriod; }

    // The serialised bodies of the requests received, oldest first. Recording
    // is on unless switched off (a fleet that runs for hours switches it off).
    const QByteArrayList &receivedRequests() const { return requests; }
    void clearReceivedRequests() { requests.clear(); }
    void setRecordingRequests(bool on) { recording = on; }

    // The kind of a request body.
    static Request classify(const CommandMessage &request);

signals:
    void linkEstablished();
    void linkLost();
    void requestReceived(SimulatedCodec::Request request, const QByteArray &text);

private:
    void accept(qintptr socketDescriptor);
    void linkChanged(RpcServerConnection *link, int state);
    void messageReceived(RpcServerConnection *link, const RpcMessage &message);
    RpcMessage reply(const RpcMessage &request, Request kind, Reaction reaction);
    CommandMessage answer(const CommandMessage &request, Request kind);
    std::string value(const CommandMessage &request, const std::string &item) const;
    std::string listValue(const CommandMessage &request, const std::string &item) const;
    std::string codingValues(const CommandMessage &request, const std::string &item) const;
    void subscribe(const CommandMessage &request);
    void updateLevelTimer();
    void sendAudioLevels();
    void dropLink();

    CodecProfile codecProfile;
    CodecListener *listener;
    CodecActions *codecActions;
    RpcServerConnection *link = nullptr;
    Reaction reactions[AllRequests];
    std::string refusalCause;
    int errorReplyCode = -1;
    int replyDelay = 0;
    QByteArrayList requests;
    bool recording = true;
    int levels[4] = {-10, -11, -20, -21}; // txL, txR, rxL, rxR
    std::unique_ptr<ProgrammeLevels> programme; // moves the levels while set
    bool sendingLevels = false;
    quint16 levelPort = 0;
    int levelPeriod = 0;
    bool networkInfoSubscribed = false; // by the current link
    QTimer *levelTimer = nullptr;
    QUdpSocket *datagramSocket = nullptr;
};

#endif // TARVO_SIMULATEDCODEC_H
