/*
 * Runs a server process against simulated codecs and operator clients for a set time, and judges
 * whether it keeps its state, memory and files in order. setUp() starts codecs, server and
 * operators in that order; run() then calls, tick by tick, the methods that place calls, inject
 * faults, reconnect operators and edit contacts. Request callbacks and timers update a model of
 * what the server should hold, in containers such as liveCalls, releasedCalls and contacts, while
 * the busy set reserves devices. restartServer() takes the memory and descriptor baseline partway
 * through. finish() lets all activity end, compares views, figures and files with the model, and
 * prints the report.
 */
#include "soakrun.h"

#include "benchsupport.h"
#include "callhistory.h"
#include "codecactions.h"
#include "numbertype.h"
#include "phonebook.h"
#include "phonebookcallinfo.h"
#include "rpcmessage.h"
#include "simulatedcodec.h"
#include "soakoperator.h"
#include "soakserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int tickMs = 100;
// Growth a short run can honestly tell from noise: allocator pools and
// caches settle within minutes, not seconds.
constexpr qint64 memoryMarginKiB = 16 * 1024;
// Open descriptors the server may have at the end beyond the count taken after its restart.
constexpr int descriptorMargin = 4;
// Limit on what may pile up for one link that is not read. It equals 128 text fields of 256 KiB,
// and both checks on the non-reading operator in finish() are built on it.
constexpr qint64 hardBoundKiB = 32 * 1024;
// As in a control room: the history keeps the latest calls, so that it
// holds memory flat over hours.
constexpr int historyCapacity = 1000;
constexpr int floodTextBytes = 256 * 1024;
// 200 sets of 256 KiB make 51200 KiB, enough to go past the hard bound plus its 4096 KiB
// allowance, so a run that spends the whole budget gets a verdict on the link.
constexpr int floodBudgetSets = 200;
// Reserved through the busy set while the flood lasts, so idleDevice() does not hand it out.
constexpr int floodDevice = 1;
// Also enters the memory bound in finish(): with 4 operators, 4 * 2 * 256 KiB = 2048 KiB may be on
// their way to readers.
constexpr int floodInFlightMax = 2;
constexpr int quiesceMs = 120000;

void print(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Gives the ISDN numbers joined by commas, the form in which contacts stores its single number. An
// entry without ISDN numbers gives an empty string and so counts as different from the model.
QString isdnNumbers(const PhoneBookEntry &entry)
{
    PhoneBookCallInfo info;
    return entry.callInfo(NumberType::Isdn, info) ? info.numbers.join(QLatin1Char(',')) : QString();
}

// Characters outside Latin-1 would be lost here; the names and numbers made in this run are plain
// ASCII and come through unchanged.
std::string latin1(const QString &text)
{
    return text.toLatin1().toStdString();
}

} // namespace

// The clock is created but not started: run() starts it once the fleet is up. The seed fixes the
// sequence of random numbers, but callbacks draw from it too, so timing still decides which action
// gets which number.
SoakRun::SoakRun(const Settings &settings)
    : settings(settings)
    , random(settings.seed)
    , clock(std::make_unique<QElapsedTimer>())
{
}

SoakRun::~SoakRun()
{
    // Links end first: what they cancel still finds the run whole.
    operators.clear();
    // Zero is a valid descriptor; a negative value means that no socket is open.
    if (nonReaderFd >= 0)
        ::close(nonReaderFd);
}

// The conditions passed here change through request callbacks and timers, so these may run inside
// any wait and alter the containers a caller is working with. A condition that stays false makes
// this a plain delay of timeoutMs.
bool SoakRun::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return BenchSupport::runUntil(condition, timeoutMs);
}

// A device maps to the same operator each time, so a call is dialled and hung up over one
// position. With 4 operators, device 5 goes to index 1 and device 4 to index 0. The list must not
// be empty, as its size is the divisor.
SoakOperator &SoakRun::operatorFor(int device)
{
    return *operators[std::size_t(device) % operators.size()];
}

