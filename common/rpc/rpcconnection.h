#ifndef TARVO_RPCCONNECTION_H
#define TARVO_RPCCONNECTION_H

#include "rpcasynccall.h"
#include "rpcframeparser.h"
#include "rpclinkholdings.h"
#include "rpcmessage.h"
#include "rpcoutputbounds.h"
#include "rpcreadpass.h"
#include "rpcslicedparse.h"
#include "rpcpendingcalls.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <string_view>
#include <string>

class QTcpSocket;
class RpcMemoryBudget;
class QTimer;

// One TCP link carrying frames both ways: calls with ids, time-outs and
// progressive replies, answers to the peer's requests, and signal messages.
// Every signal is emitted from inside the link's own processing (a frame, a
// timer tick, a socket event or a cancel); handlers may make new calls, send,
// cancel and disconnect, and may release the link with deleteLater().
class RpcConnection : public QObject
{
    Q_OBJECT

public:
    enum ConnectionState : int {
        UnconnectedState = 0,
        ClosingState = 1,
        ConnectingState = 2,
        ConnectedState = 3
    };
    Q_ENUM(ConnectionState)

    enum ConnectionError : int {
        NoError = 0,
        UnknownError = -1,
        UnexpectedMessageError = -2,
        NotConnectedError = -3,
        NetworkError = -4,
        TimeoutError = -5,
        CanceledError = -6,
        SerializationError = -7,
        FrameError = -8,
        UnknownMessageTypeError = -9,
        MalformedMessageError = -10
    };
    Q_ENUM(ConnectionError)

    explicit RpcConnection(QObject *parent = nullptr);
    ~RpcConnection() override;

    // Sends a request under a new id. A call refused at once (not connected,
    // not a request, body not serialisable, write failed) carries its code in
    // errorCode(), stays Pending and is never reported; every other call ends
    // exactly once in messageCompleted and in its watchers.
    RpcAsyncCall asyncCall(const RpcMessage &request, int timeoutSeconds);
    // Writes one frame with the message's own id, type and error code.
    bool send(const RpcMessage &message);
    // send() for a message whose body is already serialised as text: a
    // message that goes out on many links is serialised once.
    bool send(const RpcMessage &message, const std::string &text);
    // Stops the link; no reconnection follows. Hides QObject::disconnect():
    // use QObject::disconnect() for signal connections.
    void disconnect();
    // Closes the socket at once and gives up what remains of the stream,
    // for a peer whose stream cannot be trusted any more. The link stays
    // started: a client link connects again on its usual schedule.
    void dropLink();
    void cancelPendingCalls();
    void cancelPendingCall(const RpcAsyncCall &call);
    RpcMessage dequeueSignal();
    // Started and not yet stopped: connected, or trying to be.
    bool isActive() const { return active; }
    void notifyDeferredSignals();

    // The length of one timer tick in milliseconds: 1000, the unit of the
    // call time-outs and of the reconnection delay. Tests shorten it so that
    // time-outs and reconnections take milliseconds; the value is read when a
    // link starts and when a call sets its time-out.
    static int tickInterval();
    static void setTickIntervalForTesting(int milliseconds);

    // Bounds on the bytes written but not yet taken by the peer. Above the
    // soft bound the link stops reading the peer's messages until the peer
    // has taken its answers, so TCP holds the peer back; above the hard bound
    // the link is dropped. A peer that does not read thus costs a bounded
    // amount of memory, whatever it asks and whatever is sent to it.
    static constexpr qint64 defaultSoftOutputBound = RpcOutputBounds::defaultSoft;
    static constexpr qint64 defaultHardOutputBound = RpcOutputBounds::defaultHard;
    // Request, signal and reply bodies above this size are parsed in slices
    // of this size.
    static constexpr quint32 parseSliceBytes = 128 * 1024;
    static void setOutputBoundsForTesting(qint64 soft, qint64 hard);
    // Bytes written and not yet handed to the system.
    qint64 unsentBytes() const;
    // Reading is held back while the peer takes its answers.
    bool isReadingPaused() const { return readingPaused; }

    // Incoming requests and signals keep at most limit + 1 GET and LIST
    // items together (CommandMessage::parse): a peer held to a bound on
    // items cannot make the link collect millions of them first.
    void setItemLimit(std::size_t limit) { itemLimit = limit; }

    // Sends an answer too long to build in one go: slice is called once per
    // pass of the event loop, while the peer takes what the link sent and
    // the memory budget lets the link go on, until it returns true (it sends
    // the pieces itself). Meanwhile the link reads nothing more, so what the
    // peer asks next is answered after it. A link that stops or is dropped
    // gives the answer up. Called from a request's handler.
    void answerInSlices(std::function<bool()> slice);
    bool isAnsweringInSlices() const { return bool(slicedAnswer); }

