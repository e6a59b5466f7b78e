/*
 * Checks the message type against exact bytes in both directions: what it writes as a frame, what
 * it reads from one datagram, and that the two agree. A frame is a 24-byte little-endian header
 * (magic, length, id, type, error code) followed by the body's text. The factories are checked for
 * the id they carry from a request into its reply. Input that is refused comes back as a message
 * of type 0 with id -1, while a body that can't be parsed only empties the body.
 */
#include "fakepeer.h"
#include "rpcmessage.h"

#include <QtTest>

class TestRpcMessage : public QObject
{
    Q_OBJECT

private slots:
    void framesExactBytes();
    void framesNothingForInvalidOrUnserialisable();
    void factoriesKeepRequestId();
    void readsDatagram_data();
    void readsDatagram();
    void roundTrip();
};

void TestRpcMessage::framesExactBytes()
{
    RpcMessage message;
    message.id = 0x01020304;
    message.type = RpcMessage::ResponseMessage;
    // A negative code shows the byte form: -6 is written as fa ff ff ff, in two's complement with
    // the low byte first.
    message.errorCode = -6;
    message.body.parse("PARAM;a:1;");
    // The length counts header and body: 24 + 10 = 34, or 22 in hex. The spaces only group the
    // fields, as fromHex skips them.
    const QByteArray expected = QByteArray::fromHex("5a454641527063 4d 22000000 04030201 02000000 faffffff")
                                + "PARAM;a:1;";
    QCOMPARE(message.toByteArray().toHex(), expected.toHex());

    // A body without kind gives a header alone.
    const QByteArray headerOnly = RpcMessage::createError(message, 7).toByteArray();
    QCOMPARE(headerOnly.toHex(),
             QByteArray::fromHex("5a4546415270634d 18000000 04030201 03000000 07000000").toHex());
}

void TestRpcMessage::framesNothingForInvalidOrUnserialisable()
{
    RpcMessage invalid;
    // The body is good, so it is the type that was never set that keeps the frame from being
    // written.
    invalid.body.parse("DO;a:1;");
    QVERIFY(invalid.toByteArray().isEmpty());

    RpcMessage badKind = RpcMessage::createRequest(CommandMessage());
    // Here the type is good, but 9 names no kind the body could be written with. The result is
    // empty, not a header alone as for NoKind.
    badKind.body.kind = CommandMessage::Kind(9);
    QVERIFY(badKind.toByteArray().isEmpty());
}

void TestRpcMessage::factoriesKeepRequestId()
{
    CommandMessage body;
    body.parse("DO;action:x;");
    const RpcMessage request = RpcMessage::createRequest(42, body);
    QCOMPARE(request.type, RpcMessage::RequestMessage);
    QCOMPARE(request.id, 42);
    QCOMPARE(RpcMessage::createRequest(body).id, -1);

    const RpcMessage error = RpcMessage::createError(request, -6);
    QCOMPARE(error.type, RpcMessage::ErrorMessage);
    QCOMPARE(error.id, 42);
    QCOMPARE(error.errorCode, -6);
    QCOMPARE(error.body.kind, CommandMessage::NoKind);

    const RpcMessage response = RpcMessage::createResponse(request, body);
    QCOMPARE(response.type, RpcMessage::ResponseMessage);
    QCOMPARE(response.id, 42);
    QCOMPARE(response.errorCode, 0);
    QVERIFY(response.body == body);

    // A request without an id has -1, and its replies carry that on.
    const RpcMessage anonymous = RpcMessage::createRequest(body);
    QCOMPARE(RpcMessage::createResponse(anonymous, body).id, -1);
    QCOMPARE(RpcMessage::createError(anonymous, -6).id, -1);

    const RpcMessage signal = RpcMessage::createSignal(7, body);
    QCOMPARE(signal.type, RpcMessage::SignalMessage);
    QCOMPARE(signal.id, 7);
    QCOMPARE(RpcMessage::createSignal(body).id, -1);
}

void TestRpcMessage::readsDatagram_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QByteArray>("body");

    const QByteArray good = FakePeer::frame(9, 4, -3, "EVENT;a:1;");
    QTest::newRow("23 bytes") << good.left(23) << 0 << -1 << 0 << QByteArray();
    QTest::newRow("type 0") << FakePeer::frame(9, 0, 0, "EVENT;a:1;") << 0 << -1 << 0 << QByteArray();
    QTest::newRow("type 5") << FakePeer::frame(9, 5, 0, "EVENT;a:1;") << 0 << -1 << 0 << QByteArray();
    QByteArray badMagic = good;
    badMagic[0] = 'z';
    QTest::newRow("bad magic") << badMagic << 0 << -1 << 0 << QByteArray();
    // A single datagram is stricter than the stream parser, which takes a length below 24 as a
    // bare header.
    QTest::newRow("length below 24") << FakePeer::header(10, 9, 4, 0) << 0 << -1 << 0 << QByteArray();
    // The length field says 34 but 33 bytes are there, so the whole datagram is refused, not just
    // its body.
    QTest::newRow("shorter than its length") << good.left(good.size() - 1) << 0 << -1 << 0 << QByteArray();
    QTest::newRow("header alone") << FakePeer::header(24, 9, 3, -6) << 3 << 9 << -6 << QByteArray();
    QTest::newRow("whole") << good << 4 << 9 << -3 << QByteArray("EVENT;a:1;");
    QTest::newRow("trailing bytes ignored") << good + "PARAM;" << 4 << 9 << -3 << QByteArray("EVENT;a:1;");
    // The header was read before the body failed, so type and id remain and the message can still
    // be matched to its request.
    QTest::newRow("body does not parse") << FakePeer::frame(9, 2, 0, "nokind;a:1;") << 2 << 9 << 0 << QByteArray();
}

void TestRpcMessage::readsDatagram()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(int, errorCode);
    QFETCH(QByteArray, body);

    const RpcMessage message = RpcMessage::fromByteArray(datagram);
    QCOMPARE(int(message.type), type);
    QCOMPARE(message.id, id);
    QCOMPARE(message.errorCode, errorCode);
    const std::string text = message.body.toString();
    QCOMPARE(QByteArray(text.data(), qsizetype(text.size())), body);
}

void TestRpcMessage::roundTrip()
{
    CommandMessage body;
    // The value holds an escaped semicolon and a control character, both of which must survive.
    // The literal is split because the hex escape would otherwise take the c as another digit.
    body.parse("PARAM;name:a\\;b\x1d" "c;GET:x;LIST:y;");
    QVERIFY(body.kind == CommandMessage::ParamKind);
    // A negative id and a code on a signal show that neither field is changed on the way.
    RpcMessage message = RpcMessage::createSignal(-5, body);
    message.errorCode = 123;
    const RpcMessage back = RpcMessage::fromByteArray(message.toByteArray());
    QCOMPARE(back.id, -5);
    QCOMPARE(back.type, RpcMessage::SignalMessage);
    QCOMPARE(back.errorCode, 123);
    QVERIFY(back.body == body);
}

QTEST_GUILESS_MAIN(TestRpcMessage)
#include "tst_rpcmessage.moc"
