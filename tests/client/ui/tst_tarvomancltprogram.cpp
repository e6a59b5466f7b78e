#include "fakeserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The built program, copied into a scratch directory, finds its server
// through the configuration named on its command line and logs beside
// itself.
class TestTarvoManCltProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsAndConnects_data();
    void startsAndConnects();
};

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
    QString logText;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList files = logs.entryList(QDir::Files);
            if (files.size() != 1)
                return false;
            QFile log(logs.filePath(files.first()));
            if (!log.open(QIODevice::ReadOnly))
                return false;
            logText = QString::fromUtf8(log.readAll());
            return logText.contains(QLatin1String("Client::messageReceived"));
        },
        10000));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}T\\d{6}-TarvoManClt\\.log$"))
                .match(logs.entryList(QDir::Files).first())
                .hasMatch());
    // The constructor's lines, its connection attempt among them, are not there.
    QVERIFY(!logText.contains(QLatin1String("Client::connect()")));
    process.kill();
    QVERIFY(process.waitForFinished());
}

QTEST_MAIN(TestTarvoManCltProgram)
#include "tst_tarvomancltprogram.moc"
