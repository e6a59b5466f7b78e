/*
 * Checks the logging helpers from call to output: what a message handler receives, how a line is
 * formatted, which messages go to the terminal, and which clock stamps them. Every test is
 * table-driven: a _data slot fills rows, and the slot of the same name runs once per row. The
 * helper test swaps in its own message handler, which appends to a list shared at file scope; the
 * time zone test changes the process environment. Both put back what they changed before checking
 * anything.
 */
#include "log.h"

#include <ctime>

#include <QtTest>

namespace {

struct Captured
{
    // Type and category are kept apart because both are needed to tell an info message from a
    // warning.
    QtMsgType type;
    // A copy of the context's C string, so it stays valid after the handler has returned.
    QByteArray category;
    QString text;
};
// Emptied at the start of each row; otherwise the count of one would fail from the second row on.
QList<Captured> captured;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    captured.append({type, context.category, text});
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void helpersKeepTextAsIs_data();
    void helpersKeepTextAsIs();
    void formatLine_data();
    void formatLine();
    void forTerminal_data();
    void forTerminal();
    void currentTimeIsTheLocalTime_data();
    void currentTimeIsTheLocalTime();
};

void TestLog::helpersKeepTextAsIs_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("text");
    // Holds a backslash, a control character, quotes and a percent sign, which escaping or format
    // expansion would alter.
    const QString body = QStringLiteral("RpcConnection::send(message=PARAM;k:a\\;b\x1d\"c\";) 100%");
    const QByteArray plain("default");
    QTest::newRow("debug") << 0 << int(QtDebugMsg) << plain << body;
    // Info travels as QtWarningMsg, the same type as a warning; the category alone separates the
    // two.
    QTest::newRow("info") << 1 << int(QtWarningMsg) << plain << body;
    QTest::newRow("warning") << 2 << int(QtWarningMsg) << QByteArray(Log::warningCategory)
                             << QStringLiteral("Grüße %s");
    QTest::newRow("error") << 3 << int(QtCriticalMsg) << plain << QStringLiteral("Grüße %s");
}

void TestLog::helpersKeepTextAsIs()
{
    QFETCH(int, level);
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, text);
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    if (level == 0)
        Log::debug(text);
    else if (level == 1)
        Log::info(text);
    else if (level == 2)
        Log::warning(text);
    else
        Log::error(text);
    // Restored ahead of the comparisons, since a failing QCOMPARE returns at once and would leave
    // capture() installed.
    qInstallMessageHandler(previous);

    // No escaping, the quotes around the text and the trailing blank kept.
    QCOMPARE(captured.size(), 1);
    QCOMPARE(int(captured.first().type), type);
    QCOMPARE(captured.first().category, category);
    QCOMPARE(captured.first().text, QLatin1Char('"') + text + QStringLiteral("\" "));
}

void TestLog::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QByteArray>("line");
    const QByteArray plain("default");
    const QByteArray warning(Log::warningCategory);
    // The level word fills five columns, so "info" and "warn" are followed by two blanks where
    // "debug" has one.
    QTest::newRow("debug") << int(QtDebugMsg) << plain << QByteArray("14:03:09 debug \"x\" \n");
    QTest::newRow("info") << int(QtWarningMsg) << plain << QByteArray("14:03:09 info  \"x\" \n");
    QTest::newRow("no category") << int(QtWarningMsg) << QByteArray()
                                 << QByteArray("14:03:09 info  \"x\" \n");
    QTest::newRow("other category") << int(QtWarningMsg) << QByteArray("tarvo.warnings")
                                    << QByteArray("14:03:09 info  \"x\" \n");
    QTest::newRow("warning") << int(QtWarningMsg) << warning
                             << QByteArray("14:03:09 warn  \"x\" \n");
    QTest::newRow("critical") << int(QtCriticalMsg) << plain << QByteArray("14:03:09 error \"x\" \n");
    // The category matters only for QtWarningMsg; a critical message stays "error" whatever its
    // category.
    QTest::newRow("critical of the warning category")
        << int(QtCriticalMsg) << warning << QByteArray("14:03:09 error \"x\" \n");
    QTest::newRow("fatal") << int(QtFatalMsg) << plain << QByteArray("14:03:09 fatal \"x\" \n");
    QTest::newRow("info has no level word") << int(QtInfoMsg) << plain << QByteArray();
}

void TestLog::formatLine()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QByteArray, line);
    // constData() of a null QByteArray points to an empty string, so the null pointer case has to
    // be passed explicitly.
    QCOMPARE(Log::formatLine(QtMsgType(type), category.isNull() ? nullptr : category.constData(),
                             QTime(14, 3, 9), "\"x\" "),
             line);
}

void TestLog::forTerminal_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    const QByteArray plain("default");
    const QString own = Log::quoted(QStringLiteral("Client::x()"));
    const QString qts = QStringLiteral("QWidget::setLayout: already has a layout");
    QTest::newRow("debug") << int(QtDebugMsg) << plain << own << false;
    // Same type and category as the "Qt's warning" row, yet the opposite result: the quoted form
    // of the text decides.
    QTest::newRow("own info line") << int(QtWarningMsg) << plain << own << false;
    QTest::newRow("own warning") << int(QtWarningMsg) << QByteArray(Log::warningCategory) << own
                                 << true;
    QTest::newRow("Qt's warning") << int(QtWarningMsg) << plain << qts << true;
    QTest::newRow("Qt's warning, no category") << int(QtWarningMsg) << QByteArray() << qts << true;
    QTest::newRow("error") << int(QtCriticalMsg) << plain << own << true;
    QTest::newRow("fatal") << int(QtFatalMsg) << plain << own << true;
    QTest::newRow("info message") << int(QtInfoMsg) << plain << qts << false;
}

void TestLog::forTerminal()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QCOMPARE(Log::forTerminal(QtMsgType(type), category.isNull() ? nullptr : category.constData(),
                              text),
             shown);
}

void TestLog::currentTimeIsTheLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC0");
    // POSIX zone strings count westwards: at 12:00 UTC, XST+05:30 gives 06:30 and YST-09:45 gives
    // 21:45.
    QTest::newRow("west of UTC") << QByteArray("XST+05:30");
    QTest::newRow("east of UTC") << QByteArray("YST-09:45");
}

void TestLog::currentTimeIsTheLocalTime()
{
    QFETCH(QByteArray, zone);
    // Null when TZ was unset and merely empty when it was set to nothing, so the restore below can
    // tell the two apart.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    // The offset is looked up once a second: the zone counts from the next.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    while (QDateTime::currentMSecsSinceEpoch() / 1000 == second) {
    }
    // The logged time must fall between two Qt readings; equal values pass, as all three may share
    // a millisecond.
    const QTime before = QTime::currentTime();
    const QTime logged = Log::currentTime();
    const QTime after = QTime::currentTime();
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
    QVERIFY2(before.msecsTo(logged) >= 0 && logged.msecsTo(after) >= 0,
             qPrintable(before.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ')
                        + logged.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ')
                        + after.toString(QStringLiteral("hh:mm:ss.zzz"))));
}

QTEST_APPLESS_MAIN(TestLog)
#include "tst_log.moc"
