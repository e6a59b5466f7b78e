/*
 * Drives delegate calls over a real loopback connection and checks how they start, step, fail, get
 * cancelled and hand on their result. A test starts a delegate on the client, reads the request
 * frame at the fake peer, writes an answer under that frame's id and lets the event loop carry it
 * back to the delegate's handler. The handler either settles the outcome or leaves it open, in
 * which case the next step is requested. Spies and watchers must be attached before start, because
 * some outcomes are signalled before start returns.
 */
#include "allocationcounter.h"
#include "fakepeer.h"
#include "rpcasynccalldata.h"
#include "rpcasynccallwatcher.h"
#include "rpcclientconnection.h"
#include "rpcdelegatecall.h"
#include "rpcreplyloan.h"

#include <QtTest>

#include <functional>

namespace {

constexpr int tick = 20;

CommandMessage message(const char *text)
{
    CommandMessage result;
    result.parse(text);
    return result;
}

// A command of one or more steps: each step asks "DO;step:<n>;" and the
// answer of the last one completes it.
class StepDelegate : public RpcDelegateCall
{
public:
    using RpcDelegateCall::RpcDelegateCall;

    int steps = 1;
    int timeout = 0;
    bool refuse = false;
    // Doubles as the step counter: its size gives the next step's number and tells when the last
    // answer is in.
    QList<RpcMessage> answers;
    std::function<void()> onHandle;

protected:
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override
    {
        if (refuse)
            return false;
        body.kind = CommandMessage::DoKind;
        // With no answers yet this asks for step 1; after one answer it asks for step 2.
        body.setField("step", intToString(int(answers.size()) + 1));
        timeoutSeconds = timeout;
        return true;
    }

    // An answer that is neither an error nor the last one leaves the status alone, and that is
    // what leads to another createRequest. With steps at 2, the first answer changes nothing here
    // and the second completes the call.
    void handleResponse(const RpcMessage &response) override
    {
        answers.append(response);
        // Runs after the answer is stored but before the status is set, so the hook counts this
        // answer while the outcome is still open.
        if (onHandle)
            onHandle();
        if (response.type != RpcMessage::ResponseMessage) {
            d->status = Failed;
            d->errorCode = response.errorCode;
        } else if (answers.size() == steps) {
            d->status = Completed;
            d->errorCode = 0;
            d->response = response.body;
        }
    }
};

// Completes with the codec's reply as it came, as the server's own
// commands do.
class ReplyDelegate : public RpcDelegateCall
{
public:
    using RpcDelegateCall::RpcDelegateCall;

protected:
    bool createRequest(CommandMessage &body, int &) override
    {
        body = message("PARAM;GET:dump;");
        return true;
    }

    void handleResponse(const RpcMessage &response) override
    {
        if (response.type == RpcMessage::ResponseMessage)
            completeWithReply();
        else
            setFailed(response.errorCode);
    }
};

} // namespace

// Qt Test calls initTestCase once, and init and cleanup around each test function, so every test
// gets a new peer whose frames count from 0.
class TestRpcDelegateCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructors();
    void failsAtOnceWhenNotConnected();
    void refusesWithoutConnectionOrRequest();
    void runsStepsOneAfterAnother();
    void timedOutStepReachesHandler();
    void cancelFinishesOnceAndIgnoresLateAnswer();
    void ownerMayDeleteDelegateWhenFinished();
    void bigReplyReachesEveryoneUncopied();

private:
    void connectClient();

    FakePeer *peer = nullptr;
    RpcClientConnection *client = nullptr;
};

void TestRpcDelegateCall::initTestCase()
{
    RpcConnection::setTickIntervalForTesting(tick);
}

void TestRpcDelegateCall::init()
{
    peer = new FakePeer;
    client = new RpcClientConnection;
}

void TestRpcDelegateCall::cleanup()
{
    // The client goes first, while the peer it is connected to still exists. Delegates on a test's
    // stack are already gone by then.
    delete client;
    delete peer;
}

void TestRpcDelegateCall::connectClient()
{
    client->connect(QStringLiteral("127.0.0.1"), peer->port());
    // QCOMPARE needs both sides to have the same type, hence the cast of the enumerator to int.
    QTRY_COMPARE(client->state, int(RpcConnection::ConnectedState));
    QVERIFY(peer->waitForConnection());
}

