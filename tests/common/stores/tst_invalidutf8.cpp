/*
 * Checks the search for the first malformed UTF-8 sequence in a byte array, and the question
 * whether such a sequence is what stopped an XML reader. Each table row for firstOffset is also
 * run through Qt's own decoder, so that the two cannot disagree on what is valid.
 */
#include "invalidutf8.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtTest>

class TestInvalidUtf8 : public QObject
{
    Q_OBJECT

private slots:
    void firstOffset_data();
    void firstOffset();
    void stoppedReader_data();
    void stoppedReader();
};

void TestInvalidUtf8::firstOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");

    QTest::newRow("empty") << QByteArray() << qsizetype(-1);
    QTest::newRow("ASCII") << QByteArray("a\nb") << qsizetype(-1);
    // The last of these is U+10FFFF, the highest code point; the row "beyond U+10FFFF" has the one
    // after it.
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5 \xf4\x8f\xbf\xbf") << qsizetype(-1);
    // Offsets count bytes from the start, line breaks included: "ab", the break and "caf" take 0
    // to 5.
    QTest::newRow("Latin-1 byte") << QByteArray("ab\ncaf\xe9 x") << qsizetype(6);
    QTest::newRow("stray continuation") << QByteArray("a\x80") << qsizetype(1);
    QTest::newRow("overlong two bytes") << QByteArray("a\xc0\xaf") << qsizetype(1);
    QTest::newRow("overlong three bytes") << QByteArray("a\xe0\x80\xaf") << qsizetype(1);
    QTest::newRow("overlong four bytes") << QByteArray("a\xf0\x80\x80\xaf") << qsizetype(1);
    QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80") << qsizetype(1);
    QTest::newRow("beyond U+10FFFF") << QByteArray("a\xf4\x90\x80\x80") << qsizetype(1);
    QTest::newRow("lead byte F5") << QByteArray("a\xf5\x80\x80\x80") << qsizetype(1);
    // A sequence cut short is reported at its lead byte, here 2, not at the place where bytes are
    // missing.
    QTest::newRow("cut short at the end") << QByteArray("ab\xe2\x82") << qsizetype(2);
    QTest::newRow("cut short by a line break") << QByteArray("\xe2\x82\nb") << qsizetype(0);
}

void TestInvalidUtf8::firstOffset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, offset);

    QCOMPARE(InvalidUtf8::firstOffset(bytes), offset);
    // The reader's own decoder refuses exactly these.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding takes place when the result is turned into a QString, so hasError() means something
    // only after this line.
    const QString text = decoder.decode(bytes);
    QCOMPARE(decoder.hasError(), offset >= 0);
}

void TestInvalidUtf8::stoppedReader_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("Latin-1 byte") << QByteArray("<?xml version=\"1.0\"?>\n<a>caf\xe9</a>") << true;
    QTest::newRow("surrogate") << QByteArray("<a>\xed\xa0\x80</a>") << true;
    // Valid UTF-8 with a wrong end tag: the reader fails as well, but for another reason, and the
    // answer must be false.
    QTest::newRow("mismatched tag") << QByteArray("<a>caf\xc3\xa9</b>") << false;
}

void TestInvalidUtf8::stoppedReader()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, stopped);

    QXmlStreamReader xml(document);
    // atEnd() also becomes true on an error, so the loop ends on broken documents.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY(xml.hasError());
    QCOMPARE(InvalidUtf8::stoppedReader(xml), stopped);
}

QTEST_GUILESS_MAIN(TestInvalidUtf8)
#include "tst_invalidutf8.moc"