    // Counts what the link holds against the budget (none: not counted).
    // The budget must outlive the link or let it go first.
    void setMemoryBudget(RpcMemoryBudget *budget);
    // What the link holds as the memory budget counts it: unsent bytes,
    // bytes the socket took ahead of the parser, and the part of an
    // incoming frame collected so far.
    qint64 heldBytes() const { return holdings.heldBytes(); }
    // Reading is held back while the links together hold too much.
    bool isReadingHeldBack() const { return heldBackByBudget; }
    // How long the link has held something without progress: its peer has
    // neither sent a byte nor taken one since (0 while it holds nothing).
    qint64 stalledMilliseconds() const;
    // Used by the memory budget: the link is dropped on the next pass and
    // counts as holding nothing from now on.
    void dropOverBudget();
    // Used by the memory budget: reading goes on, on the next pass.
    void resumeReading();

    // Used by the frame parser.
    void parserReady(const char *frame);
    void parserError();

    bool deferSignals = false;
    int state = UnconnectedState;
    quint16 port = 0;
    QString address = QStringLiteral("0.0.0.0");

signals:
    void stateChanged(RpcConnection::ConnectionState state);
    void errorOccurred(RpcConnection::ConnectionError error);
    void messageCompleted(const RpcMessage &message);
    void messageReceived(const RpcMessage &message);

protected slots:
    virtual void timerEvent();
    virtual void socketConnected();
    virtual void socketChanged(QAbstractSocket::SocketState socketState);
    virtual void socketError(QAbstractSocket::SocketError error);

private slots:
    void socketRead();
    void socketBytesWritten();

protected:
    // QObject's timer-event handler stays reachable beside the tick slot.
    using QObject::timerEvent;

    void notifyErrorOccurred(int code);
    void notifyStateChanged(int newState);
    void notifyMessageReceived(const RpcMessage &message);
    void completeCall(RpcAsyncCall &call, int code);
    void failCall(RpcAsyncCall &call, int code);
    int nextId();
    void startTick();
    // Log texts: "<className>::<operation>(address=<address>:<port><details>)".
    void logDebug(const char *className, const char *operation, const QString &details) const;
    void logError(const char *className, const char *operation, const QString &details) const;
    QString logText(const char *className, const char *operation, const QString &details) const;

    bool active = false;
    int lastId = 0;
    std::deque<RpcMessage> deferredSignals;
    RpcPendingCalls pendingCalls;
    RpcFrameParser parser;
    QTimer *timer;
    QTcpSocket *socket;
    bool readingPaused = false;
    // Over the hard bound: nothing more is written, and the link is dropped
    // on the next pass of the event loop.
    bool overflowed = false;

private:
    // Writes one frame unless the link is over its hard bound; false when
    // the frame was not taken.
    bool writeFrame(const QByteArray &frame);
    // Takes no more frames and aborts the socket on the next pass, not at
    // once: the caller may be deep inside this link's own handlers.
    void dropLater();
    // Tells the memory budget what the link holds now.
    void reportHeldBytes();
    // Reading stops when the memory budget asks for it; true when it did.
    bool holdBackForBudget();
    // A link that reads nothing does not see its peer leave: asked on every
    // tick while reading is held back.
    void dropIfPeerLeft();
    // Hands a request or signal to its receivers, or defers a signal.
    void deliverMessage(RpcMessage &message, std::string_view bodyText);
    // A large request or signal is parsed a slice per pass of the event
    // loop, so that one peer's big frame does not hold up every other link;
    // meanwhile this link reads nothing more.
    void beginSlicedParse(const RpcFrameHeader &header, char *frame);
    // The parser left part of the input fed since generation unread, for
    // the link to feed it again later.
    bool parserStoppedEarly(quint32 generation, int fed) const;
    void continueSlicedParse();
    void dropSlicedParse();
    // The link's turn for a slice of its long answer (RpcAnswerTurns);
    // false when it ran none (nothing to answer, or held back).
    bool takeAnswerTurn();
    friend class RpcAnswerTurns;
    // The parser stopped at a frame whose successors wait for a later pass.
    bool readingStopped() const
    {
        return slicedParse.isActive() || slicedAnswer || pass.isOver();
    }

    RpcSlicedParse slicedParse;
    // What the link read behind the frame where reading stopped (one parsed
    // in slices, a long answer's request or the pass's last).
    QByteArray inputBehindSlicedFrame;
    RpcReadPass pass;
    std::function<bool()> slicedAnswer;
    bool answeredInSlices = false;

    std::size_t itemLimit = CommandMessage::noItemLimit;
    RpcLinkHoldings holdings;
    bool heldBackByBudget = false;
    void finishCall(RpcAsyncCall &call, int status, int code);
    // A reply to a waiting call within the bound of one frame for all its
    // pieces; otherwise the call fails (and the link is dropped) or, for no
    // such call, the reply is ignored.
    bool acceptsReply(quint32 id, quint32 length);
    // Parses and merges a reply acceptsReply() let through.
    void handleResponse(quint32 id, const char *frame, quint32 length);
    // Merges a parsed reply into its call (null: it did not parse).
    void applyResponse(quint32 id, CommandMessage *parsedBody, std::string_view bodyText);
};

#endif // TARVO_RPCCONNECTION_H
