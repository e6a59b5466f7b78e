#include "rpcconnection.h"

#include "log.h"
#include "rpcanswerturns.h"
#include "rpcasynccalldata.h"
#include "rpcasynccallwatcherhelper.h"
#include "rpclogline.h"
#include "rpclogtext.h"
#include "rpcmemorybudget.h"
#include "rpcoutputbounds.h"
#include "rpcreplyloan.h"
#include "rpcreplymerger.h"

#include <QTcpSocket>
#include <QTimer>

#include <climits>
#include <cstdlib>
#include <vector>

#include <poll.h>

namespace {

int tickMilliseconds = 1000;

// What the socket itself takes from the system ahead of the parser. Limited,
// so that a link whose reading is held back lets TCP hold the peer back
// instead of buffering without end.
constexpr qint64 socketReadBufferSize = 256 * 1024;

QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

RpcConnection::RpcConnection(QObject *parent)
    : QObject(parent)
    , parser(this)
    , timer(new QTimer(this))
    , socket(new QTcpSocket(this))
{
    QObject::connect(timer, &QTimer::timeout, this, qOverload<>(&RpcConnection::timerEvent),
                     Qt::DirectConnection);
    socket->setReadBufferSize(socketReadBufferSize);
    QObject::connect(socket, &QTcpSocket::readyRead, this, &RpcConnection::socketRead,
                     Qt::DirectConnection);
    QObject::connect(socket, &QTcpSocket::bytesWritten, this,
                     &RpcConnection::socketBytesWritten, Qt::DirectConnection);
    QObject::connect(socket, &QTcpSocket::connected, this, &RpcConnection::socketConnected,
                     Qt::DirectConnection);
    QObject::connect(socket, &QTcpSocket::stateChanged, this, &RpcConnection::socketChanged,
                     Qt::DirectConnection);
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, &RpcConnection::socketError,
                     Qt::DirectConnection);
}

RpcConnection::~RpcConnection()
{
    // The socket's and the timer's reports must not reach a dying object.
    QObject::disconnect(socket, nullptr, this, nullptr);
    QObject::disconnect(timer, nullptr, this, nullptr);
    disconnect();
    dropSlicedParse();
    setMemoryBudget(nullptr);
    // Only a link that ever answered in slices has a place in the turns.
    if (answeredInSlices)
        RpcAnswerTurns::ofThisThread().withdraw(this);
}

void RpcConnection::setMemoryBudget(RpcMemoryBudget *budget)
{
    if (budget == holdings.budget())
        return;
    holdings.leaveBudget(this);
    resumeReading();
    holdings.enterBudget(this, budget);
}

void RpcConnection::setOutputBoundsForTesting(qint64 soft, qint64 hard)
{
    RpcOutputBounds::setForTesting(soft, hard);
}

qint64 RpcConnection::unsentBytes() const
{
    return socket->bytesToWrite();
}

int RpcConnection::tickInterval()
{
    return tickMilliseconds;
}

void RpcConnection::setTickIntervalForTesting(int milliseconds)
{
    tickMilliseconds = milliseconds > 0 ? milliseconds : 1000;
}

QString RpcConnection::logText(const char *className, const char *operation,
                               const QString &details) const
{
    return RpcLogLine::text(className, operation, address, port, details);
}

void RpcConnection::logDebug(const char *className, const char *operation,
                             const QString &details) const
{
    if (RpcLogLine::debugWanted())
        Log::debug(logText(className, operation, details));
}

void RpcConnection::logError(const char *className, const char *operation,
                             const QString &details) const
{
    Log::error(logText(className, operation, details));
}

int RpcConnection::nextId()
{
    lastId = lastId == INT_MAX ? 0 : lastId + 1;
    return lastId;
}

void RpcConnection::startTick()
{
    timer->start(tickInterval());
}

