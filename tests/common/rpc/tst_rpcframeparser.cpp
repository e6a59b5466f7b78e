/*
 * Drives the frame parser through its feed call and checks the state it returns against the frames
 * and error codes it reports. A recording subclass copies what the parser hands over, so a test
 * can compare whole byte strings afterwards. The input is built with FakePeer and cut at awkward
 * places: inside the magic, inside a body, between frames. A finished or refused frame must leave
 * no buffer behind, and an error is reported once, however much is fed after it.
 */
#include "fakepeer.h"
#include "rpcframeparser.h"
#include "rpcmessage.h"

#include <QtTest>

#include <functional>

namespace {

// Records what the parser hands to its owner.
class RecordingParser : public RpcFrameParser
{
public:
    RecordingParser()
        : RpcFrameParser(nullptr)
    {
    }

    int feedAll(const QByteArray &bytes) { return feed(bytes.constData(), int(bytes.size())); }

    QList<QByteArray> frames;
    QList<int> errors;
    // Runs inside notifyReady, after the frame was recorded, so a test can call back into the
    // parser while feed is still at work.
    std::function<void()> onReady;

protected:
    void notifyReady(const char *frame) override
    {
        const quint32 length = RpcFrameHeader::read(frame).length;
        // The bytes are copied, so the record doesn't depend on how long the parser keeps the
        // frame. A length below 24 still yields the whole header: 10 gives 24 bytes, 34 gives 34.
        frames.append(QByteArray(frame, qMax<qsizetype>(24, length)));
        if (onReady)
            onReady();
    }
    void notifyError(int code) override { errors.append(code); }
};

} // namespace

class TestRpcFrameParser : public QObject
{
    Q_OBJECT

private slots:
    void reassemblesAnySplit();
    void severalFramesInOneRead();
    void headerOnlyFrames_data();
    void headerOnlyFrames();
    void badMagicStopsUntilReset();
    void refusesOversizedFrames_data();
    void refusesOversizedFrames();
    void acceptsLargestFrame();
    void partialFrameHoldsLittleMoreThanSent_data();
    void partialFrameHoldsLittleMoreThanSent();
    void resetInsideNotificationDropsRest();
};

void TestRpcFrameParser::reassemblesAnySplit()
{
    const QByteArray frame = FakePeer::frame(5, 1, 0, "PARAM;target:general;GET:version;");
    // Chunk sizes run from single bytes to the whole frame in one read, so every boundary in
    // header and body falls between two reads at least once.
    for (int chunk = 1; chunk <= frame.size(); ++chunk) {
        RecordingParser parser;
        for (int offset = 0; offset < frame.size(); offset += chunk)
            parser.feedAll(frame.mid(offset, chunk));
        QCOMPARE(parser.frames.size(), 1);
        QCOMPARE(parser.frames.first(), frame);
        QCOMPARE(parser.currentState(), int(RpcFrameParser::Idle));
        QVERIFY(!parser.hasBuffer());
    }
}

void TestRpcFrameParser::severalFramesInOneRead()
{
    const QByteArray a = FakePeer::frame(1, 2, 0, "PARAM;return:OK;");
    const QByteArray b = FakePeer::frame(2, 4, 0, "EVENT;x:1;");
    const QByteArray c = FakePeer::frame(3, 2, 0, "PARAM;return:OK;y:2;");
    RecordingParser parser;
    // The last piece is the 24-byte header of c and six bytes of its body, so feed ends in
    // ReadingBody with c still held.
    QCOMPARE(parser.feedAll(a + b + c.left(30)), int(RpcFrameParser::ReadingBody));
    QCOMPARE(parser.frames, QList<QByteArray>({a, b}));
    QVERIFY(parser.hasBuffer());
    parser.feedAll(c.mid(30));
    QCOMPARE(parser.frames, QList<QByteArray>({a, b, c}));
    QVERIFY(!parser.hasBuffer());
}

void TestRpcFrameParser::headerOnlyFrames_data()
{
    QTest::addColumn<quint32>("length");
    QTest::newRow("0") << 0u;
    QTest::newRow("10") << 10u;
    QTest::newRow("24") << 24u;
}

void TestRpcFrameParser::headerOnlyFrames()
{
    QFETCH(quint32, length);
    // Lengths below 24 count as a bare header, so next must be found right after byte 24, whatever
    // the length field says.
    const QByteArray header = FakePeer::header(length, 7, 1, 0);
    const QByteArray next = FakePeer::frame(8, 1, 0, "DO;a:1;");
    RecordingParser parser;
    parser.feedAll(header + next);
    QCOMPARE(parser.frames, QList<QByteArray>({header, next}));
    QVERIFY(parser.errors.isEmpty());
}