void TestRpcDelegateCall::constructors()
{
    StepDelegate plain(7);
    QCOMPARE(plain.id(), 7);
    QCOMPARE(plain.request.kind, CommandMessage::NoKind);
    QVERIFY(!plain.isFinished());

    const CommandMessage body = message("DO;action:x;");
    StepDelegate withBody(8, body);
    QCOMPARE(withBody.id(), 8);
    QVERIFY(withBody.request == body);

    // Made from an operator's request, it answers with that request's id.
    StepDelegate fromRequest(RpcMessage::createRequest(42, body));
    QCOMPARE(fromRequest.id(), 42);
    QVERIFY(fromRequest.request == body);
    // The record is filled in by hand, so the conversion to a message is checked without a
    // connection or a start.
    fromRequest.data()->status = RpcAsyncCall::Completed;
    fromRequest.data()->response = message("DO;return:OK;");
    const RpcMessage answer = RpcMessage::fromAsyncCall(fromRequest);
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(answer.id, 42);

    QVERIFY(qobject_cast<RpcDelegateCall *>(&plain));
    // The delegate is both a QObject and an RpcAsyncCall, so the base part may sit at another
    // address than the object. The static_cast applies that offset, and the metacast by name must
    // give the same pointer.
    QVERIFY(plain.qt_metacast("RpcAsyncCall") == static_cast<RpcAsyncCall *>(&plain));
}

void TestRpcDelegateCall::failsAtOnceWhenNotConnected()
{
    StepDelegate delegate(1);
    QSignalSpy finished(&delegate, &RpcDelegateCall::finished);
    delegate.start(client);
    // Checked with no event loop in between, so finished must be emitted inside start itself. The
    // empty answers list below shows that the handler was not involved.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<RpcDelegateCall *>(), &delegate);
    QVERIFY(delegate.isFailed());
    QCOMPARE(delegate.errorCode(), -3);
    QVERIFY(delegate.answers.isEmpty());
}

void TestRpcDelegateCall::refusesWithoutConnectionOrRequest()
{
    StepDelegate noConnection(1);
    QSignalSpy finishedA(&noConnection, &RpcDelegateCall::finished);
    noConnection.start(nullptr);
    QCOMPARE(finishedA.count(), 1);
    QCOMPARE(noConnection.errorCode(), -1);

    connectClient();
    StepDelegate refusing(2);
    // The client is connected here, so the -1 comes from createRequest returning false; a missing
    // link would give -3 instead.
    refusing.refuse = true;
    QSignalSpy finishedB(&refusing, &RpcDelegateCall::finished);
    refusing.start(client);
    QCOMPARE(finishedB.count(), 1);
    QCOMPARE(refusing.errorCode(), -1);
    QVERIFY(refusing.isFailed());
}

void TestRpcDelegateCall::runsStepsOneAfterAnother()
{
    connectClient();
    StepDelegate delegate(5);
    delegate.steps = 2;
    QStringList order;
    // Someone waiting on the delegate's own record hears of it first.
    RpcAsyncCallWatcher waiter(delegate);
    connect(&waiter, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            [&] { order << "record"; });
    connect(&delegate, &RpcDelegateCall::finished, this, [&] { order << "finished"; });
    delegate.onHandle = [&] { order << QStringLiteral("answer %1").arg(delegate.answers.size()); };

    delegate.start(client);
    QVERIFY(peer->waitForFrames(1));
    QCOMPARE(peer->frames.first().body, QByteArray("DO;step:1;"));
    // The answer goes to the id of the frame, which belongs to the step's own call. The delegate's
    // id, 5, shows up only in the final outcome.
    peer->writeFrame(peer->frames.first().id, 2, 0, "DO;return:OK;");
    QVERIFY(peer->waitForFrames(2));
    QCOMPARE(peer->frames.at(1).body, QByteArray("DO;step:2;"));
    // No waiting is needed: the second frame could say step 2 only because the first answer had
    // already been stored.
    QCOMPARE(order, QStringList({"answer 1"}));
    QVERIFY(!delegate.isFinished());

    peer->writeFrame(peer->frames.at(1).id, 2, 0, "DO;return:OK;x:2;");
    QTRY_COMPARE(order, QStringList({"answer 1", "answer 2", "record", "finished"}));
    QVERIFY(delegate.isCompleted());
    const RpcMessage outcome = RpcMessage::fromAsyncCall(delegate);
    QCOMPARE(outcome.id, 5);
    // The field x was sent with the second answer only, so the outcome carries the last step's
    // body.
    QCOMPARE(outcome.body.value("x"), std::string_view("2"));
}

void TestRpcDelegateCall::timedOutStepReachesHandler()
{
    connectClient();
    StepDelegate delegate(3);
    // The peer never answers, so the only way to finish is the timeout, which reaches the handler
    // as an error message with the id of the request that was sent.
    delegate.timeout = 1;
    QSignalSpy finished(&delegate, &RpcDelegateCall::finished);
    delegate.start(client);
    QVERIFY(finished.wait(2000));
    QCOMPARE(delegate.answers.size(), 1);
    const RpcMessage answer = delegate.answers.first();
    QCOMPARE(answer.type, RpcMessage::ErrorMessage);
    QCOMPARE(answer.errorCode, -5);
    QVERIFY(peer->waitForFrames(1));
    QCOMPARE(answer.id, peer->frames.first().id);
    QCOMPARE(delegate.errorCode(), -5);
    QCOMPARE(finished.count(), 1);
}

