#include "fakeserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The built program, copied into a scratch directory, finds its server
// through the configuration named on its command line and logs beside
// itself.
class TestTarvoManCltProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsAndConnects_data();
    void startsAndConnects();
    void configurationComplaintsReachTheLog_data();
    void configurationComplaintsReachTheLog();
};

namespace {

// The text of the one log file in the directory, once it holds the text;
// empty when it does not within the time.
QString waitForLogText(const QDir &logs, const QString &text, int timeoutMs)
{
    QString logText;
    const bool found = QTest::qWaitFor(
        [&] {
            const QStringList files = logs.entryList(QDir::Files);
            if (files.size() != 1)
                return false;
            QFile log(logs.filePath(files.first()));
            if (!log.open(QIODevice::ReadOnly))
                return false;
            logText = QString::fromUtf8(log.readAll());
            return logText.contains(text);
        },
        timeoutMs);
    return found ? logText : QString();
}

} // namespace

void TestTarvoManCltProgram::startsAndConnects_data()
{
    QTest::addColumn<QString>("configName"); // empty: the default beside the program

    QTest::newRow("default configuration") << QString();
    QTest::newRow("UTF-8 path on the command line") << QStringLiteral("\u00e9t\u00e9 \u043a.xml");
}

void TestTarvoManCltProgram::startsAndConnects()
{
    QFETCH(QString, configName);

    FakeServer server;
    server.reply("LIST:device", "PARAM;device:device.1;return:OK;");
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("TarvoManClt"));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_CLIENT_PROGRAM), program));
    const QString config =
        dir.filePath(configName.isEmpty() ? QStringLiteral("TarvoManClt.xml") : configName);
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<settings version=\"1\"><server address=\"127.0.0.1\" port=\""
               + QByteArray::number(server.port())
               + "\"/><devices><device id=\"1\"/></devices></settings>");
    file.close();

    QProcess process;
    process.setProgram(program);
    QStringList arguments{QStringLiteral("-platform"), QStringLiteral("offscreen")};
    if (!configName.isEmpty())
        arguments << QStringLiteral("-config:") + config;
    process.setArguments(arguments);
    process.start();
    QVERIFY(process.waitForStarted());
    QVERIFY(server.waitForConnections(1, 15000));
    QVERIFY(QTest::qWaitFor([&] { return !server.requests("LIST:device").isEmpty(); }, 10000));
    server.sendSignal("EVENT;eventType:deviceStatus;source:device.1;");
    // The signal is logged once the window is registered with the handler.
    const QDir logs(dir.filePath(QStringLiteral("logs")));
    const QString logText =
        waitForLogText(logs, QStringLiteral("Client::messageReceived"), 10000);
    QVERIFY(!logText.isEmpty());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}T\\d{6}-TarvoManClt\\.log$"))
                .match(logs.entryList(QDir::Files).first())
                .hasMatch());
    // The constructor's lines, its connection attempt among them, come first.
    QVERIFY(logText.indexOf(QLatin1String("Client::connect()"))
            < logText.indexOf(QLatin1String("Client::messageReceived")));
    QVERIFY(logText.indexOf(QLatin1String("Client::connect()")) >= 0);
    process.kill();
    QVERIFY(process.waitForFinished());
}

void TestTarvoManCltProgram::configurationComplaintsReachTheLog_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a FIFO
    QTest::addColumn<QString>("complaint");

    QTest::newRow("invalid device id")
        << QByteArray("<settings version=\"1\"><devices><device id=\"0\"/></devices></settings>")
        << QStringLiteral("invalid device id");
    QTest::newRow("empty file") << QByteArray(" ") << QStringLiteral("XML error at line 1");
    QTest::newRow("XML error after the root")
        << QByteArray("<settings version=\"1\"><devices></devicez></settings>")
        << QStringLiteral("XML error at line 1");
    QTest::newRow("FIFO") << QByteArray() << QStringLiteral("not a regular file");
}

void TestTarvoManCltProgram::configurationComplaintsReachTheLog()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, complaint);

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("TarvoManClt"));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_CLIENT_PROGRAM), program));
    const QString config = dir.filePath(QStringLiteral("client.xml"));
    if (content.isEmpty()) {
        QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0600), 0);
    } else {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                          QStringLiteral("-config:") + config});
    process.start();
    QVERIFY(process.waitForStarted());
    const QString logText =
        waitForLogText(QDir(dir.filePath(QStringLiteral("logs"))), complaint, 15000);
    process.kill();
    QVERIFY(process.waitForFinished());
    QVERIFY2(!logText.isEmpty(), "no complaint in the log");
    QVERIFY(logText.contains(QLatin1String(" error \"Server::readConfiguration(") + config));
    // Standard error has it too.
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(complaint));
}

QTEST_MAIN(TestTarvoManCltProgram)
#include "tst_tarvomancltprogram.moc"
