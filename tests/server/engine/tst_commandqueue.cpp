/*
 * Drives TarvoDevice's command queue mostly with ProbeCommand, a command that finishes when the
 * test says so, which makes the order of starts and completions visible in a string list.
 * Enqueuing starts a command if the queue is idle; its completion removes it and starts the next,
 * while the command object itself is deleted later through the event loop. Tests therefore keep an
 * RpcAsyncCall for the result and a QPointer for the lifetime, and send the deferred deletions by
 * hand. Further tests cover the device's state, call number rules, log lines and socket handling,
 * the latter against a plain QTcpServer that plays the codec.
 */
#include "allocationcounter.h"
#include "audiolevelrelay.h"
#include "commandkeywords.h"
#include "log.h"
#include "messagerecorder.h"
#include "probedevice.h"
#include "rpcasynccalldata.h"
#include "rpcconnection.h"
#include "rpcdelegatecall.h"
#include "tarvodevice.h"
#include "tarvodummycommand.h"
#include "tarvoserver.h"
#include "tarvosimplecommand.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A command that records when it starts and finishes as the test says, or
// at once. Started commands are logged in order.
class ProbeCommand : public RpcDelegateCall
{
public:
    // AnswerAtOnce finishes inside execute(), so the queue sees the completion before the start
    // has returned. Wait stays at the head until the test calls answer() or fail(), or aborts the
    // queue.
    enum Mode { AnswerAtOnce, Wait };

    ProbeCommand(int id, Mode mode, QStringList &log, QObject *parent = nullptr)
        : RpcDelegateCall(id, parent)
        , mode(mode)
        , log(log)
    {
    }

    // Response and status must be in place before notifyFinished(), because whoever is told of the
    // end reads them, and the device starts its next command from within that call.
    void answer()
    {
        d->response = CommandMessage(std::string_view(reply));
        d->status = Completed;
        notifyFinished();
    }

    // Runs while the command starts, before it answers.
    std::function<void()> onStart;
    // Parsed in answer(), so a test may replace it at any time before the command finishes.
    std::string reply = "PARAM;return:OK;";

protected:
    // The order matters: the start is logged first, then onStart runs while this command is still
    // the unfinished head, and the answer comes last. Commands queued by onStart thus arrive
    // behind a running one.
    void execute(RpcConnection *) override
    {
        log << QStringLiteral("start %1").arg(id());
        if (onStart)
            onStart();
        if (mode == AnswerAtOnce)
            answer();
    }
    // execute() neither builds a request nor waits for a reply, so these two have nothing to do.
    bool createRequest(CommandMessage &, int &) override { return false; }
    void handleResponse(const RpcMessage &) override {}

private:
    Mode mode;
    // Held by reference: the list must still exist whenever the command starts.
    QStringList &log;
};

} // namespace

// The device's command queue and model hooks, without a codec behind.
class TestCommandQueue : public QObject
{
    Q_OBJECT

private slots:
    void oneCommandAtATime();
    void commandsFinishingAtOnceRunInsideEnqueue();
    void handlerEnqueuesWhileItsCommandIsHead();
    void longQueueOfInstantCommandsRunsWithoutRecursion();
    void operatorRequestsBeyondTheBoundAreRefused();
    void operatorBytesBeyondTheBoundAreRefused();
    void abortCancelsWithoutCompletion();
    void onlyOwnCommandsReachReplyHandlers();
    void unparsableTextQueuesNothing();
    void simpleAndDummyCommandsWithoutLink();
    void deviceStateChangesOnlyOnce();
    void logLinesMaskPasswords();
    void defaultNetworkWhileNotInitialised();
    void isdnRules_data();
    void isdnRules();
    void datagramSocketAndActiveLink_data();
    void datagramSocketAndActiveLink();
    void codecRequestIsRefused();
    void frameErrorRelinksAtOnce();
    void bigCodecReplyIsNotCopied();
};