RpcAsyncCall RpcConnection::asyncCall(const RpcMessage &request, int timeoutSeconds)
{
    RpcAsyncCall call(new RpcAsyncCallData(nextId(), nullptr));
    RpcAsyncCallData *d = call.data();
    // A link being stopped takes no new call: a handler of a cancelled call
    // would otherwise send a request that is then reported as cancelled, or
    // never finished at all once the link is being destroyed.
    if (!active || state != ConnectedState) {
        d->errorCode = NotConnectedError;
        return call;
    }
    if (request.type != RpcMessage::RequestMessage) {
        d->errorCode = UnexpectedMessageError;
        return call;
    }
    std::string text;
    if (request.body.serialize(text) != 0) {
        d->errorCode = SerializationError;
        return call;
    }

    QByteArray frame;
    frame.reserve(rpcFrameHeaderSize + qsizetype(text.size()));
    rpcAppendFrame(frame, d->id, RpcMessage::RequestMessage, NoError, text);
    if (RpcLogLine::debugWanted()) {
        Log::debug(logText("RpcConnection", "asyncCall",
                           QStringLiteral(", header=%1/%2/%3, message=%4, timeout=%5")
                               .arg(number(d->id), number(request.type), number(0),
                                    rpcLogText(request.body, text), number(timeoutSeconds))));
    }
    if (!writeFrame(frame)) {
        d->errorCode = NetworkError;
        return call;
    }
    d->setRequestKind(request.body);
    d->setTimeout(timeoutSeconds);
    pendingCalls[quint32(d->id)] = call;
    // A link that ticks only while it waits for answers starts here.
    if (!timer->isActive())
        startTick();
    return call;
}

bool RpcConnection::send(const RpcMessage &message)
{
    if (!active || state != ConnectedState || message.type == RpcMessage::InvalidMessage)
        return false;
    std::string text;
    return message.bodyText(text) && send(message, text);
}

bool RpcConnection::send(const RpcMessage &message, const std::string &text)
{
    if (!active || state != ConnectedState || message.type == RpcMessage::InvalidMessage)
        return false;
    QByteArray frame;
    frame.reserve(rpcFrameHeaderSize + qsizetype(text.size()));
    rpcAppendFrame(frame, message.id, quint32(message.type), message.errorCode, text);
    if (RpcLogLine::debugWanted()) {
        Log::debug(logText("RpcConnection", "send",
                           QStringLiteral(", header=%1/%2/%3, message=%4")
                               .arg(number(message.id), number(message.type),
                                    number(message.errorCode),
                                    rpcLogText(message.body, text))));
    }
    return writeFrame(frame);
}

bool RpcConnection::writeFrame(const QByteArray &frame)
{
    if (overflowed || socket->write(frame) < 0)
        return false;
    if (!RpcOutputBounds::isOverHard(socket->bytesToWrite())) {
        reportHeldBytes();
        return true;
    }
    // The peer has not taken what it was sent for a long while.
    Log::info(logText("RpcConnection", "send",
                      QStringLiteral(", peer does not read: %1 bytes unsent, link dropped")
                          .arg(socket->bytesToWrite())));
    dropLater();
    return true;
}

void RpcConnection::dropLater()
{
    overflowed = true;
    reportHeldBytes();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (overflowed)
                socket->abort();
        },
        Qt::QueuedConnection);
}

void RpcConnection::dropOverBudget()
{
    if (overflowed)
        return;
    Log::info(logText("RpcConnection", "dropOverBudget",
                      QStringLiteral(", server memory budget of %1 bytes exceeded: link holds "
                                     "%2 bytes and its peer has neither sent nor taken any for "
                                     "%3 ms, dropped")
                          .arg(holdings.budget() ? holdings.budget()->budget() : 0)
                          .arg(holdings.heldBytes())
                          .arg(stalledMilliseconds())));
    dropLater();
}

qint64 RpcConnection::stalledMilliseconds() const
{
    return holdings.stalledMilliseconds();
}

void RpcConnection::resumeReading()
{
    if (!heldBackByBudget)
        return;
    heldBackByBudget = false;
    // The time spent held back was the budget's, not the peer's.
    holdings.noteProgress();
    QMetaObject::invokeMethod(this, &RpcConnection::socketRead, Qt::QueuedConnection);
}