// Builds the fleet in the order its parts depend on each other: the server's configuration needs
// the codecs' ports, and the operators need the server's port. A false return ends the run without
// a report.
bool SoakRun::setUp()
{
    for (int i = 0; i < settings.codecs; ++i) {
        codecs.push_back(std::make_unique<SimulatedCodec>());
        codecs.back()->setRecordingRequests(false);
        // Port 0 lets the system pick a free port, which is read back below.
        if (!codecs.back()->listen(0)) {
            print(QStringLiteral("FAIL a simulated codec cannot listen"));
            return false;
        }
        // Index i belongs to device i + 1. The port is kept because a codec restarted by
        // injectFault() must listen where the server's configuration expects it.
        codecPorts.push_back(codecs.back()->port());
    }
    server = std::make_unique<SoakServer>(settings.program);
    // The order of the tests matters: evaluation stops at the first failure, so the server is
    // started only after a valid object has been configured.
    if (!server->isValid() || !server->configure(codecPorts, historyCapacity)
        || !server->start(180000)) {
        print(QStringLiteral("FAIL server: %1").arg(server->error()));
        return false;
    }
    print(QStringLiteral("server pid %1 in %2, port %3")
              .arg(server->pid())
              .arg(server->path())
              .arg(server->port()));
    for (int i = 0; i < settings.operators; ++i) {
        operators.push_back(std::make_unique<SoakOperator>(server->port(), settings.codecs));
        operators.back()->open();
    }
    if (!waitFor([this] { return converged(); }, 120000)) {
        print(QStringLiteral("FAIL the fleet did not come up within 120 s"));
        return false;
    }
    // A phone book long enough that listing it takes many partial answers.
    SoakOperator &first = *operators.front();
    // Counts answers, refused ones included, so that the wait below ends even when some adds fail.
    // It is shared because a late answer may arrive after this function has returned.
    auto seeded = std::make_shared<int>(0);
    for (int i = 0; i < settings.contacts; ++i) {
        // Pads to five digits: for i = 7 the contact is "Seed 00007" with the number "417".
        const QString name = QStringLiteral("Seed %1").arg(i, 5, 10, QLatin1Char('0'));
        const QString numbers = QStringLiteral("41%1").arg(i);
        first.request("DO;target:directory;action:add;name:" + latin1(name) + ";numbers:isdn\x1E"
                          + latin1(numbers) + ";",
                      [this, name, numbers, seeded](bool ok, const RpcMessage &) {
                          ++*seeded;
                          if (ok)
                              contacts[name] = numbers;
                      });
        // Holds the sender back: above 50 open requests it waits until fewer than 25 are left, so
        // that the seeding does not queue thousands at once.
        if (first.pendingRequests() > 50)
            waitFor([&first] { return first.pendingRequests() < 25; }, 30000);
    }
    // Running out of time is not an error here. The model holds accepted contacts only, so
    // finish() still compares against what the server confirmed.
    waitFor([seeded, this] { return *seeded == settings.contacts; }, 60000);
    print(QStringLiteral("fleet up: %1 codecs, %2 operators, %3 contacts")
              .arg(settings.codecs)
              .arg(settings.operators)
              .arg(contacts.size()));
    return true;
}

// Tries up to 20 random devices and returns 0 if none fits, which is no valid device since
// numbering starts at 1. It does not reserve the result: the caller must put it into busy before
// events are handled again.
int SoakRun::idleDevice()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int device = int(random() % unsigned(settings.codecs)) + 1;
        const SimulatedCodec &codec = *codecs[std::size_t(device - 1)];
        if (!busy.count(device) && codec.isLinked() && codec.actions()->calls().empty()
            && operatorFor(device).isConnected())
            return device;
    }
    return 0;
}

// Starts up to count calls, each on its own reserved device. A number moves from dialling to
// liveCalls when the dial is answered, and to releasedCalls when hangUp() is confirmed. The device
// stays in busy all that time, so neither a second call nor a fault reaches it.
void SoakRun::placeCalls(int count)
{
    if (pausing)
        return;
    for (int i = 0; i < count; ++i) {
        const int device = idleDevice();
        // With no idle device found, the remaining calls of this tick are dropped, not saved up.
        if (device == 0)
            return;
        busy.insert(device);
        // The sequence makes each number unique, the first being 7100001, so that a call can be
        // found again in the history file. The leading 7 sets calls apart from contacts, whose
        // numbers start with 41 or 43; the check for doubled entries relies on it.
        Call call {device, "7" + std::to_string(100000 + ++callSequence)};
        // Tells sweepCalls() that a call with this number is still awaiting its answer and is not
        // a stray.
        dialling.insert(call.number);
        operatorFor(device).request(
            "DO;action:setupCall;codec:codec.1;commLink:audio;numbers:" + call.number
                + ";target:device." + std::to_string(device) + ";",
            [this, call](bool ok, const RpcMessage &answer) mutable {
                dialling.erase(call.number);
                if (!ok) {
                    // The count is needed again in finish(), since a refused dial can still take a
                    // place in the history.
                    ++dialFailures;
                    // A call may exist on the codec despite the failure. idleDevice() then still
                    // passes over the device because its call list is not empty, and sweepCalls()
                    // ends the call later.
                    busy.erase(call.device);
                    return;
                }
                // An answer without a readable id gives 0 here.
                call.id = std::atoi(std::string(answer.body.value("id")).c_str());
                liveCalls[call.number] = call;
                // Between 300 and 2999 ms, so calls overlap and end in a different order than they
                // began.
                const int holdMs = 300 + int(random() % 2700);
                QTimer::singleShot(holdMs, this, [this, number = call.number] {
                    // The call is looked up by number when the timer fires, so one that has left
                    // liveCalls meanwhile is not hung up a second time.
                    const auto it = liveCalls.find(number);
                    if (it != liveCalls.end())
                        hangUp(it->second);
                });
            });
    }
}

// Asks the server to end the call and repeats until the call is confirmed ended or gone from the
// codec. Until then it stays in liveCalls and its device in busy, which is what keeps quiesce()
// waiting. The callback holds a copy, because it erases the entry that the reference may point to.
void SoakRun::hangUp(const Call &call)
{
    operatorFor(call.device).request(
        "DO;action:hangupCall;codec:codec.1;id:" + std::to_string(call.id) + ";target:device."
            + std::to_string(call.device) + ";",
        [this, call](bool ok, const RpcMessage &) {
            if (!ok) {
                ++hangupFailures;
                // An attempt whose answer was lost may have ended the call
                // all the same; with no OK it is not expected in the history.
                const auto &held = codecs[std::size_t(call.device - 1)]->actions()->calls();
                if (held.count(call.id) == 0) {
                    ++releasedUnanswered;
                    liveCalls.erase(call.number);
                    busy.erase(call.device);
                    return;
                }
                // Tried again after a while: the call must not be left open.
                QTimer::singleShot(1000, this, [this, number = call.number] {
                    // If the call has left liveCalls during this second, the retry ends here.
                    const auto it = liveCalls.find(number);
                    if (it != liveCalls.end())
                        hangUp(it->second);
                });
                return;
            }
            liveCalls.erase(call.number);
            // Strays from sweepCalls() carry answered = false: they are counted, but not demanded
            // from the history file. Confirmed calls are appended in the order of their answers,
            // which finish() uses to tell the newest ones.
            if (call.answered)
                releasedCalls.push_back(call);
            else
                ++strayCallsEnded;
            busy.erase(call.device);
        });
}