void TestRpcDelegateCall::cancelFinishesOnceAndIgnoresLateAnswer()
{
    connectClient();
    StepDelegate delegate(4);
    QSignalSpy finished(&delegate, &RpcDelegateCall::finished);
    delegate.start(client);
    QVERIFY(peer->waitForFrames(1));
    delegate.cancel(-6);
    QCOMPARE(finished.count(), 1);
    QVERIFY(delegate.isFailed());
    QCOMPARE(delegate.errorCode(), -6);
    // The first outcome stands: a second cancel neither signals again nor replaces -6 with -7.
    delegate.cancel(-7);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(delegate.errorCode(), -6);

    // The late answer completes the step's call but not the delegate again.
    QSignalSpy completed(client, &RpcConnection::messageCompleted);
    peer->writeFrame(peer->frames.first().id, 2, 0, "DO;return:OK;");
    // Waiting until the client has processed the late answer gives the checks below their meaning;
    // before that, unchanged values would prove nothing.
    QVERIFY(completed.wait(2000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(delegate.answers.isEmpty());
    QCOMPARE(delegate.errorCode(), -6);
}

void TestRpcDelegateCall::ownerMayDeleteDelegateWhenFinished()
{
    connectClient();
    auto *delegate = new StepDelegate(6);
    QPointer<StepDelegate> alive(delegate);
    // Deleting the sender from its own signal works only as long as the emitting code touches no
    // member of the delegate afterwards.
    connect(delegate, &RpcDelegateCall::finished, this, [](RpcDelegateCall *self) { delete self; });
    delegate->start(client);
    QVERIFY(peer->waitForFrames(1));
    peer->writeFrame(peer->frames.first().id, 2, 0, "DO;return:OK;");
    QTRY_VERIFY(!alive);

    // A watcher of the record that releases the delegate from its slot.
    auto *second = new StepDelegate(7);
    alive = second;
    RpcAsyncCallWatcher waiter(*second);
    // This slot runs before the delegate emits its own finished, so the delegate disappears in the
    // middle of finishing. The waiter can still report completion afterwards, so the record must
    // outlive the delegate.
    connect(&waiter, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            [second] { delete second; });
    second->start(client);
    QVERIFY(peer->waitForFrames(2));
    peer->writeFrame(peer->frames.at(1).id, 2, 0, "DO;return:OK;");
    QTRY_VERIFY(!alive);
    QVERIFY(waiter.isCompleted());
}

void TestRpcDelegateCall::bigReplyReachesEveryoneUncopied()
{
    // Above the size parsed in slices, as the largest replies are.
    const std::size_t padSize = 3 * 1024 * 1024;
    connectClient();
    ReplyDelegate delegate(8);
    std::size_t reported = 0;
    connect(client, &RpcConnection::messageCompleted, this,
            [&](const RpcMessage &report) { reported = report.body.value("pad").size(); });
    std::size_t handed = 0;
    connect(&delegate, &RpcDelegateCall::finished, this, [&] {
        // The loan is a temporary that ends with this statement, so only the size is kept and
        // nothing points into the reply later.
        handed = RpcReplyLoan(delegate).message().body.value("pad").size();
    });
    delegate.start(client);
    QVERIFY(peer->waitForFrames(1));
    // Built before counting starts, so the test's own copy of the padding is not counted.
    const QByteArray reply =
        FakePeer::frame(peer->frames.first().id, 2, 0,
                        "PARAM;return:OK;pad:" + QByteArray(qsizetype(padSize), 'p') + ";");

    AllocationCounter::start();
    // Stops the counting even when the wait below fails and returns early. On the normal path it
    // is stopped right after the wait, which keeps the checks' own allocations out of the total.
    auto stopCounting = qScopeGuard([] { AllocationCounter::stop(); });
    peer->write(reply);
    QTRY_VERIFY_WITH_TIMEOUT(reported > 0, 30000);
    AllocationCounter::stop();

    // The delegate's outcome, what it handed on and the link's report all
    // carry the whole reply, which was built once, by the parse, and
    // never copied on its way.
    QVERIFY(delegate.isCompleted());
    QCOMPARE(handed, padSize);
    QCOMPARE(reported, padSize);
    // The limit is 6291456 bytes. One buffer for the 3145728 bytes of padding leaves as much again
    // for everything else, while a second full copy would reach the limit and fail.
    QVERIFY2(AllocationCounter::totalBytes() < 2 * padSize,
             qPrintable(QString::number(AllocationCounter::totalBytes())));
    // Each loan gave the reply back: it is still there to read, in full.
    QCOMPARE(RpcMessage::fromAsyncCall(delegate).body.value("pad").size(), padSize);
    QCOMPARE(RpcMessage::fromAsyncCall(delegate).body.value("return"), std::string_view("OK"));
}

// Provides a main with a QCoreApplication, whose event loop the sockets and timers need. The moc
// output is included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRpcDelegateCall)
#include "tst_rpcdelegatecall.moc"