void RpcConnection::reportHeldBytes()
{
    // A link being dropped frees all it holds on the next pass.
    const qint64 held = overflowed || !active
                            ? 0
                            : socket->bytesToWrite() + socket->bytesAvailable() + parser.heldBytes()
                                  + slicedParse.heldBytes()
                                  + inputBehindSlicedFrame.size();
    holdings.report(held);
}

void RpcConnection::dropIfPeerLeft()
{
    pollfd descriptor{};
    descriptor.fd = int(socket->socketDescriptor());
    descriptor.events = POLLRDHUP;
    if (descriptor.fd < 0 || ::poll(&descriptor, 1, 0) != 1
        || !(descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR)))
        return;
    Log::info(logText("RpcConnection", "timerEvent",
                      QStringLiteral(", peer left while reading was held back: %1 bytes "
                                     "given up, link dropped")
                          .arg(holdings.heldBytes())));
    dropLater();
}

bool RpcConnection::holdBackForBudget()
{
    if (!holdings.budget() || holdings.budget()->admitsRead(this))
        return false;
    if (!heldBackByBudget) {
        heldBackByBudget = true;
        logDebug("RpcConnection", "socketRead",
                 QStringLiteral(", reading held back: %1 bytes held").arg(holdings.heldBytes()));
        // The tick notices a peer that leaves while nothing is read; a link
        // that ticks only for its calls needs it started here.
        if (!timer->isActive())
            startTick();
    }
    return true;
}

void RpcConnection::disconnect()
{
    if (!active)
        return;
    active = false;
    logDebug("RpcClientConnection", "disconnect", QStringLiteral(", disconnecting from host"));
    timer->stop();
    parser.reset();
    dropSlicedParse();
    slicedAnswer = nullptr;
    reportHeldBytes();
    deferredSignals.clear();
    cancelPendingCalls();
    // A handler of the cancelled calls may have started the link again.
    if (active)
        return;
    switch (socket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        socket->abort();
        break;
    case QAbstractSocket::ConnectedState:
        socket->disconnectFromHost();
        break;
    default:
        break;
    }
}

void RpcConnection::dropLink()
{
    // A reset parser also ends the read in progress: the rest of it belongs
    // to the stream given up.
    parser.reset();
    socket->abort();
}

void RpcConnection::cancelPendingCalls()
{
    logDebug("RpcConnection", "cancelPendingCalls", QString());
    std::map<quint32, RpcAsyncCall> calls = pendingCalls.takeAll();
    for (auto &[id, call] : calls) {
        if (!call.data())
            continue;
        logDebug("RpcConnection", "cancelPendingCalls",
                 QStringLiteral(", canceling message %1").arg(call.data()->id));
        failCall(call, CanceledError);
    }
    notifyDeferredSignals();
}

void RpcConnection::cancelPendingCall(const RpcAsyncCall &call)
{
    RpcAsyncCallData *d = call.data();
    if (d) {
        // Ids of different links overlap: only this link's own entry counts.
        std::optional<RpcAsyncCall> held = pendingCalls.takeIfHeld(quint32(d->id), d);
        if (held) {
            logDebug("RpcConnection", "cancelPendingCall",
                     QStringLiteral(", canceling message %1").arg(d->id));
            failCall(*held, CanceledError);
        }
    }
    notifyDeferredSignals();
}

RpcMessage RpcConnection::dequeueSignal()
{
    if (deferredSignals.empty())
        return RpcMessage();
    RpcMessage message = std::move(deferredSignals.front());
    deferredSignals.pop_front();
    logDebug("RpcConnection", "dequeueSignal",
             QStringLiteral(", dequeue message id=%1").arg(message.id));
    return message;
}