// Disturbs one idle codec and schedules its recovery. The device is reserved until then, so no new
// call is dialled into a fault that is known to be running.
void SoakRun::injectFault()
{
    const int device = idleDevice();
    if (device == 0)
        return;
    SimulatedCodec *codec = codecs[std::size_t(device - 1)].get();
    // FaultKinds is the number of real kinds, so the remainder is a valid kind and also a valid
    // index into faults.
    const Fault kind = Fault(random() % FaultKinds);
    ++faults[kind];
    busy.insert(device);
    int recoverMs = 2000;
    switch (kind) {
    case CloseLink:
        codec->closeLink();
        break;
    case Silence:
        // Longer than the server waits for an answer: it drops the link.
        codec->setReaction(SimulatedCodec::AllRequests, SimulatedCodec::Ignore);
        codec->sendSignal("EVENT;event_type:sip_state;");
        recoverMs = 8000;
        break;
    case Malformed:
        codec->sendUnparsedSignal("not a command");
        // The second broken signal is 300 bytes of 0x7F, without any of the structure a command
        // has.
        codec->sendUnparsedSignal(std::string(300, '\x7f'));
        break;
    case Restart:
        codec->close();
        codec->actions()->clearCalls();
        break;
    // Cannot be drawn, as the remainder stays below it.
    case FaultKinds:
        break;
    }
    // One recovery serves all kinds: answering again is needed after Silence and changes nothing
    // otherwise, and only Restart has to listen again, on its old port. The device may still be
    // without a link when it leaves busy; idleDevice() checks for that itself.
    QTimer::singleShot(recoverMs, this, [this, codec, device, kind] {
        codec->setReaction(SimulatedCodec::AllRequests, SimulatedCodec::Answer);
        if (kind == Restart)
            codec->listen(codecPorts[std::size_t(device - 1)]);
        busy.erase(device);
    });
}

void SoakRun::churnOperators()
{
    // A position closes and opens again; it asks for its view afresh.
    if (operators.size() > 2) {
        // Spares the first and the last operator: with 5 operators the index is 1 to 3. The first
        // has to stay connected because the flood and the heartbeat request go through it.
        SoakOperator &position = *operators[1 + random() % (operators.size() - 2)];
        // Only a position with no open request is closed, so that no callback the model depends on
        // is cut off.
        if (position.isConnected() && position.pendingRequests() == 0) {
            position.close();
            // The position is the timer's context, so the reopening is dropped if the object is
            // destroyed first.
            QTimer::singleShot(500, &position, [&position] { position.open(); });
            ++operatorsCycled;
        }
    }
    // Another asks for the whole phone book and leaves before the answer is in.
    auto *passer = new SoakOperator(server->port(), settings.codecs, this);
    connect(passer, &SoakOperator::connected, passer, [this, passer] {
        passer->request("PARAM;target:directory;LIST:bookEntry;");
        // A delay of 0 to 4 ms makes the link end at different points of the long answer.
        QTimer::singleShot(int(random() % 5), passer, [passer] {
            passer->close();
            passer->deleteLater();
        });
        ++longAnswersAbandoned;
    });
    // Removes a passer that never got connected. If it is already gone, the timer went with it.
    QTimer::singleShot(10000, passer, &QObject::deleteLater);
    passer->open();
}

