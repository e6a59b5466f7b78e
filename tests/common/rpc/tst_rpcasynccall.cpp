/*
 * Tests the handle RpcAsyncCall, the counted record behind it and the watchers that report its
 * end. A handle shares its record with its copies, and a watcher is a handle too, so the record
 * lives until the last of them is gone. No connection is opened: records are made directly with a
 * null second argument, and finish() stands in for the code that would end a call. The watcher
 * tests connect first and finish afterwards, because the signals are delivered during finish().
 */
#include "rpcasynccall.h"
#include "rpcasynccalldata.h"
#include "rpcasynccallwatcher.h"
#include "rpcasynccallwatcherhelper.h"
#include "rpcconnection.h"
#include "rpcmessage.h"

#include <QtTest>

#include <memory>

namespace {

CommandMessage message(const char *text)
{
    CommandMessage result;
    result.parse(text);
    return result;
}

// Finishes a record the way every finisher does.
void finish(RpcAsyncCall &call, int status, int code)
{
    // Code and status are set before the helper is told, since receivers run inside
    // notifyFinished() and read both.
    call.data()->errorCode = code;
    call.data()->status = status;
    // The helper may be null, as it is needed only once a watcher exists.
    if (call.data()->helper)
        call.data()->helper->notifyFinished();
}

} // namespace

class TestRpcAsyncCall : public QObject
{
    Q_OBJECT

private slots:
    void handleWithoutRecord();
    void finishedRecords();
    void reportsPendingCallAsUnknownError();
    void sharesAndReleasesRecord();
    void timeout();
    void requestKind_data();
    void requestKind();
    void watchersInOrderOnce();
    void watcherMayDropLastHandle();
};

// A handle without a record counts as finished and failed with code -1, so code waiting for it
// does not hang and a reply can still be made from it.
void TestRpcAsyncCall::handleWithoutRecord()
{
    const RpcAsyncCall call;
    QVERIFY(call.isFinished());
    QVERIFY(call.isFailed());
    QVERIFY(!call.isCompleted());
    QCOMPARE(call.errorCode(), -1);
    QCOMPARE(call.errorString(), std::string("errorCode -1"));
    const RpcMessage reply = RpcMessage::fromAsyncCall(call);
    QCOMPARE(reply.type, RpcMessage::ErrorMessage);
    QCOMPARE(reply.id, -1);
    QCOMPARE(reply.errorCode, -1);

    // A watcher without record stays silent and harmless.
    RpcAsyncCallWatcher watcher(call);
    QSignalSpy spy(&watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished));
    QCOMPARE(spy.count(), 0);
}

void TestRpcAsyncCall::finishedRecords()
{
    const CommandMessage body = message("PARAM;return:OK;x:1;");
    const RpcAsyncCall completed = RpcAsyncCall::createCompleted(body);
    QVERIFY(completed.isFinished());
    QVERIFY(completed.isCompleted());
    QVERIFY(!completed.isFailed());
    QCOMPARE(completed.errorCode(), 0);
    const RpcMessage response = RpcMessage::fromAsyncCall(completed);
    QCOMPARE(response.type, RpcMessage::ResponseMessage);
    // The record was made without a request, so there is no id to answer to and -1 stands in.
    QCOMPARE(response.id, -1);
    QVERIFY(response.body == body);

    const RpcAsyncCall failed = RpcAsyncCall::createFailed(-7);
    QVERIFY(failed.isFinished());
    QVERIFY(failed.isFailed());
    QCOMPARE(failed.errorString(), std::string("errorCode -7"));
    const RpcMessage error = RpcMessage::fromAsyncCall(failed);
    QCOMPARE(error.type, RpcMessage::ErrorMessage);
    QCOMPARE(error.errorCode, -7);
}