void TestCommandQueue::oneCommandAtATime()
{
    TarvoDevice device(1, nullptr);
    QStringList log;
    QList<QPointer<ProbeCommand>> commands;
    for (int id : {1, 2, 3}) {
        auto *command = new ProbeCommand(id, ProbeCommand::Wait, log);
        commands << command;
        device.enqueue(command);
    }
    // Three commands are queued, but the second may not start before the first has finished.
    QCOMPARE(log, QStringList{"start 1"});
    // The command was created without a parent; enqueue() has made the device its owner.
    QCOMPARE(commands.first()->parent(), &device);
    commands[0]->answer();
    QCOMPARE(log, (QStringList{"start 1", "start 2"}));
    // The finished command has left the queue by the time answer() returns, and the second,
    // already started, is now the head of the remaining two.
    QCOMPARE(device.commands().size(), 2);
    commands[1]->answer();
    commands[2]->answer();
    QCOMPARE(log, (QStringList{"start 1", "start 2", "start 3"}));
    QVERIFY(device.commands().isEmpty());
    // Finished commands are deleted through deferred deletion. No event loop runs here, so the
    // events are sent explicitly before the QPointers are expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<ProbeCommand> &command : commands)
        QVERIFY(command.isNull());
}

void TestCommandQueue::commandsFinishingAtOnceRunInsideEnqueue()
{
    TarvoDevice device(1, nullptr);
    QStringList log;
    QList<QPointer<ProbeCommand>> commands;
    auto *first = new ProbeCommand(1, ProbeCommand::AnswerAtOnce, log);
    // While the first runs, two more arrive; they run after it, still
    // inside the first enqueue.
    first->onStart = [&] {
        // These nested calls return without starting anything, as the first command is still
        // running. That is why "queued" is logged ahead of "start 2".
        for (int id : {2, 3}) {
            auto *command = new ProbeCommand(id, ProbeCommand::AnswerAtOnce, log);
            commands << command;
            device.enqueue(command);
        }
        log << QStringLiteral("queued");
    };
    commands << first;
    // The command finishes during enqueue(), so the handle has to be copied from it beforehand.
    const RpcAsyncCall call = *first;
    device.enqueue(first);
    QCOMPARE(log, (QStringList{"start 1", "queued", "start 2", "start 3"}));
    QVERIFY(call.isCompleted());
    QVERIFY(device.commands().isEmpty());
    // Released later, never while they may still be on the stack.
    for (const QPointer<ProbeCommand> &command : commands)
        QVERIFY(!command.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<ProbeCommand> &command : commands)
        QVERIFY(command.isNull());
}

void TestCommandQueue::handlerEnqueuesWhileItsCommandIsHead()
{
    // An own command's handler queues the next step from inside the
    // completion of a command that finished inside enqueue: the step runs
    // after it, and the queue ends empty.
    TarvoDevice device(1, nullptr);
    // Set by hand to put the device where it would be with a link just established, since the
    // step's handler works on the identification state.
    device.setDeviceState(TarvoDevice::Identifying);
    // Not connected: the device query fails inside start; its handler ends
    // the chain, the timer starts for the retry.
    QVERIFY(!device.sendGetDevice());
    QCOMPARE(device.deviceState, int(TarvoDevice::IdentificationFailed));
    QVERIFY(device.timer().isActive());
    QVERIFY(device.commands().isEmpty());

    // The closing steps queue one another without a link: each fails at
    // once, and the end marker still makes the device ready.
    device.setDeviceState(TarvoDevice::Identifying);
    device.subscribeEvents();
    QVERIFY(device.commands().isEmpty());
    QCOMPARE(device.deviceState, int(TarvoDevice::Ready));
}