// Sends one random edit per call: kind 0 adds, 1 renames, 2 deletes and 3 lets two requests race
// for one name. The contacts model changes only when the server accepts, and names in editing are
// left alone until their answers are in.
void SoakRun::editPhoneBook()
{
    // Returns an empty name if the book is empty or the drawn contact is already being edited; the
    // caller then skips this edit instead of drawing again.
    auto pick = [this]() -> QString {
        if (contacts.empty())
            return {};
        auto it = contacts.begin();
        std::advance(it, random() % contacts.size());
        return editing.count(it->first) ? QString() : it->first;
    };
    // As many contacts go as come: the book stays about its size for hours.
    static constexpr int kinds[] = {0, 1, 2, 2, 3};
    // Out of five equally likely draws, two add a contact, two delete one and one renames.
    const int kind = kinds[random() % std::size(kinds)];
    SoakOperator &position = *operators[random() % operators.size()];
    if (!position.isConnected())
        return;
    if (kind == 0 || kind == 3) {
        // The sequence is shared with the renames and never reused, so a refused add is not caused
        // by an earlier contact of the same name made here.
        const QString name = QStringLiteral("Contact %1").arg(++contactSequence);
        const QString numbers = QStringLiteral("43%1").arg(contactSequence);
        const std::string text = "DO;target:directory;action:add;name:" + latin1(name)
                                 + ";numbers:isdn\x1E" + latin1(numbers) + ";";
        editing.insert(name);
        if (kind == 0) {
            position.request(text, [this, name, numbers](bool ok, const RpcMessage &) {
                editing.erase(name);
                // Slots of edits: 0 accepted adds, 1 renames, 2 deletes, 3 refusals of any kind.
                ++edits[ok ? 0 : 3];
                if (ok)
                    contacts[name] = numbers;
            });
            return;
        }
        // Two positions add the same name at once: exactly one is accepted.
        SoakOperator &other = *operators[random() % operators.size()];
        // Shared by both callbacks, whichever comes first; the one that brings the second answer
        // judges the race.
        auto outcome = std::make_shared<std::vector<bool>>();
        auto done = [this, name, numbers, outcome](bool ok, const RpcMessage &) {
            outcome->push_back(ok);
            ++edits[ok ? 0 : 3];
            // Both requests carry the same number, so the model does not depend on which of them
            // won.
            if (ok)
                contacts[name] = numbers;
            if (outcome->size() == 2) {
                // The name is released only after both answers, so that no delete or rename can
                // slip in between them.
                editing.erase(name);
                ++raceAdds;
                // The two results are added as 0 or 1: one accepted add gives 1, while 0 and 2 are
                // both counted as wrong.
                if (int((*outcome)[0]) + int((*outcome)[1]) != 1)
                    ++raceWinnersWrong;
            }
        };
        position.request(text, done);
        other.request(text, done);
        return;
    }
    const QString name = pick();
    if (name.isEmpty())
        return;
    editing.insert(name);
    if (kind == 1) {
        const QString newName = QStringLiteral("Renamed %1").arg(++contactSequence);
        // The name comes from contacts, so this lookup cannot create an entry.
        const QString numbers = contacts[name];
        // Both names are reserved, and quiesce() waits until both are released.
        editing.insert(newName);
        position.request("DO;target:directory;action:update;name:" + latin1(name) + ";rename:"
                             + latin1(newName) + ";numbers:isdn\x1E" + latin1(numbers) + ";",
                         [this, name, newName, numbers](bool ok, const RpcMessage &) {
                             editing.erase(name);
                             editing.erase(newName);
                             ++edits[ok ? 1 : 3];
                             if (ok) {
                                 contacts.erase(name);
                                 contacts[newName] = numbers;
                             }
                         });
    } else {
        position.request("DO;target:directory;action:delete;name:" + latin1(name) + ";",
                         [this, name](bool ok, const RpcMessage &) {
                             editing.erase(name);
                             ++edits[ok ? 2 : 3];
                             if (ok)
                                 contacts.erase(name);
                         });
    }
}