void RpcConnection::notifyDeferredSignals()
{
    if (!pendingCalls.empty())
        return;
    while (!deferredSignals.empty()) {
        const RpcMessage message = std::move(deferredSignals.front());
        deferredSignals.pop_front();
        logDebug("RpcConnection", "notifyDeferredSignals",
                 QStringLiteral(", dequeue message id=%1").arg(message.id));
        notifyMessageReceived(message);
    }
}

void RpcConnection::socketRead()
{
    // A long answer goes out first; reading goes on after its last slice.
    if (slicedAnswer) {
        RpcAnswerTurns::ofThisThread().request(this);
        return;
    }
    // Everything available now, in blocks of a fixed size, for as long as
    // the pass allows: the link keeps nothing of the stream between reads
    // but what follows the frame where reading stopped (a frame parsed in
    // slices, a long answer's request, the pass's last, or a request whose
    // answer took the output over the soft bound). A handler that stops or
    // restarts the link resets the parser, and the rest of the read, which
    // belongs to the old link, is not parsed; a stopped link reads and drops.
    char block[16384];
    const quint32 generation = parser.generation();
    pass.start();
    if (active && !slicedParse.isActive() && !inputBehindSlicedFrame.isEmpty()) {
        if (RpcOutputBounds::isOverSoft(socket->bytesToWrite())) {
            readingPaused = true;
        } else {
            const QByteArray behind = std::move(inputBehindSlicedFrame);
            inputBehindSlicedFrame.clear();
            parser.feed(behind.constData(), int(behind.size()));
            if (parserStoppedEarly(generation, int(behind.size())))
                inputBehindSlicedFrame = behind.mid(parser.consumed());
        }
    }
    while (parser.generation() == generation && !overflowed && !readingStopped()
           && inputBehindSlicedFrame.isEmpty()) {
        // The peer has not taken the answers to what it sent so far: the
        // rest waits (in the system, which then holds the peer back).
        if (active && RpcOutputBounds::isOverSoft(socket->bytesToWrite())) {
            readingPaused = true;
            break;
        }
        reportHeldBytes();
        // The links together hold too much, this one among the most.
        if (active && holdBackForBudget())
            break;
        const qint64 count = socket->read(block, sizeof(block));
        if (count <= 0)
            break;
        if (!active)
            continue;
        holdings.noteProgress();
        parser.feed(block, int(count));
        // The rest of the block waits for a later pass, for the frame's last
        // slice, or for the peer to take its answers.
        if (parserStoppedEarly(generation, int(count)))
            inputBehindSlicedFrame = QByteArray(block + parser.consumed(),
                                                qsizetype(count) - parser.consumed());
    }
    if (pass.isOver() && parser.generation() == generation)
        QMetaObject::invokeMethod(this, &RpcConnection::socketRead, Qt::QueuedConnection);
    pass.finish();
    // Answers written by the handlers go out now, together, instead of at
    // the socket's next write notification: that would cost every exchange
    // one more turn of the event loop on each side. A write error found here
    // reaches the owners like any other socket event, after all frames of
    // this read were handled and every new call was entered as pending.
    if (socket->bytesToWrite() > 0)
        socket->flush();
    // The system took the answers at once: what waits behind them is read
    // on the next pass, no write notification being due.
    if (readingPaused && !inputBehindSlicedFrame.isEmpty()
        && RpcOutputBounds::allowsResume(socket->bytesToWrite())) {
        readingPaused = false;
        QMetaObject::invokeMethod(this, &RpcConnection::socketRead, Qt::QueuedConnection);
    }
    reportHeldBytes();
}

bool RpcConnection::parserStoppedEarly(quint32 generation, int fed) const
{
    return parser.generation() == generation && parser.currentState() >= 0
           && parser.consumed() < fed;
}

void RpcConnection::answerInSlices(std::function<bool()> slice)
{
    if (!slice)
        return;
    slicedAnswer = std::move(slice);
    answeredInSlices = true;
    parser.stopAfterFrame();
    RpcAnswerTurns::ofThisThread().request(this);
}

