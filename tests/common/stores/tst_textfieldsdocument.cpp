/*
 * Checks the XML written for per-device codec texts, byte for byte, and what a reader gets back
 * from it. Each row picks how a forbidden character is treated and whether the file ends in a line
 * break. The test builds one fixed set of texts, turns it into a document, saves that to a
 * temporary file and reads it again. Both rows share the same input, so only the expected results
 * differ.
 */
#include "textfieldsdocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTextFieldsDocument : public QObject
{
    Q_OBJECT

private slots:
    void flavours_data();
    void flavours();
};

// The same texts, with a control character XML cannot hold, in both file
// flavours: the bytes, and what reading them back gives.
void TestTextFieldsDocument::flavours_data()
{
    QTest::addColumn<int>("forbidden");
    QTest::addColumn<int>("finalLineBreak");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<bool>("leftOut");

    // Devices appear in ascending order, 2 before 7, although the test inserts 7 first. An empty
    // text gets no codec element, so device 2 has only index 1 and device 7 only index 2.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<settings version=\"1\">\n"
                            "  <devices>\n"
                            "    <device id=\"2\">\n"
                            "      <codec index=\"1\">ok</codec>\n"
                            "    </device>\n"
                            "    <device id=\"7\">\n"
                            "      <codec index=\"2\">";
    const QByteArray tail = "</codec>\n"
                            "    </device>\n"
                            "  </devices>\n"
                            "</settings>";
    // The flag expected here is false although a character was changed: it reports characters left
    // out, not replaced ones.
    QTest::newRow("replaced, no final line break")
        << int(TextFieldsDocument::ForbiddenCharacters::Replaced)
        << int(TextFieldsDocument::FinalLineBreak::Without)
        << head + "a?b &amp; \xc3\xa9" + tail << QStringLiteral("a?b & \u00e9") << false;
    QTest::newRow("left out, final line break")
        << int(TextFieldsDocument::ForbiddenCharacters::LeftOut)
        << int(TextFieldsDocument::FinalLineBreak::With)
        << head + "ab &amp; \xc3\xa9" + tail + "\n" << QStringLiteral("ab & \u00e9") << true;
}

void TestTextFieldsDocument::flavours()
{
    QFETCH(int, forbidden);
    QFETCH(int, finalLineBreak);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);
    QFETCH(bool, leftOut);

    TextFieldsDocument::DeviceTexts texts;
    texts.insert(7, {QString(), QStringLiteral("a\u0001b & \u00e9")});
    // Both texts are empty, so device 4 must be missing from the document and from the keys read
    // back.
    texts.insert(4, {QString(), QString()});
    texts.insert(2, {QStringLiteral("ok"), QString()});
    // Starts as the opposite of the expected value, so the check fails if document() leaves the
    // flag untouched in either row.
    bool reported = !leftOut;
    const QByteArray document = TextFieldsDocument::document(
        texts, TextFieldsDocument::ForbiddenCharacters(forbidden),
        TextFieldsDocument::FinalLineBreak(finalLineBreak), &reported);
    QCOMPARE(document, bytes);
    QCOMPARE(reported, leftOut);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("t.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(document), document.size());
    // Closing flushes the buffered bytes before read() opens the file by name.
    file.close();
    const QMap<unsigned, TextFieldsDocument::Read> back = TextFieldsDocument::read(file.fileName());
    QCOMPARE(back.keys(), (QList<unsigned>{2, 7}));
    QCOMPARE(back.value(2).texts.codec1, QStringLiteral("ok"));
    QVERIFY(back.value(2).has1 && !back.value(2).has2);
    QCOMPARE(back.value(7).texts.codec2, readBack);
    QVERIFY(!back.value(7).has1 && back.value(7).has2);
}

QTEST_GUILESS_MAIN(TestTextFieldsDocument)
#include "tst_textfieldsdocument.moc"