// Works in two stages over many ticks. The first successful call opens the socket and fills it
// with list requests; later calls sample the server's memory and send text fields through a
// reading operator, until the server's log reports the drop or the budget is spent.
void SoakRun::floodNonReader()
{
    if (nonReaderFd < 0) {
        // A position that asks for the phone book again and again and never
        // reads a byte of what comes back.
        nonReaderFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small receive buffer makes the unread data back up into the server sooner. It is set
        // before connecting because TCP settles its window scaling during the handshake.
        int small = 4096;
        ::setsockopt(nonReaderFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(nonReaderFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(nonReaderFd);
            // Back to -1, so that the next tick tries again from the start.
            nonReaderFd = -1;
            return;
        }
        ::fcntl(nonReaderFd, F_SETFL, O_NONBLOCK);
        // The text fields go to a device kept free of calls and faults, so
        // that its command queue never waits on a codec.
        busy.insert(floodDevice);
        // The socket does not block, so the loop ends early once the kernel takes no more.
        for (int i = 0; i < 4000; ++i) {
            const QByteArray frame =
                RpcMessage::createRequest(i + 1, CommandMessage(std::string_view(
                                                     "PARAM;target:directory;LIST:bookEntry;")))
                    .toByteArray();
            // MSG_NOSIGNAL turns a link closed by the server into an error return; a SIGPIPE would
            // end the whole run. A frame sent in part also stops the loop, since anything after it
            // would be read as its remainder, and it is not counted.
            if (::send(nonReaderFd, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL)
                != frame.size())
                break;
            ++nonReaderRequests;
        }
        return;
    }
    // Broadcasts count against its bound too: long text fields are set
    // until the server gives the link up.
    nonReaderPeakKiB = std::max(nonReaderPeakKiB, server->residentKiB());
    // The drop is taken from the server's log because nothing is ever read from this socket.
    if (server->logText().contains(QLatin1String("peer does not read"))) {
        nonReaderDropped = true;
        // The device goes back to calls and faults.
        busy.erase(floodDevice);
        return;
    }
    SoakOperator &writer = *operators.front();
    // Tops the requests up to two in flight on each tick; the callbacks lower the count whatever
    // the answer was.
    while (floodSets < floodBudgetSets && floodInFlight < floodInFlightMax) {
        const int device = floodDevice;
        // The letter changes with each set and starts again at 'a' after 26, so a field differs
        // from the one before it.
        const std::string text(std::size_t(floodTextBytes), char('a' + floodSets % 26));
        ++floodInFlight;
        writer.request("PARAM;codec:codec.1;target:device." + std::to_string(device)
                           + ";textField:" + text + ";",
                       [this](bool, const RpcMessage &) { --floodInFlight; });
        ++floodSets;
    }
}

// Returns the first difference between an operator's view and the codecs as text, or an empty
// string if there is none. Open requests count as a difference too, because their answers may
// still change the view.
QString SoakRun::divergence() const
{
    for (std::size_t i = 0; i < operators.size(); ++i) {
        const SoakOperator &position = *operators[i];
        const QString who = QStringLiteral("operator %1").arg(i + 1);
        if (!position.isConnected())
            return who + QStringLiteral(" not connected");
        if (position.pendingRequests() > 0)
            return who + QStringLiteral(" waits for %1 answers").arg(position.pendingRequests());
        for (int device = 1; device <= settings.codecs; ++device) {
            const auto found = position.view().find(device);
            const SimulatedCodec &codec = *codecs[std::size_t(device - 1)];
            const QString what = who + QStringLiteral(", device %1: ").arg(device);
            if (found == position.view().end())
                return what + QStringLiteral("never seen");
            const SoakOperator::DeviceView &view = found->second;
            if (view.connected != codec.isLinked())
                return what + QStringLiteral("seen %1, codec %2")
                                  .arg(view.connected ? "connected" : "disconnected",
                                       codec.isLinked() ? "linked" : "not linked");
            // A view of a linked codec must hold a device state of 0 or more to count as complete.
            if (codec.isLinked() && view.deviceState < 0)
                return what + QStringLiteral("device state %1").arg(view.deviceState);
            std::set<int> real;
            for (const auto &call : codec.actions()->calls())
                real.insert(call.first);
            std::set<int> seen;
            for (const auto &call : view.calls)
                seen.insert(call.first);
            // The ids are compared, not just their number: {3, 5} and {3, 6} differ although the
            // text then names 2 calls on each side.
            if (real != seen)
                return what + QStringLiteral("%1 calls seen, %2 held").arg(seen.size()).arg(real.size());
        }
    }
    return {};
}

// Names the same four things that quiesce() waits for, so its text shows which of them held the
// wait up.
QString SoakRun::inFlight() const
{
    int pending = 0;
    for (const auto &position : operators)
        pending += position->pendingRequests();
    int codecCalls = 0;
    for (const auto &codec : codecs)
        codecCalls += int(codec->actions()->calls().size());
    return QStringLiteral("%1 calls awaiting their hang-up, %2 calls on the codecs, %3 contacts "
                          "being edited, %4 requests unanswered")
        .arg(liveCalls.size())
        .arg(codecCalls)
        .arg(editing.size())
        .arg(pending);
}

void SoakRun::sweepCalls()
{
    // A dial whose answer was lost (its link dropped, or the server gave up
    // on a slow codec) may still have left the call on the codec.
    for (std::size_t i = 0; i < codecs.size(); ++i) {
        for (const auto &[id, held] : codecs[i]->actions()->calls()) {
            // A number in liveCalls or dialling is still followed by its own callbacks or timers;
            // only what nobody follows is ended here.
            if (held.remoteAddress.empty() || liveCalls.count(held.remoteAddress)
                || dialling.count(held.remoteAddress))
                continue;
            // Codec index i is device i + 1. The last field marks the call as never answered,
            // which keeps it out of releasedCalls.
            Call stray {int(i) + 1, held.remoteAddress, id, false};
            // Entered like a normal call, so that the next sweep passes over it and the retry in
            // hangUp() finds it.
            liveCalls[stray.number] = stray;
            busy.insert(stray.device);
            hangUp(stray);
        }
    }
}

// Stops new calls and waits until calls, edits and requests have all ended. It returns false when
// time runs out and leaves the consequences to the caller. The pausing flag stays set on return;
// restartServer() clears it once the server is back.
bool SoakRun::quiesce(const QString &when, int timeoutMs)
{
    pausing = true;
    // Being local, the timer sweeps only during this wait.
    QTimer sweep;
    connect(&sweep, &QTimer::timeout, this, &SoakRun::sweepCalls);
    sweep.start(2000);
    const bool quiet = waitFor(
        [this] {
            // Dials still under way need no test of their own: they show up as pending requests of
            // their operator.
            if (!liveCalls.empty() || !editing.empty())
                return false;
            for (const auto &position : operators) {
                if (position->pendingRequests() > 0)
                    return false;
            }
            for (const auto &codec : codecs) {
                if (!codec->actions()->calls().empty())
                    return false;
            }
            return true;
        },
        timeoutMs);
    if (!quiet)
        print(QStringLiteral("  not quiet %1 after %2 s: %3").arg(when).arg(timeoutMs / 1000).arg(inFlight()));
    return quiet;
}

// Carries on after a failed step, so that one run gathers every problem in restartProblem. The
// base figures for the flatness checks are taken here, from the new process, since the figures of
// two processes cannot be compared as growth.
bool SoakRun::restartServer()
{
    print(QStringLiteral("[%1 s] orderly stop and restart of the server").arg(elapsedMs / 1000));
    // Generous: a hang-up refused under load is tried again every second,
    // and what is measured here is the restart, not how fast calls end.
    const bool idle = quiesce(QStringLiteral("before the restart"), quiesceMs);
    const bool stopped = server->stop(30000);
    const bool started = server->start(180000);
    // Each operator still uses the port it was created with, so the new process has to listen on
    // the same one.
    for (auto &position : operators) {
        position->close();
        position->open();
    }
    const bool up = started && waitFor([this] { return converged(); }, 60000);
    if (!up)
        print(QStringLiteral("  not back: %1").arg(started ? divergence() : server->error()));
    // The level after start-up: every device linked, every operator on, no
    // passing link; the end is measured in the same settled state.
    waitFor([] { return false; }, 2000);
    baseKiB = server->residentKiB();
    baseFds = server->openDescriptors();
    baseMs = clock->elapsed();
    pausing = false;
    // Set even after a failure: run() then neither restarts again nor goes on with the flood,
    // whose figures belong to the first process.
    restarted = true;
    print(QStringLiteral("[%1 s] server back: pid %2 (quiet %3, clean stop %4, fleet up %5)")
              .arg(clock->elapsed() / 1000)
              .arg(server->pid())
              .arg(idle)
              .arg(stopped)
              .arg(up));
    if (!idle)
        restartProblem << QStringLiteral("calls and requests still in flight when it was stopped");
    if (!stopped)
        restartProblem << QStringLiteral("the stop did not end with exit code 0");
    if (!up)
        restartProblem << QStringLiteral("the fleet did not come back");
    return idle && stopped && up;
}

// One failed check fails the run for good. The lines are collected and printed together at the end
// of finish(), in the order of the checks.
void SoakRun::check(const QString &name, bool passed, const QString &figure)
{
    allPassed = allPassed && passed;
    results << QStringLiteral("%1 %2: %3").arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), name, figure);
}