void TestRpcAsyncCall::reportsPendingCallAsUnknownError()
{
    // The handle takes over the new record and deletes it when the last reference goes.
    RpcAsyncCall call(new RpcAsyncCallData(12, nullptr));
    call.data()->errorCode = -3; // refused at once: stays pending
    QVERIFY(!call.isFinished());
    const RpcMessage reply = RpcMessage::fromAsyncCall(call);
    QCOMPARE(reply.type, RpcMessage::ErrorMessage);
    QCOMPARE(reply.id, 12);
    // The -3 stored above stays hidden while the call is pending; the reply says -1. Once finished
    // below, the record's own code 17 comes through.
    QCOMPARE(reply.errorCode, -1);

    finish(call, RpcAsyncCall::Failed, 17);
    QCOMPARE(RpcMessage::fromAsyncCall(call).errorCode, 17);
    QCOMPARE(RpcMessage::fromAsyncCall(call).id, 12);
}

void TestRpcAsyncCall::sharesAndReleasesRecord()
{
    // The raw pointer is kept to read the counter and holds no reference, so it may be used only
    // while a handle lives.
    auto *d = new RpcAsyncCallData(1, nullptr);
    // A QPointer turns null when its object is deleted, which is how the end of the record is seen
    // below.
    QPointer<RpcAsyncCallWatcherHelper> helper;
    {
        RpcAsyncCall a(d);
        QCOMPARE(d->ref.loadRelaxed(), 1);
        {
            RpcAsyncCall b = a;
            QCOMPARE(d->ref.loadRelaxed(), 2);
            b = a; // same record
            QCOMPARE(d->ref.loadRelaxed(), 2);
            const RpcAsyncCall &itself = b;
            b = itself;
            QCOMPARE(d->ref.loadRelaxed(), 2);
            {
                RpcAsyncCallWatcher watcher(a);
                helper = d->helper;
                QVERIFY(helper);
            }
            QVERIFY(helper); // the helper belongs to the record, not to a watcher
            // Assigning another record lets go of the old one: the count falls from 2 to 1.
            b = RpcAsyncCall::createFailed(-1);
            QCOMPARE(d->ref.loadRelaxed(), 1);
        }
        const RpcAsyncCall &alone = a;
        // The count is 1 here, so an assignment that released before it acquired would delete the
        // record and then go on using it.
        a = alone; // the only handle assigned to itself
        QCOMPARE(d->ref.loadRelaxed(), 1);
    }
    QVERIFY(!helper); // the last handle deleted the record and its helper
}

// Timeouts are given in ticks and stored in milliseconds: 5 ticks of 1000 ms make 5000. Zero and
// negative values mean no timeout, stored as -1.
void TestRpcAsyncCall::timeout()
{
    RpcAsyncCallData none(1, nullptr);
    none.setTimeout(0);
    QCOMPARE(none.timeout, qint64(-1));
    none.setTimeout(-3);
    QCOMPARE(none.timeout, qint64(-1));
    QVERIFY(!none.isTimedOut());

    RpcAsyncCallData five(2, nullptr);
    five.setTimeout(5);
    QCOMPARE(five.timeout, qint64(5000));
    QVERIFY(!five.isTimedOut());

    RpcConnection::setTickIntervalForTesting(10);
    RpcAsyncCallData shortened(3, nullptr);
    shortened.setTimeout(2);
    // The interval is put back before the first check, because a failing check leaves the function
    // at once and the short tick would stay for later tests. The 2 ticks of 10 ms were already
    // turned into 20 ms.
    RpcConnection::setTickIntervalForTesting(1000);
    QCOMPARE(shortened.timeout, qint64(20));
    QTRY_VERIFY_WITH_TIMEOUT(shortened.isTimedOut(), 2000);
    QVERIFY(shortened.timer.elapsed() > 20);
}

