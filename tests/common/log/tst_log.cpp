#include "log.h"

#include <ctime>

#include <QtTest>

namespace {

QList<QPair<QtMsgType, QString>> captured;

void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    captured.append({type, text});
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
    void currentTimeIsTheLocalTime_data();
    void currentTimeIsTheLocalTime();
};

void TestLog::helpersKeepTextAsIs_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    const QString body = QStringLiteral("RpcConnection::send(message=PARAM;k:a\\;b\x1d\"c\";) 100%");
    QTest::newRow("debug") << 0 << int(QtDebugMsg) << body;
    QTest::newRow("info") << 1 << int(QtWarningMsg) << body;
    QTest::newRow("error") << 2 << int(QtCriticalMsg) << QStringLiteral("Grüße %s");
}

void TestLog::helpersKeepTextAsIs()
{
    QFETCH(int, level);
    QFETCH(int, type);
    QFETCH(QString, text);
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    if (level == 0)
        Log::debug(text);
    else if (level == 1)
        Log::info(text);
    else
        Log::error(text);
    qInstallMessageHandler(previous);

    // No escaping, the quotes around the text and the trailing blank kept.
    QCOMPARE(captured.size(), 1);
    QCOMPARE(int(captured.first().first), type);
    QCOMPARE(captured.first().second, QLatin1Char('"') + text + QStringLiteral("\" "));
}

void TestLog::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("14:03:09 debug \"x\" \n");
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("14:03:09 info  \"x\" \n");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("14:03:09 error \"x\" \n");
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("14:03:09 fatal \"x\" \n");
    QTest::newRow("info has no level word") << int(QtInfoMsg) << QByteArray();
}

void TestLog::formatLine()
{
    QFETCH(int, type);
    QFETCH(QByteArray, line);
    QCOMPARE(Log::formatLine(QtMsgType(type), QTime(14, 3, 9), "\"x\" "), line);
}

void TestLog::currentTimeIsTheLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("west of UTC") << QByteArray("XST+05:30");
    QTest::newRow("east of UTC") << QByteArray("YST-09:45");
}

void TestLog::currentTimeIsTheLocalTime()
{
    QFETCH(QByteArray, zone);
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    // The offset is looked up once a second: the zone counts from the next.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    while (QDateTime::currentMSecsSinceEpoch() / 1000 == second) {
    }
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
