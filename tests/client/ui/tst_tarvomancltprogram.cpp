#include "clientmain.h"
#include "codecwidget.h"
#include "fakeserver.h"
#include "nodisplayenvironment.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"
#include "textfieldfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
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
    void stopSignalSavesLikeExit_data();
    void stopSignalSavesLikeExit();
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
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
    // What scripts/run waits for before it says "connected".
    QVERIFY(logText.contains(QLatin1String("Client::connectionChanged(state=3)")));
    process.kill();
    QVERIFY(process.waitForFinished());
    // Debug and info lines go to the log only; the terminal stays quiet.
    const QByteArray errors = process.readAllStandardError();
    // (Qt's own warnings, unquoted, may be there.)
    QVERIFY2(!errors.contains(" debug ") && !errors.contains(" info  \""), errors.constData());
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

void TestTarvoManCltProgram::stopSignalSavesLikeExit_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("persistence");

    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        for (const char *persistence : {"local", "server"}) {
            QTest::addRow("%s, %s", strsignal(signalNumber), persistence)
                << signalNumber << QByteArray(persistence);
        }
    }
}

// Ended by a signal (a shutdown, a logout, kill), the client saves what a
// confirmed exit saves, without asking, and ends with 0.
void TestTarvoManCltProgram::stopSignalSavesLikeExit()
{
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, persistence);

    FakeServer server;
    // Answered late: the client waits for the answer before it goes.
    FakeServer::Answer slow;
    slow.delayMs = 300;
    server.answer("textField:typed", slow);
    QTemporaryDir dir;
    // This test program, in the client's role (see main() below).
    const QString program = dir.filePath(QStringLiteral("TarvoManClt"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QString config = dir.filePath(QStringLiteral("TarvoManClt.xml"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<settings version=\"1\"><server address=\"127.0.0.1\" port=\""
               + QByteArray::number(server.port()) + "\"/><devices textPersistence=\"" + persistence
               + "\"><device id=\"4\"/></devices></settings>");
    file.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVO_TEST_TYPING_CLIENT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(process.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return process.readAllStandardOutput().contains("typed"); }, 20000));
    QVERIFY(::kill(pid_t(process.processId()), signalNumber) == 0);
    // The event loop runs meanwhile: the fake server answers the last pushes.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 20000);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("TarvoManClt.Settings.xml"))));
    if (persistence == "local") {
        const QMap<unsigned, TextFieldFile::Read> texts =
            TextFieldFile::read(TextFieldFile::pathFor(config));
        QCOMPARE(texts.value(4).texts.codec1, QStringLiteral("typed text"));
    } else {
        QByteArray pushes;
        for (const FakeFrame &frame : server.requests("textField"))
            pushes += frame.body + '\n';
        QVERIFY2(pushes.contains("codec:codec.1;target:device.4;textField:typed text;"), pushes.constData());
    }
    QVERIFY(waitForLogText(QDir(dir.filePath(QStringLiteral("logs"))),
                           QStringLiteral("Client stopping on signal %1").arg(signalNumber), 5000)
                .size());
}

void TestTarvoManCltProgram::helpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QString>("name"); // as installed, the client is started through a link
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the start of standard output

    QTest::newRow("--help") << QStringLiteral("TarvoManClt") << QStringList{QStringLiteral("--help")}
                            << QStringLiteral("Usage: TarvoManClt [-config:FILE] [LANGUAGE]\n");
    QTest::newRow("--version") << QStringLiteral("TarvoManClt")
                               << QStringList{QStringLiteral("--version")}
                               << QStringLiteral("TarvoManClt " TARVO_PROGRAM_VERSION "\n");
    QTest::newRow("among other arguments, through a link")
        << QStringLiteral("tarvoman-client")
        << QStringList{QStringLiteral("-config:/nowhere.xml"), QStringLiteral("de"),
                       QStringLiteral("--help")}
        << QStringLiteral("Usage: tarvoman-client [-config:FILE] [LANGUAGE]\n");
}

void TestTarvoManCltProgram::helpAndVersionWithoutDisplay()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // No display, and a platform that needs one: the program must not get
    // as far as asking for it.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("TarvoManClt"));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_CLIENT_PROGRAM), program));
    if (name != QLatin1String("TarvoManClt"))
        QVERIFY(QFile::link(program, dir.filePath(name)));
    QProcessEnvironment environment = noDisplayEnvironment();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(dir.filePath(name), arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(output.startsWith(expected), qPrintable(output));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    // Nothing of a run: no log beside the program.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("logs"))));
}

namespace {

// The client program, which types a text into its first panel once it is
// connected, says so on standard output, and runs on until it is ended.
int typingClient(int argc, char *argv[])
{
    qInstallMessageHandler(logMessageHandler);
    QApplication application(argc, argv);
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, &typing, [&typing] {
        TarvoManClt *window = activeMainWindow;
        if (!window || window->client.state() != RpcConnection::ConnectedState
            || window->devices.isEmpty())
            return;
        typing.stop();
        window->devices.first()->codecWidget1->textField->setPlainText(QStringLiteral("typed text"));
        std::fputs("typed\n", stdout);
        std::fflush(stdout);
    });
    typing.start(20);
    return clientMain(application);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("TARVO_TEST_TYPING_CLIENT"))
        return typingClient(argc, argv);
    QApplication application(argc, argv);
    TestTarvoManCltProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tarvomancltprogram.moc"