bool RpcConnection::takeAnswerTurn()
{
    if (!slicedAnswer)
        return false;
    if (!active || state != ConnectedState || overflowed) {
        slicedAnswer = nullptr;
        return false;
    }
    // The peer takes what was sent before more is built: socketBytesWritten
    // and the budget's resumeReading come back here through socketRead.
    if (RpcOutputBounds::isOverSoft(socket->bytesToWrite())) {
        readingPaused = true;
        return false;
    }
    reportHeldBytes();
    if (holdBackForBudget())
        return false;
    // The slice may stop the link, or start another long answer.
    std::function<bool()> slice = std::move(slicedAnswer);
    slicedAnswer = nullptr;
    const bool done = slice();
    if (!done && !slicedAnswer && active && state == ConnectedState) {
        slicedAnswer = std::move(slice);
        RpcAnswerTurns::ofThisThread().request(this);
    } else if (done && !slicedAnswer) {
        QMetaObject::invokeMethod(this, &RpcConnection::socketRead, Qt::QueuedConnection);
    }
    if (socket->bytesToWrite() > 0)
        socket->flush();
    reportHeldBytes();
    return true;
}

void RpcConnection::beginSlicedParse(const RpcFrameHeader &header, char *frame)
{
    slicedParse.begin(header, frame);
    QMetaObject::invokeMethod(this, &RpcConnection::continueSlicedParse, Qt::QueuedConnection);
}

void RpcConnection::continueSlicedParse()
{
    if (!slicedParse.isActive())
        return;
    const RpcSlicedParse::Step step = slicedParse.parseSlice(parseSliceBytes, itemLimit);
    if (step == RpcSlicedParse::Pending) {
        QMetaObject::invokeMethod(this, &RpcConnection::continueSlicedParse,
                                  Qt::QueuedConnection);
        return;
    }
    const bool malformed = step == RpcSlicedParse::Malformed;
    const RpcFrameHeader header = slicedParse.header();
    RpcMessage message = slicedParse.takeMessage();
    char *frame = slicedParse.takeFrame();
    // Reading goes on behind the frame on the next pass, after its handlers.
    QMetaObject::invokeMethod(this, &RpcConnection::socketRead, Qt::QueuedConnection);
    const std::string_view parsedText(frame + rpcFrameHeaderSize,
                                      header.length - rpcFrameHeaderSize);
    if (header.type == RpcMessage::ResponseMessage)
        applyResponse(quint32(header.id), malformed ? nullptr : &message.body, parsedText);
    else if (malformed)
        notifyErrorOccurred(MalformedMessageError);
    else
        deliverMessage(message, parsedText);
    std::free(frame);
    notifyDeferredSignals();
    if (socket->bytesToWrite() > 0)
        socket->flush();
    reportHeldBytes();
}

void RpcConnection::dropSlicedParse()
{
    slicedParse.drop();
    inputBehindSlicedFrame.clear();
}

void RpcConnection::socketBytesWritten()
{
    holdings.noteProgress();
    reportHeldBytes();
    // Half the soft bound, so that reading does not flap on and off at it.
    if (!readingPaused || !RpcOutputBounds::allowsResume(socket->bytesToWrite()))
        return;
    readingPaused = false;
    // What waits is already in the socket's buffer, which tells no more:
    // read it on the next pass (not here, inside the socket's own write).
    QMetaObject::invokeMethod(this, &RpcConnection::socketRead, Qt::QueuedConnection);
}

void RpcConnection::parserError()
{
    notifyErrorOccurred(FrameError);
}

