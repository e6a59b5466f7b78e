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

QTEST_GUILESS_MAIN(TestRpcLogText)
#include "tst_rpclogtext.moc"