void TestRpcAsyncCall::requestKind_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("kind");
    QTest::newRow("DO") << "DO;action:x;" << int(RpcAsyncCallData::DoRequest);
    // LIST wins over GET, although GET comes first in the text.
    QTest::newRow("LIST and GET") << "PARAM;GET:a;LIST:b;" << int(RpcAsyncCallData::ListRequest);
    QTest::newRow("GET") << "PARAM;GET:a;" << int(RpcAsyncCallData::GetRequest);
    QTest::newRow("fields only") << "PARAM;a:1;" << int(RpcAsyncCallData::SetRequest);
    QTest::newRow("INFO keeps") << "INFO;a:1;" << int(RpcAsyncCallData::GetRequest);
    QTest::newRow("EVENT keeps") << "EVENT;a:1;" << int(RpcAsyncCallData::GetRequest);
}

void TestRpcAsyncCall::requestKind()
{
    QFETCH(QString, body);
    QFETCH(int, kind);
    RpcAsyncCallData d(1, nullptr);
    QCOMPARE(d.requestKind, int(RpcAsyncCallData::NoRequest));
    // Starts from a known kind, so the INFO and EVENT rows can show that setRequestKind() leaves
    // it alone.
    d.requestKind = RpcAsyncCallData::GetRequest;
    d.setRequestKind(message(body.toLatin1().constData()));
    QCOMPARE(d.requestKind, kind);
}

void TestRpcAsyncCall::watchersInOrderOnce()
{
    RpcAsyncCall call(new RpcAsyncCallData(3, nullptr));
    QStringList order;
    RpcAsyncCallWatcher first(call);
    RpcAsyncCallWatcher second(call);
    auto third = std::make_unique<RpcAsyncCallWatcher>(call);
    // The lambda copies watcher and name through init captures: C++17 cannot capture structured
    // bindings by name, and references would dangle after the round.
    for (auto [watcher, name] : {std::pair{&first, "first"}, std::pair{&second, "second"},
                                 std::pair{third.get(), "third"}}) {
        connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
                [&order, watcher = watcher, name = name](RpcAsyncCallWatcher *self) {
                    QCOMPARE(self, watcher);
                    QVERIFY(self->isCompleted());
                    order << QLatin1String(name);
                });
    }
    // Destroyed before the call finishes, so "third" must not appear in the order.
    third.reset();
    finish(call, RpcAsyncCall::Completed, 0);
    QCOMPARE(order, QStringList({"first", "second"}));
    QCOMPARE(first.data(), call.data());
    // The watcher is a QObject and an RpcAsyncCall at once, so the cast by name has to return the
    // address of the handle part, which may differ from that of the object.
    QVERIFY(first.qt_metacast("RpcAsyncCall") == static_cast<RpcAsyncCall *>(&first));
}

void TestRpcAsyncCall::watcherMayDropLastHandle()
{
    // The finisher holds its own handle; a receiver that drops every other
    // handle, its own watcher included, must not free the record under it.
    auto *held = new RpcAsyncCall(new RpcAsyncCallData(4, nullptr));
    // With held, this handle and the two watchers below, the record has four references.
    RpcAsyncCall finisher = *held;
    auto *watcher = new RpcAsyncCallWatcher(*held);
    auto *other = new RpcAsyncCallWatcher(*held);
    int calls = 0;
    connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            [&](RpcAsyncCallWatcher *self) {
                ++calls;
                delete held;
                delete self;
            });
    connect(other, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            [&](RpcAsyncCallWatcher *self) {
                ++calls;
                self->deleteLater();
            });
    finish(finisher, RpcAsyncCall::Failed, -6);
    QCOMPARE(calls, 2);
    // held and the first watcher are gone; the finisher and the second watcher, which is only
    // marked for deletion, remain.
    QCOMPARE(finisher.data()->ref.loadRelaxed(), 2);
    // No event loop runs here, so the deferred deletion has to be carried out by hand before the
    // count can fall to 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(finisher.data()->ref.loadRelaxed(), 1);
}

QTEST_GUILESS_MAIN(TestRpcAsyncCall)
#include "tst_rpcasynccall.moc"