bool SoakRun::run()
{
    if (!setUp())
        return false;
    // Three seconds to settle before the first figures; startKiB is later the level from which the
    // flood's peak is measured.
    waitFor([] { return false; }, 3000);
    startKiB = server->residentKiB();
    startFds = server->openDescriptors();
    clock->start();
    const qint64 totalMs = qint64(settings.seconds) * 1000;
    // In a run of 600 s the flood starts at 90 s and the restart comes at 240 s, which leaves the
    // flood 150 s.
    const qint64 nonReaderAt = totalMs * 15 / 100;
    const qint64 restartAt = totalMs * 40 / 100;
    qint64 nextTick = 0;
    // Fires every 10 ms so that the wait for events below returns even when nothing else happens;
    // without it a tick could be held up until the next network event.
    QTimer wake;
    wake.start(10);
    while ((elapsedMs = clock->elapsed()) < totalMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (elapsedMs < nextTick)
            continue;
        // Counted from now, not from the previous tick, so time lost in a long pass is not made up
        // by a burst of ticks.
        nextTick = elapsedMs + tickMs;
        if (!restarted && elapsedMs >= restartAt) {
            restartClean = restartServer();
            // The time read at the top of the loop is stale after the restart, so the rest of this
            // pass is skipped.
            continue;
        }
        if (!restarted && elapsedMs >= nonReaderAt && !nonReaderDropped)
            floodNonReader();
        // Whole calls per tick: 25 per second gives 2, and a rate under 10 would round to 0 but is
        // raised to 1.
        placeCalls(std::max(1, settings.callsPerSecond * tickMs / 1000));
        ++ticks;
        // About two faults per second at full tick rate.
        if (ticks % 5 == 0)
            injectFault();
        // True on ticks 5, 25, 45 and so on, about every two seconds.
        if (ticks % 20 == 5)
            churnOperators();
        editPhoneBook();
        if (elapsedMs - lastProgressMs >= 10000) {
            lastProgressMs = elapsedMs;
            print(QStringLiteral("[%1 s] calls released %2, live %3, faults %4/%5/%6/%7, "
                                 "contacts %8, server RSS %9 KiB, fds %10")
                      .arg(elapsedMs / 1000)
                      .arg(releasedCalls.size())
                      .arg(liveCalls.size())
                      .arg(faults[CloseLink])
                      .arg(faults[Silence])
                      .arg(faults[Malformed])
                      .arg(faults[Restart])
                      .arg(contacts.size())
                      .arg(server->residentKiB())
                      .arg(server->openDescriptors()));
        }
    }
    finish();
    return allPassed;
}