void TestRpcFrameParser::badMagicStopsUntilReset()
{
    const QByteArray good = FakePeer::frame(1, 1, 0, "DO;a:1;");
    QByteArray bad = good;
    // The changed byte is the last of the eight magic bytes and comes with the second read, so the
    // check has to work across a split.
    bad[7] = 'm';
    RecordingParser parser;
    QCOMPARE(parser.feedAll(good.left(5)), int(RpcFrameParser::ReadingHeader));
    QCOMPARE(parser.feedAll(bad.mid(5) + good), int(RpcFrameParser::BadMagic));
    // Even a good frame is refused now, and no second error is reported.
    QCOMPARE(parser.feedAll(good), int(RpcFrameParser::BadMagic));
    QCOMPARE(parser.errors, QList<int>({RpcFrameParser::BadMagic}));
    QVERIFY(parser.frames.isEmpty());
    QVERIFY(!parser.hasBuffer());

    parser.reset();
    parser.feedAll(good);
    QCOMPARE(parser.frames, QList<QByteArray>({good}));
    QCOMPARE(parser.errors.size(), 1);
}

void TestRpcFrameParser::refusesOversizedFrames_data()
{
    QTest::addColumn<quint32>("length");
    QTest::newRow("one beyond the largest") << rpcMaxFrameLength + 1;
    QTest::newRow("almost 4 GiB") << 0xFFFFFFF0u;
}

void TestRpcFrameParser::refusesOversizedFrames()
{
    QFETCH(quint32, length);
    RecordingParser parser;
    // The header alone settles it: the length is refused with no buffer left, though body bytes
    // follow in the same read.
    QCOMPARE(parser.feedAll(FakePeer::header(length, 1, 1, 0) + "DO;"),
             int(RpcFrameParser::AllocationFailed));
    QCOMPARE(parser.errors, QList<int>({RpcFrameParser::AllocationFailed}));
    QVERIFY(!parser.hasBuffer());
    parser.feedAll(FakePeer::frame(2, 1, 0, "DO;a:1;"));
    QVERIFY(parser.frames.isEmpty());
    QCOMPARE(parser.errors.size(), 1);
}

void TestRpcFrameParser::acceptsLargestFrame()
{
    RecordingParser parser;
    QCOMPARE(parser.feedAll(FakePeer::header(rpcMaxFrameLength, 1, 1, 0)),
             int(RpcFrameParser::ReadingBody));
    QVERIFY(parser.errors.isEmpty());
    const QByteArray rest(int(rpcMaxFrameLength) - 24, 'x');
    QCOMPARE(parser.feedAll(rest), int(RpcFrameParser::Idle));
    QCOMPARE(parser.frames.size(), 1);
    QCOMPARE(parser.frames.first().size(), qsizetype(rpcMaxFrameLength));
}

void TestRpcFrameParser::partialFrameHoldsLittleMoreThanSent_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::newRow("just past 1 MiB") << qint64(1024 * 1024 + 1);
    QTest::newRow("half the frame and a little") << qint64(8660000);
    QTest::newRow("all but the last byte") << qint64(rpcMaxFrameLength) - 1;
}

void TestRpcFrameParser::partialFrameHoldsLittleMoreThanSent()
{
    // A frame announced at the largest length arrives in reads of 16 KiB,
    // as a link reads it, and stops at sent bytes.
    QFETCH(qint64, sent);
    RecordingParser parser;
    parser.feedAll(FakePeer::header(rpcMaxFrameLength, 1, 1, 0));
    const QByteArray block(16 * 1024, 'x');
    // Counting starts at 24 because the header is part of sent. For 1048577 bytes that makes 64
    // reads, the last of them cut to 16361 bytes.
    for (qint64 at = 24; at < sent; at += block.size())
        parser.feedAll(block.left(qsizetype(qMin<qint64>(block.size(), sent - at))));
    QVERIFY(parser.frames.isEmpty());
    QVERIFY(parser.heldBytes() >= sent);
    // The bound is a quarter more than was sent, plus 64 KiB: 1376257 bytes for the 1048577 sent
    // in the first row. A buffer that doubled from 1 MiB to 2 MiB would exceed it, as would
    // reserving the announced length at once.
    QVERIFY2(parser.heldBytes() <= sent + sent / 4 + 64 * 1024,
             qPrintable(QString::number(parser.heldBytes())));
}

void TestRpcFrameParser::resetInsideNotificationDropsRest()
{
    const QByteArray a = FakePeer::frame(1, 1, 0, "DO;a:1;");
    const QByteArray b = FakePeer::frame(2, 1, 0, "DO;b:1;");
    RecordingParser parser;
    parser.onReady = [&parser] { parser.reset(); };
    // The reset comes while a is being handed over. Both b and the three bytes after it are
    // dropped, which is why feed ends in Idle and not in ReadingHeader.
    QCOMPARE(parser.feedAll(a + b + b.left(3)), int(RpcFrameParser::Idle));
    QCOMPARE(parser.frames, QList<QByteArray>({a}));
    QVERIFY(!parser.hasBuffer());

    // The next read starts a fresh frame.
    parser.onReady = nullptr;
    parser.feedAll(b);
    QCOMPARE(parser.frames, QList<QByteArray>({a, b}));
}

QTEST_GUILESS_MAIN(TestRpcFrameParser)
#include "tst_rpcframeparser.moc"