void RpcConnection::parserReady(const char *frame)
{
    const RpcFrameHeader header = RpcFrameHeader::read(frame);
    if (RpcLogLine::debugWanted()) {
        Log::debug(logText("RpcConnection", "parserReady",
                           QStringLiteral(", header=%1/%2/%3")
                               .arg(number(header.id), number(header.type),
                                    number(header.errorCode))));
    }
    const quint32 bodyLength =
        header.length > quint32(rpcFrameHeaderSize) ? header.length - rpcFrameHeaderSize : 0;
    const std::string_view bodyText(frame + rpcFrameHeaderSize, bodyLength);

    switch (header.type) {
    case RpcMessage::RequestMessage:
    case RpcMessage::SignalMessage: {
        if (bodyLength > parseSliceBytes) {
            beginSlicedParse(header, parser.takeFrame());
            return;
        }
        RpcMessage message;
        if (bodyLength == 0 || message.body.parse(bodyText, itemLimit) != 0) {
            notifyErrorOccurred(MalformedMessageError);
            break;
        }
        message.id = header.id;
        message.type = RpcMessage::MessageType(header.type);
        deliverMessage(message, bodyText);
        // A burst of requests read at once must not take the output past
        // the hard bound while the peer is reading: the next waits until the
        // peer has taken these answers.
        if (active && RpcOutputBounds::isOverSoft(socket->bytesToWrite())) {
            readingPaused = true;
            parser.stopAfterFrame();
        }
        break;
    }
    case RpcMessage::ErrorMessage: {
        std::optional<RpcAsyncCall> call = pendingCalls.take(quint32(header.id));
        if (!call)
            break;
        if (!call->data())
            notifyErrorOccurred(UnknownError);
        else
            failCall(*call, header.errorCode);
        break;
    }
    case RpcMessage::ResponseMessage:
        if (!acceptsReply(quint32(header.id), bodyLength))
            break;
        // A large answer to a call still waiting is parsed in slices too.
        if (bodyLength > parseSliceBytes) {
            beginSlicedParse(header, parser.takeFrame());
            return;
        }
        handleResponse(quint32(header.id), frame, bodyLength);
        break;
    default:
        notifyErrorOccurred(UnknownMessageTypeError);
        break;
    }
    notifyDeferredSignals();
    // The pass's time is up: the frames behind this one wait for the next.
    if (pass.endIfTimeUp())
        parser.stopAfterFrame();
}

void RpcConnection::deliverMessage(RpcMessage &message, std::string_view bodyText)
{
    if (RpcLogLine::debugWanted()) {
        Log::debug(logText("RpcConnection", "parserReady",
                           QStringLiteral(", message=") + rpcLogText(message.body, bodyText)));
    }
    if (message.type == RpcMessage::SignalMessage && deferSignals && !pendingCalls.empty()) {
        logDebug("RpcConnection", "parserReady",
                 QStringLiteral(", enqueue message id=%1").arg(message.id));
        deferredSignals.push_back(std::move(message));
    } else {
        notifyMessageReceived(message);
    }
}

bool RpcConnection::acceptsReply(quint32 id, quint32 length)
{
    const RpcAsyncCall *waiting = pendingCalls.find(id);
    if (!waiting)
        return false;
    if (!waiting->data()) {
        pendingCalls.take(id);
        notifyErrorOccurred(UnknownError);
        return false;
    }
    if (!RpcReplyMerger::countPiece(*waiting->data(), length)) {
        RpcAsyncCall call = *pendingCalls.take(id);
        Log::info(logText("RpcConnection", "parserReady",
                          QStringLiteral(", reply to message %1 beyond %2 bytes, link dropped")
                              .arg(number(call.data()->id), number(rpcMaxFrameLength))));
        dropLink();
        failCall(call, FrameError);
        return false;
    }
    return true;
}

void RpcConnection::handleResponse(quint32 id, const char *frame, quint32 length)
{
    const std::string_view bodyText(frame + rpcFrameHeaderSize, length);
    CommandMessage body;
    const bool parsed = length > 0 && body.parse(bodyText) == 0;
    applyResponse(id, parsed ? &body : nullptr, bodyText);
}