void TestCommandQueue::longQueueOfInstantCommandsRunsWithoutRecursion()
{
    // Behind a command waiting for the codec, a long run of commands that
    // answer inside their own start: when the head finishes they must all
    // run one after the other, not each from inside the previous one's
    // completion (that overflows the stack).
    TarvoDevice device(1, nullptr);
    QStringList log;
    auto *head = new ProbeCommand(1, ProbeCommand::Wait, log);
    device.enqueue(head);
    constexpr int count = 50000;
    // Takes the start lines of the instant commands, which are of no interest here.
    QStringList none;
    RpcAsyncCall last;
    for (int i = 0; i < count; ++i) {
        auto *command = new ProbeCommand(2, ProbeCommand::AnswerAtOnce, none);
        // Overwritten on each turn, so after the loop it belongs to the last command queued. If
        // that one is completed, the run got to the end of the queue.
        last = *command;
        device.enqueue(command);
    }
    // Nothing has run yet: the 50000 instant commands are all held behind the waiting head, which
    // makes 50001.
    QCOMPARE(device.commands().size(), count + 1);
    // The whole run happens inside this call; the queue is checked straight after it without an
    // event loop.
    head->answer();
    QVERIFY(device.commands().isEmpty());
    QVERIFY(last.isCompleted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestCommandQueue::operatorRequestsBeyondTheBoundAreRefused()
{
    TarvoDevice device(1, nullptr);
    QStringList log;
    QList<RpcAsyncCall> accepted;
    // The first command starts and waits, and the others queue behind it, so the count reaches the
    // bound and stays there.
    for (int i = 0; i < TarvoDevice::maxQueuedOperatorRequests; ++i)
        accepted << device.enqueueOperatorCommand(new ProbeCommand(i, ProbeCommand::Wait, log));
    // The device's own commands do not count against the bound.
    QCOMPARE(device.sendCommand("PARAM;target:network;LIST:default_network;",
                                TarvoDevice::PollNetworksCode)
                 .errorCode(),
             0);
    QPointer<ProbeCommand> refusedCommand = new ProbeCommand(5000, ProbeCommand::Wait, log);
    refusedCommand->request = CommandMessage(std::string_view("PARAM;target:device.1;GET:deviceState;"));
    const RpcAsyncCall refused = device.enqueueOperatorCommand(refusedCommand);
    // A refused command never enters the queue and is deleted immediately, not through the event
    // loop as finished ones are. A caller must not touch the pointer after handing it over.
    QVERIFY(refusedCommand.isNull());
    // To the caller a refusal is a completed call whose response says ERROR with a cause, not a
    // failed call with an error code.
    QVERIFY(refused.isCompleted());
    QCOMPARE(refused.data()->response.value(CommandKeywords::KeyReturn), std::string_view("ERROR"));
    QCOMPARE(refused.data()->response.value(CommandKeywords::KeyCause),
             CommandKeywords::Cause115ResourceBusy);
    // The extra one is the device's own network query, which sits in the same queue although it is
    // left out of the operator count.
    QCOMPARE(device.commands().size(), TarvoDevice::maxQueuedOperatorRequests + 1);

    // Room again once the head is done.
    static_cast<ProbeCommand *>(device.commands().first())->answer();
    // One operator request has finished, so the count is one below the bound and this command
    // takes the free place.
    const RpcAsyncCall next = device.enqueueOperatorCommand(new ProbeCommand(6000, ProbeCommand::Wait, log));
    QVERIFY(!next.isFinished());
    QVERIFY(accepted.first().isCompleted());
    // Two starts: the first command, and the second one that followed when the first was answered.
    // The refused command left no line.
    QCOMPARE(log.size(), 2);
    // Clears the waiting commands out while the list they refer to still exists.
    device.abortPendingCommands(RpcConnection::CanceledError);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestCommandQueue::operatorBytesBeyondTheBoundAreRefused()
{
    // Dials with 6 MiB of numbers behind a codec that does not answer: two
    // fit within the byte bound, the third is refused although the count is
    // far from its bound; room again once the head is done or aborted.
    TarvoDevice device(1, nullptr);
    QStringList log;
    // Two dials hold about 12 MiB, which is accepted; a third would make about 18 MiB and is
    // refused. The bound must lie between the two for this test to hold.
    const std::string numbers(6 * 1024 * 1024, '1');
    auto dial = [&](int id) {
        auto *command = new ProbeCommand(id, ProbeCommand::Wait, log);
        command->request = CommandMessage(CommandMessage::DoKind);
        command->request.setField("target", "device.1");
        command->request.setField("action", "setupCall");
        command->request.setField("numbers", numbers);
        return device.enqueueOperatorCommand(command);
    };
    // Checks the cause as well as the completion, since an ordinary answer completes a call too.
    auto isBusy = [](const RpcAsyncCall &call) {
        return call.isCompleted()
               && call.data()->response.value(CommandKeywords::KeyCause)
                      == CommandKeywords::Cause115ResourceBusy;
    };
    QVERIFY(!dial(1).isFinished());
    QVERIFY(!dial(2).isFinished());
    const RpcAsyncCall refused = dial(3);
    QVERIFY(isBusy(refused));
    // The refusal carries the request's keys back, not its megabytes.
    const CommandMessage &refusal = refused.data()->response;
    QCOMPARE(refusal.value("action"), std::string_view("setupCall"));
    QVERIFY(refusal.hasField("numbers"));
    QVERIFY(refusal.value("numbers").empty());
    // The limit covers the whole refusal, so no other field may bring the number list back either.
    QVERIFY(refusal.textSize() < 1024);
    QCOMPARE(device.commands().size(), 2);
    // A small request still fits.
    auto *small = new ProbeCommand(4, ProbeCommand::Wait, log);
    small->request = CommandMessage(std::string_view("PARAM;target:device.1;GET:deviceState;"));
    QVERIFY(!device.enqueueOperatorCommand(small).isFinished());

    // The first dial leaves and gives its 6 MiB back. The second dial and the small request
    // remain, so dial 5 brings the total to about 12 MiB again and dial 6 would exceed the bound.
    static_cast<ProbeCommand *>(device.commands().first())->answer();
    QVERIFY(!dial(5).isFinished());
    QVERIFY(isBusy(dial(6)));
    device.abortPendingCommands(RpcConnection::CanceledError);
    QVERIFY(device.commands().isEmpty());
    // The books are clear again once the queue is empty.
    QVERIFY(!dial(7).isFinished());
    // Two accepted and the third refused is the same result as with a fresh device. Bytes left
    // over from the abort would refuse dial 8 or an earlier one, and bytes given back twice could
    // let dial 9 in.
    QVERIFY(!dial(8).isFinished());
    QVERIFY(isBusy(dial(9)));
    device.abortPendingCommands(RpcConnection::CanceledError);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestCommandQueue::abortCancelsWithoutCompletion()
{
    TarvoDevice device(1, nullptr);
    QStringList log;
    QList<RpcAsyncCall> calls;
    QList<QPointer<ProbeCommand>> commands;
    int finished = 0;
    for (int id : {4, 5}) {
        auto *command = new ProbeCommand(id, ProbeCommand::Wait, log);
        // Counts the finished signals; an aborted command must not send one, or its handlers would
        // take the abort for an ordinary end.
        connect(command, &RpcDelegateCall::finished, this, [&] { ++finished; });
        calls << *command;
        commands << command;
        device.enqueue(command);
    }
    device.abortPendingCommands(RpcConnection::CanceledError);
    QVERIFY(device.commands().isEmpty());
    QCOMPARE(log, QStringList{"start 4"}); // the second never started
    QCOMPARE(finished, 0);
    // The abort still reaches whoever holds a handle: both calls, the started one and the one that
    // never ran, fail with the code passed to abortPendingCommands().
    for (const RpcAsyncCall &call : calls) {
        QVERIFY(call.isFailed());
        QCOMPARE(call.errorCode(), int(RpcConnection::CanceledError));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<ProbeCommand> &command : commands)
        QVERIFY(command.isNull());
}

void TestCommandQueue::onlyOwnCommandsReachReplyHandlers()
{
    TarvoDevice device(1, nullptr);
    device.setDeviceState(TarvoDevice::Identifying);
    // An operator's request that happens to carry the id of the
    // available-networks step fails like any other, but runs no handler.
    QStringList log;
    // The number alone must not select a handler. This command comes in through enqueue(), not
    // through one of the device's own send methods.
    auto *operatorCommand = new ProbeCommand(-97, ProbeCommand::Wait, log);
    device.enqueue(operatorCommand);
    operatorCommand->fail(RpcConnection::NotConnectedError);
    QCOMPARE(device.deviceState, int(TarvoDevice::Identifying));

    // The device's own command under that code does.
    QVERIFY(!device.sendListDefaultNetwork());
    QCOMPARE(device.deviceState, int(TarvoDevice::IdentificationFailed));
}

void TestCommandQueue::unparsableTextQueuesNothing()
{
    TarvoDevice device(1, nullptr);
    QStringList log;
    auto *waiting = new ProbeCommand(1, ProbeCommand::Wait, log);
    device.enqueue(waiting);
    // The text is parsed before anything is queued, so the error is in the returned call at once
    // and the waiting command stays alone in the queue.
    const RpcAsyncCall call = device.sendCommand("no command", TarvoDevice::PollNetworksCode);
    QCOMPARE(call.errorCode(), int(RpcConnection::SerializationError));
    QCOMPARE(device.commands().size(), 1);
    // Queued behind another command, a text cannot fail yet.
    QCOMPARE(device.sendCommand("PARAM;target:network;LIST:default_network;",
                                TarvoDevice::PollNetworksCode)
                 .errorCode(),
             0);
    QCOMPARE(device.commands().size(), 2);
}

void TestCommandQueue::simpleAndDummyCommandsWithoutLink()
{
    TarvoDevice device(1, nullptr);
    auto *simple = new TarvoSimpleCommand(-50, &device);
    simple->request = CommandMessage(std::string_view("PARAM;target:general;GET:device;"));
    const RpcAsyncCall simpleCall = *simple;
    device.enqueue(simple);
    // The missing link shows when the command starts, which here is inside enqueue(), so the call
    // has failed by the time enqueue() returns.
    QVERIFY(simpleCall.isFailed());
    QCOMPARE(simpleCall.errorCode(), int(RpcConnection::NotConnectedError));

    auto *dummy = new TarvoDummyCommand(-51, &device);
    const RpcAsyncCall dummyCall = *dummy;
    device.enqueue(dummy);
    // The dummy command needs no link: it completes with a plain OK where the simple command
    // before it failed.
    QVERIFY(dummyCall.isCompleted());
    QCOMPARE(dummyCall.data()->response.toString(), std::string("PARAM;return:OK;"));
}

void TestCommandQueue::deviceStateChangesOnlyOnce()
{
    TarvoServer server;
    auto *device = new ProbeDevice(1, &server);
    server.devices.insert(1, device);
    int changes = 0;
    // Counts the server's signal, which must come once for a real change of state and not for a
    // repeated value.
    connect(&server, &TarvoServer::deviceChanged, this, [&] { ++changes; });

    device->setDeviceState(TarvoDevice::IdentificationFailed);
    QCOMPARE(changes, 1);
    QVERIFY(device->timer().isActive());
    // In milliseconds, the wait before the next attempt at identification.
    QCOMPARE(device->timer().interval(), 10000);
    // The same value again: no change, and the timer runs on undisturbed.
    device->pollTimer().stop();
    device->setDeviceState(TarvoDevice::IdentificationFailed);
    QCOMPARE(changes, 1);
    // The timer was stopped by hand above, so a repeated call that started it again would be
    // caught here.
    QVERIFY(!device->timer().isActive());
    device->setDeviceState(TarvoDevice::Identifying);
    QCOMPARE(changes, 2);
}

void TestCommandQueue::logLinesMaskPasswords()
{
    TarvoDevice device(1, nullptr);
    // The port is part of the prefix of each log line compared below.
    device.setPort(7009);
    MessageRecorder log;
    device.setDeviceState(TarvoDevice::IdentificationFailed);
    // Setting the same state again must not log a second line; the count of 1 below depends on it.
    device.setDeviceState(TarvoDevice::IdentificationFailed);
    QStringList list;
    auto *command = new ProbeCommand(3, ProbeCommand::AnswerAtOnce, list);
    // The reply carries a password so that the completion line has something to mask. The other
    // fields must appear unchanged.
    command->reply = "DO;action:reboot;password:secret;return:OK;";
    device.enqueue(command);
    QCOMPARE(log.count(QStringLiteral("setDeviceState")), 1);
    QVERIFY(log.lines.contains(
        Log::quoted(QStringLiteral("Device(127.0.0.1:7009)::setDeviceState(state=-1)"))));
    QVERIFY(log.lines.contains(Log::quoted(QStringLiteral(
        "Device(127.0.0.1:7009)::commandCompleted(message=DO;action:reboot;password:***;"
        "return:OK;)"))));
    // Searches everything recorded, so the password may not turn up in some other line either.
    QCOMPARE(log.count(QStringLiteral("secret")), 0);
}

void TestCommandQueue::defaultNetworkWhileNotInitialised()
{
    TarvoDevice device(1, nullptr);
    // An empty preset is enough: its presence tells whether the list was dropped.
    device.codec1.codingPresets << CodingPreset();
    device.setDefaultNetwork(QStringLiteral("mobile.1"));
    QCOMPARE(device.defaultNetwork, QStringLiteral("mobile.1"));
    // Before the device is initialised the network name is just stored; neither the state nor the
    // presets react to it.
    QCOMPARE(device.deviceState, int(TarvoDevice::NotConnected));
    QCOMPARE(device.codec1.codingPresets.size(), 1);

    // Initialised: the state follows the network and the presets are dropped
    // for a new check (which fails here, without a link).
    device.setDeviceState(TarvoDevice::Ready);
    device.setDefaultNetwork(QStringLiteral("mobile.2"));
    QCOMPARE(device.deviceState, int(TarvoDevice::NotReady));
    QVERIFY(device.codec1.codingPresets.isEmpty());
    // Going back to eth.1 restores Ready in the same call, without an answer from a codec.
    device.setDefaultNetwork(QStringLiteral("eth.1"));
    QCOMPARE(device.deviceState, int(TarvoDevice::Ready));
}

// Both rules are applied to the same number independently: "in" is the result of the incoming rule
// and "out" that of the outgoing one.
void TestCommandQueue::isdnRules_data()
{
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("outgoing");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");

    QTest::newRow("none") << "none" << "none" << "12345" << "12345" << "12345";
    // The word is matched without regard to case, and an empty outgoing rule adds nothing.
    QTest::newRow("NONE, empty") << "NONE" << "" << "12345" << "12345" << "12345";
    // Incoming "auto" fills up with leading zeros to ten digits, so 12345 gets five of them. The
    // outgoing rule is a prefix: "0" gives 012345.
    QTest::newRow("auto pads") << "auto" << "0" << "12345" << "0000012345" << "012345";
    QTest::newRow("AUTO ten digits") << "AUTO" << "9" << "0123456789" << "0123456789"
                                     << "90123456789";
    // Twelve digits are over the padding length and stay as they are, not cut. "Nonex" is not the
    // word none, so it counts as a prefix like any other text.
    QTest::newRow("auto twelve") << "Auto" << "Nonex" << "012345678901" << "012345678901"
                                 << "Nonex012345678901";
    // A negative number drops that many leading digits: -2 turns 0049301234 into 49301234.
    QTest::newRow("drop two") << "-2" << "none" << "0049301234" << "49301234" << "0049301234";
    // Dropping 12 of 5 digits yields an empty number.
    QTest::newRow("drop all") << "-12" << "none" << "12345" << "" << "12345";
    QTest::newRow("positive") << "5" << "none" << "12345" << "12345" << "12345";
    // Zero drops nothing. "auto" has a meaning for incoming calls only; as an outgoing rule it is
    // put in front literally.
    QTest::newRow("zero, text") << "0" << "auto" << "12345" << "12345" << "auto12345";
    QTest::newRow("other text") << "pad" << "none" << "12345" << "12345" << "12345";
}

void TestCommandQueue::isdnRules()
{
    QFETCH(QString, incoming);
    QFETCH(QString, outgoing);
    QFETCH(QString, number);
    QFETCH(QString, in);
    QFETCH(QString, out);
    TarvoDevice device(1, nullptr);
    // A device that was never given a rule passes numbers through.
    QCOMPARE(device.incomingCallRule(), QStringLiteral("none"));
    device.setIncomingCallRule(incoming);
    device.setOutgoingCallRule(outgoing);
    QCOMPARE(device.applyIncomingCallRule(number), in);
    QCOMPARE(device.applyOutgoingCallRule(number), out);
}

void TestCommandQueue::datagramSocketAndActiveLink_data()
{
    QTest::addColumn<int>("datagramPort");
    QTest::addColumn<bool>("socket");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << false;
    // -1 is not handed to the device: the test replaces it with a port that is free at run time.
    QTest::newRow("free port") << -1 << true;
}

void TestCommandQueue::datagramSocketAndActiveLink()
{
    QFETCH(int, datagramPort);
    QFETCH(bool, socket);
    // The system picks the port for the probe socket. The probe is closed at the end of this
    // block, which frees the port before the device binds it.
    if (datagramPort < 0) {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
        datagramPort = probe.localPort();
    }
    // Accepts the link but never answers, which keeps the device in Identifying for the checks
    // below.
    QTcpServer codec;
    QVERIFY(codec.listen(QHostAddress::LocalHost));
    TarvoDevice device(1, nullptr);
    device.setPort(codec.serverPort());
    device.setDatagramPort(quint16(datagramPort));
    device.connect();
    QCOMPARE(device.datagramSocket() >= 0, socket);
    if (socket)
        QCOMPARE(AudioLevelRelay::localPort(device.datagramSocket()), quint16(datagramPort));

    // Address and port are fixed while a link is active or being set up: both calls are ignored,
    // and the old values are still reported.
    device.setAddress(QStringLiteral("10.0.0.1"));
    device.setPort(1);
    QCOMPARE(device.address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(device.port(), codec.serverPort());
    QTRY_COMPARE(device.connectionState(), int(RpcConnection::ConnectedState));
    QCOMPARE(device.deviceState, int(TarvoDevice::Identifying));

    device.disconnect();
    // The datagram socket is closed within disconnect(), whereas the end of the TCP link is waited
    // for further down.
    QCOMPARE(device.datagramSocket(), -1);
    if (socket) {
        // The port is free again.
        QUdpSocket again;
        QVERIFY(again.bind(QHostAddress::AnyIPv4, quint16(datagramPort)));
    }
    QTRY_COMPARE(device.connectionState(), int(RpcConnection::UnconnectedState));
    QCOMPARE(device.deviceState, int(TarvoDevice::NotConnected));
    // Once unconnected, the device accepts a new port again.
    device.setPort(2);
    QCOMPARE(device.port(), quint16(2));
}

void TestCommandQueue::codecRequestIsRefused()
{
    QTcpServer codec;
    QVERIFY(codec.listen(QHostAddress::LocalHost));
    TarvoDevice device(1, nullptr);
    device.setPort(codec.serverPort());
    device.setDatagramPort(0);
    device.connect();
    QVERIFY(codec.waitForNewConnection(5000));
    QTcpSocket *link = codec.nextPendingConnection();
    // The device's first request arrives; the codec asks something back instead.
    QTRY_VERIFY(link->bytesAvailable() >= rpcFrameHeaderSize);
    // Throws the device's own request away, so that the next bytes to arrive are the answer to the
    // frame written below.
    link->readAll();
    QByteArray frame;
    rpcAppendFrame(frame, 77, RpcMessage::RequestMessage, 0, "PARAM;target:general;GET:x;");
    link->write(frame);
    QTRY_VERIFY(link->bytesAvailable() >= rpcFrameHeaderSize);
    const QByteArray answer = link->readAll();
    const RpcFrameHeader header = RpcFrameHeader::read(answer.constData());
    // The refusal comes back under the id of the codec's request, which lets the sender match the
    // two.
    QCOMPARE(header.id, 77);
    QCOMPARE(header.type, quint32(RpcMessage::ErrorMessage));
    QCOMPARE(header.errorCode, qint32(RpcConnection::UnexpectedMessageError));
}

void TestCommandQueue::frameErrorRelinksAtOnce()
{
    QTcpServer codec;
    QVERIFY(codec.listen(QHostAddress::LocalHost));
    TarvoDevice device(1, nullptr);
    device.setPort(codec.serverPort());
    device.setDatagramPort(0);
    device.connect();
    QVERIFY(codec.waitForNewConnection(5000));
    // Takes the first link out of the server's pending list, so a pending connection seen later
    // can only be a new one.
    QTcpSocket *link = codec.nextPendingConnection();
    QTRY_COMPARE(device.deviceState, int(TarvoDevice::Identifying));
    link->write(QByteArray(32, 'x')); // no frame magic
    // A new link well before the 10-second reconnection delay.
    QTRY_VERIFY_WITH_TIMEOUT(codec.hasPendingConnections(), 3000);
    QTRY_COMPARE(device.deviceState, int(TarvoDevice::Identifying));
}

void TestCommandQueue::bigCodecReplyIsNotCopied()
{
    // Above the size parsed in slices, as the largest replies are.
    const qsizetype padSize = 3 * 1024 * 1024;
    QTcpServer codec;
    QVERIFY(codec.listen(QHostAddress::LocalHost));
    TarvoDevice device(1, nullptr);
    device.setPort(codec.serverPort());
    device.setDatagramPort(0);
    // Created before the link is set up, so that no line about the reply can be missed.
    MessageRecorder log;
    device.connect();
    QVERIFY(codec.waitForNewConnection(5000));
    QTcpSocket *link = codec.nextPendingConnection();
    QTRY_VERIFY(link->bytesAvailable() >= rpcFrameHeaderSize);
    // The reply has to carry the id of the request that is waiting, or it would not be matched to
    // the command.
    const RpcFrameHeader request = RpcFrameHeader::read(link->readAll().constData());
    QByteArray reply;
    rpcAppendFrame(reply, request.id, RpcMessage::ResponseMessage, 0,
                   "PARAM;pad:" + std::string(std::size_t(padSize), 'p') + ";return:OK;");
    // The text around the padding has 21 characters: 10 in "PARAM;pad:" and 11 in ";return:OK;".
    // With 3145728 bytes of padding the log should show 3145749.
    const QString shown = QStringLiteral("(%1 bytes)").arg(padSize + 21);

    // Counting starts after the reply and the expected text are built, which keeps the test's own
    // large buffers out of the total.
    AllocationCounter::start();
    // A failing check returns from the function early; the guard then still ends the counting.
    auto stopCounting = qScopeGuard([] { AllocationCounter::stop(); });
    link->write(reply);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("messageCompleted(message=PARAM;pad:")),
                             30000);
    // Stops before the comparisons, whose own strings would otherwise be added to the total.
    AllocationCounter::stop();

    // The reply reached the command, the queue and the link's report whole,
    // built once by the parse and never copied on its way.
    QCOMPARE(log.matching(QStringLiteral("commandCompleted(message=PARAM;pad:")).size(), 1);
    QVERIFY(log.matching(QStringLiteral("commandCompleted(message=PARAM;pad:")).first().contains(shown));
    QVERIFY(log.matching(QStringLiteral("messageCompleted(message=PARAM;pad:")).first().contains(shown));
    // The padding fits once below this limit of 6291456 bytes, but a second full copy would reach
    // it. The measured total is printed when the check fails.
    QVERIFY2(AllocationCounter::totalBytes() < 2 * std::size_t(padSize),
             qPrintable(QString::number(AllocationCounter::totalBytes())));
}

// Runs under a QCoreApplication, which gives sockets, timers and deferred deletion their event
// handling without a display.
QTEST_GUILESS_MAIN(TestCommandQueue)

#include "tst_commandqueue.moc"
