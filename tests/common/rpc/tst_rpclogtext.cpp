#include "allocationcounter.h"
#include "commandmessage.h"
#include "rpclogtext.h"

#include <QtTest>

#include <string>

// How message bodies appear in log lines: bounded in length, never with a
// password's value.
class TestRpcLogText : public QObject
{
    Q_OBJECT

private slots:
    void boundedText_data();
    void boundedText();
    void cutMatchesWholeText_data();
    void cutMatchesWholeText();
    void longBodyNotCopied_data();
    void longBodyNotCopied();
};

namespace {

// A body whose serialised text is exactly size bytes (at least 32).
std::string bodyOfSize(std::size_t size, bool withPassword)
{
    std::string text = withPassword ? "DO;password:secret;text:" : "DO;text:";
    text += std::string(size - text.size() - 1, 'x');
    text += ';';
    return text;
}

} // namespace

void TestRpcLogText::boundedText_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<bool>("cut");

    QTest::newRow("short") << 40 << false << false;
    QTest::newRow("exactly the bound") << int(rpcLogTextBytes) << false << false;
    QTest::newRow("one byte more") << int(rpcLogTextBytes) + 1 << false << true;
    QTest::newRow("one MiB") << 1024 * 1024 << false << true;
    QTest::newRow("one MiB with a password") << 1024 * 1024 << true << true;
    QTest::newRow("short with a password") << 60 << true << false;
}

void TestRpcLogText::boundedText()
{
    QFETCH(int, size);
    QFETCH(bool, withPassword);
    QFETCH(bool, cut);

    const std::string text = bodyOfSize(std::size_t(size), withPassword);
    CommandMessage body;
    QCOMPARE(body.parse(text), 0);

    // Both forms: the body alone, and with its text at hand.
    const QStringList shown = {rpcLogText(body), rpcLogText(body, text)};
    for (const QString &line : shown) {
        QVERIFY(!line.contains(QLatin1String("secret")));
        QCOMPARE(line.startsWith(withPassword ? QLatin1String("DO;password:***;text:xxx")
                                              : QLatin1String("DO;text:xxx")),
                 true);
        if (!cut) {
            QVERIFY(line.endsWith(QLatin1String("x;")));
            QVERIFY(qsizetype(line.size()) <= qsizetype(rpcLogTextBytes));
            continue;
        }
        // The first bytes of the (masked) text, then the whole length.
        const std::size_t whole = withPassword ? text.size() - 3 : text.size();
        const QString tail = QStringLiteral("\u2026 (%1 bytes)").arg(whole);
        QVERIFY2(line.endsWith(tail), qPrintable(line.right(40)));
        QCOMPARE(line.size(), qsizetype(rpcLogTextBytes) + tail.size());
    }
}

void TestRpcLogText::cutMatchesWholeText_data()
{
    QTest::addColumn<QByteArray>("text");

    const auto filler = [](int size, char c) { return QByteArray(size, c); };
    // A password whose value starts just before, at and after the bound: the
    // mask is cut, never the secret shown.
    for (const int before : {1000, 1010, 1013, 1016, 1020, 1030}) {
        QTest::addRow("password at %d", before)
            << QByteArray("DO;a:" + filler(before, 'a') + ";password:" + filler(3000, 'S')
                          + ";z:" + filler(40, 'z') + ";");
    }
    // Escapes on both sides of the bound, in a value and in the password.
    QTest::newRow("escapes across the bound")
        << QByteArray("DO;a:" + QByteArray(700, 'a') + QByteArray("\\;\\\\").repeated(200)
                      + ";password:S\\;S\\\\S;");
    // Many GET items after a short field: only the start is written.
    QTest::newRow("many items") << QByteArray("PARAM;password:S;" + QByteArray("get:item;").repeated(500));
    QTest::newRow("no password, escapes")
        << QByteArray("DO;a:" + QByteArray("x\\;").repeated(2000) + ";");
}

// The shown start and length are those of the whole masked text: the old way
// of masking a copy, serialising all of it and cutting.
void TestRpcLogText::cutMatchesWholeText()
{
    QFETCH(QByteArray, text);

    CommandMessage body;
    QCOMPARE(body.parse(std::string_view(text.constData(), std::size_t(text.size()))), 0);
    CommandMessage masked = body;
    if (masked.hasField("password"))
        masked.setField("password", "***");
    const std::string whole = masked.toString();
    QString expected = QString::fromLatin1(whole.data(), qsizetype(std::min(whole.size(), rpcLogTextBytes)));
    if (whole.size() > rpcLogTextBytes)
        expected += QStringLiteral("\u2026 (%1 bytes)").arg(whole.size());

    const std::string own = body.toString();
    for (const QString &line : {rpcLogText(body), rpcLogText(body, own)}) {
        QVERIFY(!line.contains(QLatin1Char('S')));
        QCOMPARE(line, expected);
    }
}

void TestRpcLogText::longBodyNotCopied_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<bool>("withText");

    QTest::newRow("body alone") << false << false;
    QTest::newRow("body alone, password") << true << false;
    QTest::newRow("with its text, password") << true << true;
}

// A 16 MiB body is logged without building a copy of it: the bytes allocated
// stay far below the body's size.
void TestRpcLogText::longBodyNotCopied()
{
    QFETCH(bool, withPassword);
    QFETCH(bool, withText);

    const std::size_t size = 16 * 1024 * 1024;
    const std::string text = bodyOfSize(size, withPassword);
    CommandMessage body;
    QCOMPARE(body.parse(text), 0);

    // A log line of a long body must not build a copy of it.
    AllocationCounter::start();
    const QString line = withText ? rpcLogText(body, text) : rpcLogText(body);
    AllocationCounter::stop();

    QVERIFY2(AllocationCounter::totalBytes() < 64 * 1024,
             QByteArray::number(qulonglong(AllocationCounter::totalBytes())));
    QVERIFY(!line.contains(QLatin1String("secret")));
    const std::size_t whole = withPassword ? size - 3 : size;
    QVERIFY(line.endsWith(QStringLiteral("\u2026 (%1 bytes)").arg(whole)));
}

QTEST_GUILESS_MAIN(TestRpcLogText)
#include "tst_rpclogtext.moc"