void RpcConnection::applyResponse(quint32 id, CommandMessage *parsedBody, std::string_view bodyText)
{
    // The call may have ended while its reply was parsed in slices.
    const RpcAsyncCall *waiting = pendingCalls.find(id);
    if (!waiting || !waiting->data())
        return;
    RpcAsyncCallData *d = waiting->data();
    if (parsedBody && RpcLogLine::debugWanted()) {
        Log::debug(logText("RpcConnection", "parserReady",
                           QStringLiteral(", message=") + rpcLogText(*parsedBody, bodyText)));
    }
    const RpcReplyMerger::Outcome outcome =
        parsedBody ? RpcReplyMerger::merge(*d, *parsedBody) : RpcReplyMerger::Malformed;
    if (outcome == RpcReplyMerger::Progress)
        return;
    RpcAsyncCall call = *pendingCalls.take(id);
    if (outcome == RpcReplyMerger::Final) {
        completeCall(call, NoError);
    } else {
        failCall(call, MalformedMessageError);
        notifyErrorOccurred(MalformedMessageError);
    }
}

void RpcConnection::finishCall(RpcAsyncCall &call, int status, int code)
{
    RpcAsyncCallData *d = call.data();
    if (d) {
        d->errorCode = code;
        d->status = status;
        // The caller's handle keeps the record, and with it the helper, alive
        // while the watchers run.
        if (d->helper)
            d->helper->notifyFinished();
    }
    // The watchers have had the reply; this report takes it over from the
    // record for the time of the signal rather than copy it.
    const RpcReplyLoan report(call);
    emit messageCompleted(report.message());
}

void RpcConnection::completeCall(RpcAsyncCall &call, int code)
{
    finishCall(call, RpcAsyncCall::Completed, code);
}

void RpcConnection::failCall(RpcAsyncCall &call, int code)
{
    finishCall(call, RpcAsyncCall::Failed, code);
}

void RpcConnection::timerEvent()
{
    if (heldBackByBudget) {
        dropIfPeerLeft();
        // Links that have made no progress since may be dropped now in
        // favour of this one.
        if (!overflowed && holdings.budget() && holdings.budget()->admitsRead(this))
            resumeReading();
    }
    std::vector<RpcAsyncCall> expired = pendingCalls.takeExpired();
    for (RpcAsyncCall &call : expired) {
        logDebug("RpcConnection", "timerEvent",
                 QStringLiteral(", time out on message %1").arg(call.data()->id));
        failCall(call, TimeoutError);
    }
    notifyDeferredSignals();
}

void RpcConnection::socketConnected()
{
    // Every frame is a whole request, answer or event and is sent at once:
    // without this, a frame written while an earlier one is unacknowledged
    // waits for the peer's delayed acknowledgement (tens of milliseconds).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    readingPaused = false;
    overflowed = false;
    heldBackByBudget = false;
    state = ConnectedState;
    notifyStateChanged(ConnectedState);
}

void RpcConnection::socketChanged(QAbstractSocket::SocketState socketState)
{
    int newState = UnconnectedState;
    switch (socketState) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        newState = ConnectingState;
        break;
    case QAbstractSocket::ClosingState:
        newState = ClosingState;
        break;
    default:
        break;
    }
    if (newState == state)
        return;
    state = newState;
    if (newState == UnconnectedState) {
        dropSlicedParse();
        slicedAnswer = nullptr;
    }
    reportHeldBytes();
    notifyStateChanged(newState);
    deferredSignals.clear();
    cancelPendingCalls();
}

void RpcConnection::socketError(QAbstractSocket::SocketError error)
{
    logError("RpcConnection", "socketError", QStringLiteral(", error=%1").arg(int(error)));
    notifyErrorOccurred(NetworkError);
}

void RpcConnection::notifyStateChanged(int newState)
{
    logDebug("RpcConnection", "notifyStateChanged", QStringLiteral(", state=%1").arg(newState));
    emit stateChanged(ConnectionState(newState));
}

void RpcConnection::notifyErrorOccurred(int code)
{
    logError("RpcConnection", "notifyErrorOccurred", QStringLiteral(", error=%1").arg(code));
    emit errorOccurred(ConnectionError(code));
}

void RpcConnection::notifyMessageReceived(const RpcMessage &message)
{
    emit messageReceived(message);
}