// Checks what needs the running server first, then stops it and compares the files it left with
// the model. The order is fixed: views and memory are measured after everything has gone quiet,
// and the files are read after the process has ended.
void SoakRun::finish()
{
    // Taken before the settling, so that the duration in the report covers the churn alone.
    const qint64 ranMs = clock->elapsed();
    // Everything in flight ends; every codec comes back; the views settle.
    const bool quiet = quiesce(QStringLiteral("at the end"), quiesceMs);
    const bool settled = waitFor([this] { return converged(); }, 60000);
    check(QStringLiteral("calls and requests ended"), quiet,
          quiet ? QStringLiteral("nothing in flight after the churn") : inFlight());
    print(QStringLiteral("[%1 s] churn over (quiet %2, settled %3) %4")
              .arg(clock->elapsed() / 1000)
              .arg(quiet)
              .arg(settled)
              .arg(divergence()));

    // -1 means no answer yet, 0 a wrong or failed one, 1 the expected one. It is shared because
    // the answer may come after the wait has given up.
    auto answer = std::make_shared<int>(-1);
    operators.front()->request("PARAM;target:general;GET:heartbeat;",
                               [answer](bool ok, const RpcMessage &reply) {
                                   *answer = ok && reply.body.value("heartbeat") == std::string_view("alive");
                               });
    waitFor([answer] { return *answer >= 0; }, 10000);
    const bool alive = *answer == 1;
    check(QStringLiteral("server alive and answering"), alive && server->isRunning(),
          QStringLiteral("heartbeat %1").arg(alive ? QStringLiteral("alive") : QStringLiteral("missing")));
    check(QStringLiteral("orderly restart"), restartClean,
          restartClean ? QStringLiteral("quiet before it, SIGTERM stop exit 0, back with every device")
                       : restartProblem.join(QStringLiteral("; ")));

    const qint64 endKiB = server->residentKiB();
    const int endFds = server->openDescriptors();
    const double hours = double(ranMs - baseMs) / 3600000.0;
    // A base of 0 fails the check, as no usable baseline was taken. Only growth counts: from 40000
    // to 50000 KiB is 10000, within the margin of 16384, and a smaller end value passes as well.
    check(QStringLiteral("resident memory flat"), baseKiB > 0 && endKiB - baseKiB <= memoryMarginKiB,
          QStringLiteral("after start-up %1 KiB (first process %2 KiB), at the end %3 KiB, growth "
                         "%4 KiB (margin %5 KiB), %6 KiB per hour over %7 s (a short run "
                         "cannot show an hourly rate well)")
              .arg(baseKiB)
              .arg(startKiB)
              .arg(endKiB)
              .arg(endKiB - baseKiB)
              .arg(memoryMarginKiB)
              .arg(hours > 0 ? qint64(double(endKiB - baseKiB) / hours) : 0)
              .arg(qint64(hours * 3600)));
    check(QStringLiteral("descriptors flat"), baseFds > 0 && endFds - baseFds <= descriptorMargin,
          QStringLiteral("after start-up %1 (first process %2), at the end %3 (margin %4)")
              .arg(baseFds)
              .arg(startFds)
              .arg(endFds)
              .arg(descriptorMargin));
    const qint64 floodKiB = qint64(floodSets) * floodTextBytes / 1024;
    // Had the server read and answered everything it was asked, it would hold
    // about this much for the link (a contact is some 30 bytes in a list).
    // Besides the link's bound, the server legitimately holds the text fields
    // in flight on their way to every reading operator.
    const qint64 inFlightKiB = qint64(operators.size()) * floodInFlightMax * floodTextBytes / 1024;
    // For the report only, no check uses it. With 4000 requests and 2000 contacts the lists come
    // to 4000 * 2000 * 30 / 1024 = 234375 KiB, plus the text fields.
    const qint64 unboundedKiB = qint64(nonReaderRequests) * qint64(contacts.size()) * 30 / 1024 + floodKiB;
    // With 4 operators the peak must stay less than 32768 + 16384 + 2048 = 51200 KiB above
    // start-up. Without a single request sent the check fails, since nothing was tested.
    check(QStringLiteral("operator that stops reading: memory bounded"),
          nonReaderRequests > 0
              && nonReaderPeakKiB - startKiB < hardBoundKiB + memoryMarginKiB + inFlightKiB,
          QStringLiteral("%1 phone-book lists asked and never read, %2 text fields of %3 KiB "
                         "broadcast (%4 KiB), some %9 KiB unbounded; server RSS peak %5 KiB, %6 KiB "
                         "above start-up (bound %7 KiB + margin %8 KiB + %10 KiB of text fields in flight to "
                         "the other operators)")
              .arg(nonReaderRequests)
              .arg(floodSets)
              .arg(floodTextBytes / 1024)
              .arg(floodKiB)
              .arg(nonReaderPeakKiB)
              .arg(nonReaderPeakKiB - startKiB)
              .arg(hardBoundKiB)
              .arg(memoryMarginKiB)
              .arg(unboundedKiB)
              .arg(inFlightKiB));
    // The link can only be dropped once more than the hard bound was sent
    // its way; the server takes text fields slowly, so a short run may not
    // get there, and then says so instead of passing.
    const QString drop = nonReaderDropped
                             ? QStringLiteral("dropped with \"peer does not read\"")
                             : QStringLiteral("still open");
    // The extra 4096 KiB leave the server some room past the bound: a link still open counts as a
    // failure only above 36864 KiB, that is from the 145th text field on.
    if (nonReaderDropped || floodKiB > hardBoundKiB + 4096) {
        check(QStringLiteral("operator that stops reading: link closed"), nonReaderDropped,
              QStringLiteral("%1 after %2 KiB of broadcasts").arg(drop).arg(floodKiB));
    } else {
        // Goes straight into the results and not through check(), so it leaves allPassed as it is.
        results << QStringLiteral("NOT REACHED operator that stops reading: link closed: %1; "
                                  "only %2 KiB of broadcasts in this run, under the %3 KiB bound")
                       .arg(drop)
                       .arg(floodKiB)
                       .arg(hardBoundKiB);
    }

    // Each operator's last view against each codec's real state.
    int views = 0;
    // Counts every view that is off, where divergence() stops at the first. Here only the number
    // of calls is compared, not their ids.
    int wrong = 0;
    for (const auto &position : operators) {
        for (int device = 1; device <= settings.codecs; ++device) {
            ++views;
            const auto found = position->view().find(device);
            const SimulatedCodec &codec = *codecs[std::size_t(device - 1)];
            if (found == position->view().end() || found->second.connected != codec.isLinked()
                || (codec.isLinked() && found->second.deviceState < 0)
                || found->second.calls.size() != codec.actions()->calls().size())
                ++wrong;
        }
    }
    check(QStringLiteral("operators' views true"), settled && wrong == 0,
          QStringLiteral("%1 of %2 device views differ from the codec").arg(wrong).arg(views));

    const bool stopped = server->stop(30000);
    check(QStringLiteral("final orderly stop"), stopped, QStringLiteral("SIGTERM, exit code 0"));

    CallHistory history;
    history.setMaxEntries(historyCapacity);
    history.fileName = server->filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    // Used for both files; the history check is evaluated before the phone book is read and the
    // flag is filled again.
    bool partial = false;
    const bool read = history.read(&partial);
    std::map<QString, int> seen;
    // Points into history.entries, which must therefore stay unchanged while this map is in use.
    std::map<QString, const CallHistoryEntry *> byNumber;
    for (const CallHistoryEntry &entry : std::as_const(history.entries)) {
        for (const QString &number : entry.numbers) {
            ++seen[number];
            byNumber[number] = &entry;
        }
    }
    int missing = 0;
    int doubled = 0;
    int badFields = 0;
    // The newest calls must all be there; older ones may have made room for
    // them (refused dials take places too, and calls on different codecs
    // may end in a slightly different order than their answers came).
    const int kept = std::max(0, historyCapacity - dialFailures - 50);
    const std::size_t firstKept =
        releasedCalls.size() > std::size_t(kept) ? releasedCalls.size() - std::size_t(kept) : 0;
    for (std::size_t i = firstKept; i < releasedCalls.size(); ++i) {
        const Call &call = releasedCalls[i];
        const QString number = QString::fromStdString(call.number);
        // The test with count() keeps the lookup from adding a zero entry for a missing number.
        const int count = seen.count(number) ? seen[number] : 0;
        if (count == 0)
            ++missing;
        if (count >= 1) {
            // A number that was seen also has an entry here; if it occurs twice, this is the later
            // one in the file.
            const CallHistoryEntry &entry = *byNumber[number];
            if (entry.direction != CallDirection::Outgoing || entry.device != QLatin1String("127.0.0.1")
                || entry.network.isEmpty() || !entry.timestamp.isValid() || entry.duration < 0)
                ++badFields;
        }
    }
    for (const auto &number : seen) {
        // Looks at the whole file, older calls included, but only at numbers of the form
        // placeCalls() gives out.
        if (number.second > 1 && number.first.startsWith(QLatin1Char('7')))
            ++doubled;
    }
    // The file must hold as many entries as calls were released, up to the capacity: 300 released
    // calls need at least 300 entries, 5000 need exactly 1000.
    const bool full = history.entries.size() <= historyCapacity
                      && history.entries.size()
                             >= std::min<qsizetype>(historyCapacity, qsizetype(releasedCalls.size()));
    check(QStringLiteral("call history"),
          read && !partial && missing == 0 && doubled == 0 && badFields == 0 && full,
          QStringLiteral("%1 calls released, %2 entries on file (capacity %8), %3 of the newest "
                         "%9 missing, %4 doubled, %5 with wrong fields (%6 dials and %7 hang-ups "
                         "refused during faults, %10 calls ended by a hang-up whose answer was "
                         "lost, %11 calls left on codecs by dials whose answer was lost)")
              .arg(releasedCalls.size())
              .arg(history.entries.size())
              .arg(missing)
              .arg(doubled)
              .arg(badFields)
              .arg(dialFailures)
              .arg(hangupFailures)
              .arg(historyCapacity)
              .arg(releasedCalls.size() - firstKept)
              .arg(releasedUnanswered)
              .arg(strayCallsEnded));

    PhoneBook book;
    book.fileName = server->filePath(QStringLiteral("TarvoManSvr.PhoneBook.xml"));
    const bool bookRead = book.read(&partial);
    int differing = 0;
    for (const auto &contact : contacts) {
        PhoneBookEntry entry;
        if (!book.find(contact.first, entry) || isdnNumbers(entry) != contact.second)
            ++differing;
    }
    // The difference in size brings in entries on file that the model does not know. A missing
    // contact therefore counts twice: with 100 expected and 99 of them on file, the result is 2.
    differing += std::abs(int(book.entries.size()) - int(contacts.size()));
    check(QStringLiteral("phone book on disk"), bookRead && !partial && differing == 0,
          QStringLiteral("%1 contacts expected, %2 on file, %3 differ; accepted %4 adds, %5 "
                         "renames, %6 deletes, refused %7; %8 same-name races, %9 with not "
                         "exactly one winner")
              .arg(contacts.size())
              .arg(book.entries.size())
              .arg(differing)
              .arg(edits[0])
              .arg(edits[1])
              .arg(edits[2])
              .arg(edits[3])
              .arg(raceAdds)
              .arg(raceWinnersWrong));
    // The races are not part of the check above, whose line can read PASS although it names a
    // wrong race; the run fails here all the same.
    if (raceWinnersWrong > 0)
        allPassed = false;

    print(QStringLiteral("=== Soak report: %1 s, %2 codecs, %3 operators, seed %4 ===")
              .arg(ranMs / 1000)
              .arg(settings.codecs)
              .arg(settings.operators)
              .arg(settings.seed));
    print(QStringLiteral("calls completed %1; faults: link closed %2, silent %3, malformed frames "
                         "%4, codec restarts %5; operators reconnected %6, long answers abandoned "
                         "%7; server restarts 1")
              .arg(releasedCalls.size())
              .arg(faults[CloseLink])
              .arg(faults[Silence])
              .arg(faults[Malformed])
              .arg(faults[Restart])
              .arg(operatorsCycled)
              .arg(longAnswersAbandoned));
    for (const QString &line : std::as_const(results))
        print(line);
    if (!allPassed) {
        server->keepDirectory();
        print(QStringLiteral("the server's files and logs are kept in %1").arg(server->path()));
    }
    print(allPassed ? QStringLiteral("SOAK PASSED") : QStringLiteral("SOAK FAILED"));
}
