/*
 * Plays one codec towards the server: it listens on the loopback address, holds one control link
 * at a time and answers the requests that arrive on it. Each request is classified, and the
 * reaction set for its kind decides whether it is answered, refused, ignored or met with a closed
 * link. Answers are read from the profile, while settings, calls and reboots go to CodecActions,
 * which is called again once the answer is sent so that events follow it. Subscriptions belong to
 * the link and end with it; they control the audio-level datagrams and the reports of the mobile
 * registration.
 */
#include "simulatedcodec.h"

#include "codecactions.h"
#include "codeclistener.h"
#include "codingparameters.h"
#include "commandkeywords.h"
#include "commandmessage.h"
#include "programmelevels.h"
#include "rpcmessage.h"
#include "rpcserverconnection.h"
#include "tarvoalgorithm.h"
#include "wiretext.h"

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

using namespace CommandKeywords;

namespace {

QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::string joined(const std::vector<std::string> &list)
{
    std::string text;
    joinCommaList(list, text);
    return text;
}

// A list value made of numbers, each once, in the order they were found;
// what a codec says when it has none.
std::string numberList(const std::vector<int> &numbers)
{
    std::vector<std::string> texts;
    for (const int n : numbers) {
        const std::string text = intToString(n);
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(text);
    }
    return texts.empty() ? std::string(Cause110NotAvailable) : joined(texts);
}

// substr() cuts at the end of the text, so a text shorter than the prefix simply compares as
// unequal.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// Nothing is open yet after construction: the listener waits for listen(), and each kind of
// request starts with a normal answer.
SimulatedCodec::SimulatedCodec(const CodecProfile &profile, QObject *parent)
    : QObject(parent)
    , codecProfile(profile)
    , listener(new CodecListener([this](qintptr descriptor) { accept(descriptor); }, this))
    , codecActions(new CodecActions(this))
    , refusalCause(Cause109NotSupported)
{
    std::fill(std::begin(reactions), std::end(reactions), Answer);
}

SimulatedCodec::~SimulatedCodec()
{
    // The link must not report its end to a codec that is half gone.
    if (link) {
        // The link is a child of this object and would otherwise be deleted by the QObject base,
        // after the members its handlers use are gone. Its signals are cut first because deleting
        // it may still change its state.
        QObject::disconnect(link, nullptr, this, nullptr);
        delete link;
    }
}

// Reachable from this machine only. Port 0 lets the system choose, and port() then tells which one
// it took; false means the port could not be opened.
bool SimulatedCodec::listen(quint16 port)
{
    return listener->listen(QHostAddress::LocalHost, port);
}

quint16 SimulatedCodec::port() const
{
    return listener->serverPort();
}

// The listener closes before the link, so a server that reconnects as soon as it loses the link
// finds no open port.
void SimulatedCodec::close()
{
    listener->close();
    closeLink();
}

bool SimulatedCodec::isLinked() const
{
    return link != nullptr;
}

// Drops the link but leaves the listener open, so the server can come back. Without a link it does
// nothing and linkLost is not emitted.
void SimulatedCodec::closeLink()
{
    if (link)
        dropLink();
}

// AllRequests is also the upper bound of the valid kinds, not an entry of the table; a value
// outside the range changes nothing.
void SimulatedCodec::setReaction(Request request, Reaction reaction)
{
    if (request == AllRequests)
        std::fill(std::begin(reactions), std::end(reactions), reaction);
    else if (request >= 0 && request < AllRequests)
        reactions[request] = reaction;
}

SimulatedCodec::Reaction SimulatedCodec::reaction(Request request) const
{
    return request >= 0 && request < AllRequests ? reactions[request] : Answer;
}

void SimulatedCodec::accept(qintptr socketDescriptor)
{
    // One control link at a time: a server that reconnects at once after
    // giving up on the old link must not find the codec still taken.
    if (link)
        dropLink();
    auto *newLink = new RpcServerConnection(this);
    // Set before accept() below, so that a state change or message arriving during that call is
    // already taken as coming from the current link.
    link = newLink;
    // The handlers carry their own link pointer, which lets them be told apart from the current
    // link after it has been replaced.
    QObject::connect(newLink, &RpcConnection::stateChanged, this,
                     [this, newLink](RpcConnection::ConnectionState state) {
                         linkChanged(newLink, state);
                     });
    QObject::connect(newLink, &RpcConnection::messageReceived, this,
                     [this, newLink](const RpcMessage &message) {
                         messageReceived(newLink, message);
                     });
    if (!newLink->accept(socketDescriptor)) {
        // A failing accept() may already have reported the unconnected state and led to dropLink()
        // through linkChanged(). The comparison, here and below, keeps the link from being dropped
        // twice or announced after it is gone.
        if (link == newLink)
            dropLink();
        return;
    }
    if (link == newLink)
        emit linkEstablished();
}

void SimulatedCodec::linkChanged(RpcServerConnection *changed, int state)
{
    if (changed == link && state == RpcConnection::UnconnectedState)
        dropLink();
}

// Needs a link; callers check first. The member is cleared before anything else, so code reached
// from here already sees the codec as unlinked. The subscription state goes with the link, and a
// server that reconnects has to subscribe again. linkLost comes last, when the codec is ready to
// accept a new link.
void SimulatedCodec::dropLink()
{
    RpcServerConnection *old = link;
    link = nullptr;
    networkInfoSubscribed = false;
    levelPort = 0;
    levelPeriod = 0;
    // Stops the datagrams, since the link and the port are already cleared.
    updateLevelTimer();
    QObject::disconnect(old, nullptr, this, nullptr);
    old->disconnect();
    // The link may be the one whose signal brought us here.
    old->deleteLater();
    emit linkLost();
}

// Takes a request from the link to its answer: record it, announce it, look up the reaction, build
// the reply and send it now or after the delay. Signals and responses from the server are passed
// over.
void SimulatedCodec::messageReceived(RpcServerConnection *from, const RpcMessage &message)
{
    if (message.type != RpcMessage::RequestMessage)
        return;
    const Request kind = classify(message.body);
    const QByteArray text = bytes(message.body.toString());
    if (recording)
        requests.append(text);
    emit requestReceived(kind, text);
    // A slot on requestReceived may have closed or replaced the link, in which case there is
    // nobody to answer.
    if (from != link)
        return;

    // Looked up after the signal, so a slot can still choose the reaction to the very request it
    // was told about.
    const Reaction how = reaction(kind);
    if (how == Ignore)
        return;
    if (how == CloseLink) {
        dropLink();
        return;
    }
    // Built at once even when sending is delayed: the answer shows the profile as it was on
    // arrival, and settings take effect before the server hears of them.
    const RpcMessage answerMessage = reply(message, kind, how);
    // Follow-up events belong to a normal answer only; a refused request or one without a return
    // value gets none. The range test relies on the kinds from SetNetwork to Reboot standing
    // together in the enum, so a kind inserted between them counts as an action too.
    const bool action =
        ((kind >= SetNetwork && kind <= Reboot) || kind == RequestCommEvents || kind == Subscribe)
        && how == Answer;
    CodecActions *after = action ? codecActions : nullptr;
    // A copy, because the delayed handler runs after the message passed in here may be gone.
    const CommandMessage request = message.body;
    if (replyDelay > 0) {
        // Bound to the link: an answer due on a link that is gone is dropped.
        QTimer::singleShot(replyDelay, from, [from, answerMessage, after, request]() {
            from->send(answerMessage);
            if (after)
                after->answered(request, answerMessage.body);
        });
    } else {
        // The answer goes out before answered() is called, so call events, the release or a reboot
        // reach the server after the answer they belong to.
        from->send(answerMessage);
        if (after)
            after->answered(request, answerMessage.body);
    }
}

// ErrorReply fails at the RPC level, while Refuse is an ordinary response carrying a cause.
// Neither reaches answer(), so a refused setting or call changes nothing. NoReturn does go through
// answer(): the change is made and only the return field is left out.
RpcMessage SimulatedCodec::reply(const RpcMessage &request, Request kind, Reaction how)
{
    if (how == ErrorReply)
        return RpcMessage::createError(request, errorReplyCode);
    CommandMessage body;
    if (how == Refuse) {
        body.kind = request.body.kind;
        body.setField(KeyCause, refusalCause);
        body.setField(KeyReturn, ReturnError);
    } else {
        body = answer(request.body, kind);
        if (how == NoReturn)
            body.removeField(KeyReturn);
    }
    return RpcMessage::createResponse(request, body);
}

// Sorts a request by its action, or by its target and the first GET or LIST item; later items do
// not count. A request for the device and then the version is therefore GetDevice. What fits no
// case is OtherRequest, which may still get a proper answer.
SimulatedCodec::Request SimulatedCodec::classify(const CommandMessage &request)
{
    if (request.kind == CommandMessage::DoKind) {
        const std::string_view action = request.value(KeyAction);
        if (action == ActionSubscribe)
            return Subscribe;
        if (action == ActionRequest && request.value(KeyEventType) == EventCommEvents)
            return RequestCommEvents;
        if (action == ActionCon)
            return Connect;
        if (action == ActionDcon)
            return Disconnect;
        if (action == ActionReboot)
            return Reboot;
        return OtherRequest;
    }
    if (request.kind != CommandMessage::ParamKind)
        return OtherRequest;

    const std::string_view target = request.value(KeyTarget);
    const std::string_view get = request.getItems.empty() ? Empty : request.getItems.front();
    const std::string_view list = request.listItems.empty() ? Empty : request.listItems.front();
    // A parameter request that asks for nothing is a setting, but only for the network and audio
    // targets.
    if (get.empty() && list.empty()) {
        if (target == TargetNetwork)
            return SetNetwork;
        if (target == TargetAudio)
            return SetAudio;
    }
    if (target == TargetGeneral) {
        if (get == KeyDevice)
            return GetDevice;
        if (list == KeyDeviceOpts)
            return ListDeviceOptions;
    } else if (target == TargetNetwork) {
        if (list == KeyDefaultNetwork)
            return ListNetworks;
        if (list == KeyMode)
            return ListNetworkModes;
        if (get == KeyDefaultNetwork)
            return GetNetwork;
        if (get == KeySipState)
            return GetSipState;
        if (get == KeySipState2)
            return GetSipState2;
        if (get == KeyId)
            return GetMobileId;
    } else if (target == TargetAudio) {
        // Tested before the GET items: a list request that names an algorithm asks which codings
        // are possible, not what is set now.
        if (request.hasField(KeyAlg) && !list.empty())
            return CheckCoding;
        if (get == KeyCodecMode)
            return GetCodecMode;
        if (get == KeyCodec)
            return GetCoding;
        if (get == KeyDcodec1)
            return GetDoubleCoding;
    }
    return OtherRequest;
}

// Actions and settings are left to CodecActions, and the two event requests are simply confirmed.
// Everything else is answered item by item from the profile, whatever kind it was classified as.
CommandMessage SimulatedCodec::answer(const CommandMessage &request, Request kind)
{
    CommandMessage body(request.kind);
    switch (kind) {
    case SetNetwork:
    case SetAudio:
    case Connect:
    case Disconnect:
    case Reboot:
        return codecActions->answer(request);
    case Subscribe:
        subscribe(request);
        body.setField(KeyReturn, ReturnOk);
        return body;
    case RequestCommEvents:
        // The calls in progress follow as events once this is answered.
        body.setField(KeyReturn, ReturnOk);
        return body;
    case GetMobileId: {
        // Without an open data connection the whole request fails. With one, the break leads to
        // the loop below, where value() supplies the id.
        const auto it = codecProfile.mobileDataIds.find(std::string(request.value(KeyNetwork)));
        if (it == codecProfile.mobileDataIds.end()) {
            body.setField(KeyCause, Cause120NoConnection);
            body.setField(KeyReturn, ReturnError);
            return body;
        }
        break;
    }
    default:
        break;
    }

    if (request.kind != CommandMessage::ParamKind
        || (request.getItems.empty() && request.listItems.empty())) {
        body.setField(KeyCause, Cause204UnknownCommand);
        body.setField(KeyReturn, ReturnError);
        return body;
    }
    // An item that value() does not know gets an "unknown parameter" cause as its own value. The
    // other items are still answered, and the return stays ok.
    for (const std::string &item : request.getItems)
        body.setField(item, value(request, item), CommandMessage::InsertField);
    for (const std::string &item : request.listItems)
        body.setField(item, listValue(request, item), CommandMessage::InsertField);
    body.setField(KeyReturn, ReturnOk);
    return body;
}

std::string SimulatedCodec::value(const CommandMessage &request, const std::string &item) const
{
    const CodecProfile &p = codecProfile;
    const std::string_view target = request.value(KeyTarget);
    if (target == TargetGeneral) {
        if (item == KeyDevice)
            return p.model;
        if (item == KeyVersion)
            return p.version;
        if (item == KeyBuildDate)
            return p.buildDate;
    } else if (target == TargetNetwork) {
        if (item == KeyDefaultNetwork)
            return p.defaultNetwork;
        if (item == KeySecondaryNetwork)
            return p.secondaryNetwork;
        if (item == KeySipState)
            return p.sipState;
        if (item == KeySipStateCause)
            return p.sipStateCause;
        if (item == KeySipState2)
            return p.sipState2;
        if (item == KeySipStateCause2)
            return p.sipStateCause2;
        if (item == KeyEimVersion)
            return p.eimVersion;
        if (item == KeyId) {
            // Looked up again because the id may be a later item of a request classified by its
            // first one, which skips the check in answer().
            const auto it = p.mobileDataIds.find(std::string(request.value(KeyNetwork)));
            if (it != p.mobileDataIds.end())
                return it->second;
            return std::string(Cause120NoConnection);
        }
    } else if (target == TargetAudio) {
        if (item == KeyCodecMode)
            return p.codecMode;
        if (item == KeyDstreamMode)
            return p.dstreamMode;
        // The profile keeps one coding for both directions, so the general, send and receive items
        // give the same text.
        if (item == KeyCodec || item == KeyCodecTx || item == KeyCodecRx)
            return p.coding;
        if (item == KeyDcodec1 || item == KeyDcodecTx1 || item == KeyDcodecRx1)
            return p.coding1;
        if (item == KeyDcodec2 || item == KeyDcodecTx2 || item == KeyDcodecRx2)
            return p.coding2;
    }
    return std::string(Cause102UnknownParameter);
}

std::string SimulatedCodec::listValue(const CommandMessage &request, const std::string &item) const
{
    const CodecProfile &p = codecProfile;
    const std::string_view target = request.value(KeyTarget);
    if (target == TargetGeneral) {
        if (item == KeyDeviceOpts)
            return joined(p.options);
    } else if (target == TargetNetwork) {
        if (item == KeyDefaultNetwork)
            return joined(p.networks);
        if (item == KeyMode) {
            const std::string network(request.value(KeyNetwork));
            // A network must be both listed in the profile and a mobile one. In the "mobile"
            // profile mobile.1 gives its modes, while eth.1 and the unlisted mobile.3 give "not
            // available".
            const bool known =
                std::find(p.networks.begin(), p.networks.end(), network) != p.networks.end();
            if (known && startsWith(network, "mobile."))
                return p.mobileModes;
            return std::string(Cause110NotAvailable);
        }
    } else if (target == TargetAudio && request.hasField(KeyAlg)) {
        return codingValues(request, item);
    }
    return std::string(Cause102UnknownParameter);
}

// The answer to a coding check: the rates or error corrections of the
// codings the codec runs in that codec mode with that algorithm, channel
// mode and, when given, sample rate.
std::string SimulatedCodec::codingValues(const CommandMessage &request,
                                         const std::string &item) const
{
    if (item != KeySamplerate && item != KeyBitrate && item != KeyErrorc)
        return std::string(Cause102UnknownParameter);

    const std::string_view alg = request.value(KeyAlg);
    const int algorithm =
        TarvoAlgorithm::algorithmFromToken(fromWire(alg));
    const std::string_view mode = request.value(KeyMode);
    const int audioMode =
        TarvoAlgorithm::audioModeFromToken(fromWire(mode));
    const bool rateGiven = request.hasField(KeySamplerate);
    const int rate = stringToInt(request.value(KeySamplerate));
    const std::vector<std::string> &codings = request.value(KeyCodecMode) == ValueDoubleCodec
                                                  ? codecProfile.doubleCodings
                                                  : codecProfile.singleCodings;

    std::vector<int> found;
    // An unknown algorithm finds nothing and ends in the same "not available" answer as a coding
    // the codec lacks.
    if (algorithm != CodingAlgorithm::Invalid) {
        for (const std::string &text : codings) {
            const CodingParameters coding = CodingParameters::fromText(
                fromWire(text));
            if (coding.algorithm != algorithm || coding.audioMode != audioMode
                || (rateGiven && coding.sampleRate != rate)) {
                continue;
            }
            // A rate of 0 is left out of the answer, but an error correction of 0 is a value like
            // any other; only a negative one is left out.
            if (item == KeySamplerate && coding.sampleRate > 0)
                found.push_back(coding.sampleRate);
            else if (item == KeyBitrate && coding.bitRate > 0)
                found.push_back(coding.bitRate);
            else if (item == KeyErrorc && coding.errorCorrection >= 0)
                found.push_back(coding.errorCorrection);
        }
    }
    // Several codings may share a value: for MPA2P in stereo the default single codings give the
    // bit rates 128000, 192000 and 256000, but the sample rate 48000 just once.
    return numberList(found);
}

// Each subscription to audio levels replaces the port and period of the one before. A port outside
// 1 to 65535, such as 70000, and a negative period become 0, which stops the datagrams. The
// network-information flag is only ever set here and is cleared when the link drops.
void SimulatedCodec::subscribe(const CommandMessage &request)
{
    if (request.value(KeyInfo) == EventNetworkInfo)
        networkInfoSubscribed = true;
    if (request.value(KeyEventType) != EventAudioLevels)
        return;
    const int port = stringToInt(request.value(KeyPort));
    levelPort = port > 0 && port <= 0xFFFF ? quint16(port) : 0;
    levelPeriod = std::max(0, stringToInt(request.value(KeyPeriod)));
    updateLevelTimer();
}

void SimulatedCodec::setAudioLevels(int txLeft, int txRight, int rxLeft, int rxRight)
{
    levels[0] = txLeft;
    levels[1] = txRight;
    levels[2] = rxLeft;
    levels[3] = rxRight;
    // With a programme in place, the next datagram would overwrite the levels just set.
    programme.reset();
}

void SimulatedCodec::setProgrammeLevels(quint32 seed)
{
    programme = std::make_unique<ProgrammeLevels>(seed);
}

void SimulatedCodec::setSendingAudioLevels(bool on)
{
    sendingLevels = on;
    updateLevelTimer();
}

// Starts or stops the timer from the current state, so it has to be called after any change to the
// sending switch, the link, the port or the period.
void SimulatedCodec::updateLevelTimer()
{
    // Ports 0 and 1 stand for "no datagram socket" on the server.
    const bool run = sendingLevels && link && levelPort > 1 && levelPeriod > 0;
    if (!run) {
        if (levelTimer)
            levelTimer->stop();
        return;
    }
    if (!levelTimer) {
        levelTimer = new QTimer(this);
        QObject::connect(levelTimer, &QTimer::timeout, this, &SimulatedCodec::sendAudioLevels);
    }
    // A running timer with the right period is left alone; restarting it on each repeated
    // subscription would put off the next datagram.
    if (!levelTimer->isActive() || levelTimer->interval() != levelPeriod)
        levelTimer->start(levelPeriod);
}

void SimulatedCodec::sendAudioLevels()
{
    if (!link || levelPort <= 1)
        return;
    if (!datagramSocket)
        datagramSocket = new QUdpSocket(this);
    if (programme) {
        programme->setInCall(!codecActions->calls().empty());
        // The programme moves on by the nominal period, not by measured time, so the levels depend
        // on the number of datagrams and not on how punctual the timer is.
        programme->advance(levelPeriod);
        // Relies on both arrays having the same order: transmit left and right, then receive left
        // and right.
        std::copy(programme->levels().begin(), programme->levels().end(), levels);
    }
    CommandMessage body(CommandMessage::EventKind);
    body.setField(KeyEventType, EventAudioLevels);
    body.setField(KeyTxLeft, intToString(levels[0]));
    body.setField(KeyTxRight, intToString(levels[1]));
    body.setField(KeyRxLeft, intToString(levels[2]));
    body.setField(KeyRxRight, intToString(levels[3]));
    datagramSocket->writeDatagram(RpcMessage::createSignal(body).toByteArray(),
                                  QHostAddress(link->address), levelPort);
}

// An unchanged registration is not reported again. A new one is stored even when nobody can be
// told yet, so a later report carries it.
void SimulatedCodec::setMobileRegistration(const std::string &state,
                                           const std::string &operatorName)
{
    if (codecProfile.mobileRegistration == state && codecProfile.mobileOperator == operatorName)
        return;
    codecProfile.mobileRegistration = state;
    codecProfile.mobileOperator = operatorName;
    reportMobileRegistration();
}

// Sends only while a linked server has subscribed and the default network is a mobile one;
// otherwise it returns false. The operator field is left out when there is no operator, as with a
// SIM waiting for its PIN.
bool SimulatedCodec::reportMobileRegistration()
{
    if (!link || !networkInfoSubscribed || !startsWith(codecProfile.defaultNetwork, "mobile."))
        return false;
    CommandMessage info(CommandMessage::InfoKind);
    info.setField(KeyInfoType, EventNetworkInfo);
    info.setField(KeyInfoSource, codecProfile.defaultNetwork);
    info.setField(KeyRegistrationState, codecProfile.mobileRegistration);
    if (!codecProfile.mobileOperator.empty())
        info.setField(KeyOperatorLong, codecProfile.mobileOperator);
    return sendSignal(info);
}

bool SimulatedCodec::sendSignal(const CommandMessage &body)
{
    if (!link || body.kind == CommandMessage::NoKind)
        return false;
    return link->send(RpcMessage::createSignal(body));
}

// The text goes to the link as given, beside an empty message, and so skips the parsing and the
// kind check that sendSignal() applies.
bool SimulatedCodec::sendUnparsedSignal(const std::string &text)
{
    return link && link->send(RpcMessage::createSignal(CommandMessage()), text);
}

// Text that does not parse is not sent, and false is returned just as for a missing link.
bool SimulatedCodec::sendSignal(std::string_view text)
{
    CommandMessage body;
    if (body.parse(text) != 0)
        return false;
    return sendSignal(body);
}
