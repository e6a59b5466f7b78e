/*
 * Parses frames with very long fields slice by slice and compares the result with parsing the same
 * text in one go. Each row gives a body and the fewest slices it may take, which shows that a long
 * value is spread over several calls and not copied in one. The frame's block goes into the parser
 * with begin and comes back with takeFrame, after the message has been taken.
 */
#include "rpcslicedparse.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t slice = 64 * 1024;

// A frame's block, as the link hands it over (freed with std::free).
char *frameOf(const std::string &body, RpcMessage::MessageType type, RpcFrameHeader &header)
{
    // The length includes the header, and the same number sizes the block: a body of 100 bytes
    // gives 124.
    header.length = quint32(rpcFrameHeaderSize + body.size());
    header.id = 3;
    header.type = quint32(type);
    auto *frame = static_cast<char *>(std::malloc(header.length));
    header.write(frame);
    std::memcpy(frame + rpcFrameHeaderSize, body.data(), body.size());
    return frame;
}

} // namespace

class TestRpcSlicedParse : public QObject
{
    Q_OBJECT

private slots:
    void longFieldIsCopiedOverSlices_data();
    void longFieldIsCopiedOverSlices();
};

void TestRpcSlicedParse::longFieldIsCopiedOverSlices_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("request");
    QTest::addColumn<int>("minSlices");

    const QByteArray big(qsizetype(8 * slice), 'v');
    // Every case parses as the whole text does at once; a long value
    // without escapes takes one slice per slice of its bytes.
    QTest::newRow("one value") << "PARAM;pad:" + big + ";" << false << 8;
    // Two values of eight slices each need at least 16 calls. The last one ends with the text,
    // without a semicolon.
    QTest::newRow("between short fields, no end mark")
        << "PARAM;a:1;;pad:" + big + ";return:OK;z:" + big << false << 16;
    QTest::newRow("first of a key wins") << "PARAM;k:1;k:" + big + ";" << false << 8;
    QTest::newRow("later duplicate of a long key") << "PARAM;k:" + big + ";k:2;" << false << 8;
    // A key longer than a slice is read whole, with its field.
    QTest::newRow("key without value, leading colons") << "PARAM;::" + big << false << 1;
    QTest::newRow("colons only") << "PARAM;a:1;" + QByteArray(qsizetype(8 * slice), ':') + ";b:2;"
                                 << false << 1;
    // Four items, three of them GET, exceed the limit of 2 used for requests. Both long items
    // still count towards the 16 slices.
    QTest::newRow("items, within and over the bound")
        << "PARAM;LIST:" + big + ";GET:" + big + ";GET:c;GET:d;" << true << 16;
    // Escapes: read as any other field.
    QTest::newRow("escaped") << "PARAM;pad:" + big + "\\;x;return:OK;" << false << 1;
}

void TestRpcSlicedParse::longFieldIsCopiedOverSlices()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, request);
    QFETCH(int, minSlices);
    const std::string text = body.toStdString();
    const std::size_t itemLimit = 2;
    CommandMessage whole;
    // Only requests are parsed with the item limit, so the reference has to follow the same choice
    // as the sliced parse.
    QCOMPARE(whole.parse(text, request ? itemLimit : CommandMessage::noItemLimit), 0);

    RpcFrameHeader header;
    RpcSlicedParse parse;
    parse.begin(header, frameOf(text, request ? RpcMessage::RequestMessage
                                               : RpcMessage::ResponseMessage, header));
    int slices = 0;
    RpcSlicedParse::Step step = RpcSlicedParse::Pending;
    // The cap ends the loop if the parse never finishes; step is then still Pending and the
    // comparison below fails instead of hanging.
    while (step == RpcSlicedParse::Pending && slices < 1000) {
        step = parse.parseSlice(slice, itemLimit);
        ++slices;
    }
    QCOMPARE(step, RpcSlicedParse::Parsed);
    QVERIFY2(slices >= minSlices, qPrintable(QString::number(slices)));
    const RpcMessage message = parse.takeMessage();
    QCOMPARE(message.body.kind, whole.kind);
    QVERIFY(message.body.fields == whole.fields);
    QVERIFY(message.body.getItems == whole.getItems);
    QVERIFY(message.body.listItems == whole.listItems);
    // The parser gives the block back, and it was allocated with malloc, so it is freed here.
    std::free(parse.takeFrame());
}

QTEST_GUILESS_MAIN(TestRpcSlicedParse)
#include "tst_rpcslicedparse.moc"
