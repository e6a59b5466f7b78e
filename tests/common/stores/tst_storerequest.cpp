/*
 * Checks how much of a request is repeated when it is refused. Each row gives the request text and
 * whether refusalEcho() must equal echo() for it. The test parses the text, compares the two
 * copies, then holds the refusal's size, fields and items against the parsed message. The rows at
 * a limit are built from StoreRequest's own constant, so they move with it.
 */
#include "commandmessage.h"
#include "storerequest.h"

#include <QtTest>

#include <string>

class TestStoreRequest : public QObject
{
    Q_OBJECT

private slots:
    void refusalCopiesLittleOfTheRequest_data();
    void refusalCopiesLittleOfTheRequest();
};

void TestStoreRequest::refusalCopiesLittleOfTheRequest_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("whole");

    const QByteArray longValue(8 * 1024 * 1024, '1');
    const QByteArray atBound(int(StoreRequest::maxRefusalValueBytes), '2');
    // 2000 fields with 100-byte values come to more than 200,000 bytes, so here the total is large
    // although each value is short.
    QByteArray manyFields("PARAM;target:device.1;");
    for (int i = 0; i < 2000; ++i)
        manyFields += "f" + QByteArray::number(i) + ':' + QByteArray(100, 'v') + ';';
    // The refusal must lack the password and still equal echo(), so this row also requires echo()
    // to leave it out.
    QTest::newRow("short request copied whole")
        << QByteArray("DO;target:device.1;action:setupCall;line:1;numbers:123;password:x;") << true;
    QTest::newRow("GET items copied whole")
        << QByteArray("PARAM;target:device.1;GET:deviceState,inputGain;") << true;
    QTest::newRow("value at the bound copied")
        << QByteArray("DO;target:device.1;action:setupCall;numbers:" + atBound + ";") << true;
    QTest::newRow("dial of megabytes")
        << QByteArray("DO;target:device.1;action:setupCall;numbers:" + longValue + ";") << false;
    // The added 3 makes the item one byte longer than maxRefusalValueBytes; a value of exactly
    // that length is still copied, so the bound is inclusive.
    QTest::newRow("long GET item")
        << QByteArray("PARAM;target:device.1;GET:deviceState," + atBound + "3;") << false;
    QTest::newRow("fields past the bound") << manyFields << false;
}

void TestStoreRequest::refusalCopiesLittleOfTheRequest()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, whole);
    const CommandMessage message{std::string_view(request.constData(), std::size_t(request.size()))};
    QVERIFY(message.kind != CommandMessage::NoKind);
    const CommandMessage echoed = StoreRequest::refusalEcho(message);

    // A short request comes back as before, on the wire too.
    QCOMPARE(echoed == StoreRequest::echo(message), whole);
    QCOMPARE(echoed.kind, message.kind);
    QVERIFY(echoed.textSize() <= StoreRequest::maxRefusalEchoBytes + 16);
    QVERIFY(!echoed.hasField("password"));
    // What it copies, it copies as it was; a long value leaves its key.
    for (const auto &[key, value] : echoed.fields) {
        // A key absent from the request would give null here, so the refusal cannot add fields of
        // its own.
        const std::string *original = message.field(key);
        QVERIFY(original);
        QVERIFY(value == *original
                || (value.empty() && original->size() > StoreRequest::maxRefusalValueBytes));
    }
    // Below the total bound no key may disappear, even where its value was emptied for being too
    // long.
    if (message.textSize() < StoreRequest::maxRefusalEchoBytes) {
        for (const auto &[key, value] : message.fields)
            QVERIFY(key == "password" || echoed.hasField(key));
    }
    QVERIFY(echoed.getItems.size() <= message.getItems.size());
    for (const std::string &item : echoed.getItems)
        QVERIFY(item.size() <= StoreRequest::maxRefusalValueBytes);
}

QTEST_GUILESS_MAIN(TestStoreRequest)
#include "tst_storerequest.moc"
