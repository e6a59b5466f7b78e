#include "callhistory.h"
#include "nodisplayenvironment.h"
#include "notifysocket.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "simulatedcodec.h"
#include "singleapplicationinstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// True while some process holds the lock file.
bool lockHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts a copy of the program in the directory (the server's files lie
// beside its executable), configured for the codecs on 127.0.0.1, offscreen,
// and with a lock file of its own there, so that a server running on this
// machine (a demonstration) neither stops this one nor is disturbed by it.
bool startServer(QProcess &server, const QString &directory, quint16 serverPort,
                 const QList<quint16> &codecPorts, const QString &language,
                 const QProcessEnvironment &extra = QProcessEnvironment())
{
    const QString program = directory + QStringLiteral("/TarvoManSvr");
    QFile configuration(directory + QStringLiteral("/TarvoManSvr.xml"));
    if (!QFile::copy(QStringLiteral(TARVO_SERVER_PROGRAM), program)
        || !configuration.open(QIODevice::WriteOnly))
        return false;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<settings version=\"1\">\n"
                     "  <server listeningPort=\"" + QByteArray::number(serverPort) + "\"/>\n"
                     "  <knownDevices>\n";
    for (qsizetype i = 0; i < codecPorts.size(); ++i) {
        xml += "    <device id=\"" + QByteArray::number(i + 1)
               + "\" address=\"127.0.0.1\" port=\"" + QByteArray::number(codecPorts[i])
               + "\" datagramPort=\"0\"/>\n";
    }
    xml += "  </knownDevices>\n</settings>";
    if (configuration.write(xml) != xml.size())
        return false;
    configuration.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(SingleApplicationInstance::lockFileVariable),
                       directory + QStringLiteral("/TarvoManSvr.lock"));
    environment.insert(extra);
    server.setProcessEnvironment(environment);
    server.start(program, {language});
    return server.waitForStarted();
}

QString newestLog(const QString &directory)
{
    const QStringList logs = QDir(directory + QStringLiteral("/logs"))
                                 .entryList({QStringLiteral("*-TarvoManSvr.log")}, QDir::Files,
                                            QDir::Name);
    return logs.isEmpty() ? QString() : directory + QStringLiteral("/logs/") + logs.last();
}

bool codecAsked(const SimulatedCodec &codec, SimulatedCodec::Request kind)
{
    for (const QByteArray &request : codec.receivedRequests()) {
        if (SimulatedCodec::classify(CommandMessage(std::string_view(request.constData(),
                                                                     std::size_t(request.size()))))
            == kind)
            return true;
    }
    return false;
}

// How many calls the server's history lists, asked as an operator asks.
int listedCalls(RpcClientConnection &link)
{
    const RpcAsyncCall call = link.asyncCall(
        RpcMessage::createRequest(CommandMessage(std::string_view("PARAM;target:history;LIST:callEntry;"))),
        5);
    (void)QTest::qWaitFor([&call] { return call.isFinished(); }, 5000);
    const RpcMessage answer = RpcMessage::fromAsyncCall(call);
    const std::string_view entries = answer.body.value("callEntry");
    return entries.empty() ? 0
                           : int(std::count(entries.begin(), entries.end(), recordSeparator)) + 1;
}

// One operator request, answered or not within the time.
RpcMessage ask(RpcClientConnection &link, const char *text)
{
    const RpcAsyncCall call =
        link.asyncCall(RpcMessage::createRequest(CommandMessage(std::string_view(text))), 10);
    (void)QTest::qWaitFor([&call] { return call.isFinished(); }, 20000);
    return RpcMessage::fromAsyncCall(call);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The program as it is started: the guard, the message handler and its log
// file, the window's start-up on the files beside the executable.
class TestTarvoManSvrProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsLinksAndLogs();
    void mobileUnitReadyAgainAfterNetworkSwitch();
    void tellsTheServiceManager_data();
    void tellsTheServiceManager();
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
};

void TestTarvoManSvrProgram::startsLinksAndLogs()
{
    QTemporaryDir dir;
    SimulatedCodec codec;
    QVERIFY(codec.listen());
    const quint16 serverPort = freePort();
    QProcess server;
    QVERIFY(startServer(server, dir.path(), serverPort, {codec.port()}, QStringLiteral("de")));
    const QString lock = dir.filePath(QStringLiteral("TarvoManSvr.lock"));

    QTRY_VERIFY_WITH_TIMEOUT(codec.isLinked(), 20000);
    QTcpSocket operatorSocket;
    operatorSocket.connectToHost(QHostAddress::LocalHost, serverPort);
    QVERIFY(operatorSocket.waitForConnected(10000));

    // The device's warning reached the log through the handler, quoted.
    const QRegularExpression linked(
        QStringLiteral("(^|\\n)\\d\\d:\\d\\d:\\d\\d info  \"Device\\(127\\.0\\.0\\.1:%1\\)::"
                       "connectionChanged\\(state=3\\)\" \\n")
            .arg(codec.port()));
    QTRY_VERIFY_WITH_TIMEOUT(linked.match(readText(newestLog(dir.path()))).hasMatch(), 20000);
    QVERIFY(lockHeld(lock));
    // A second instance on the same lock, started without a display while
    // the first runs, says why on standard error and ends: no box waits for an answer.
    QTemporaryDir otherDir;
    const QString other = otherDir.filePath(QStringLiteral("TarvoManSvr"));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_SERVER_PROGRAM), other));
    QProcess second;
    second.setProcessEnvironment(server.processEnvironment());
    second.start(other, {QStringLiteral("xx")});
    QVERIFY(second.waitForStarted());
    QVERIFY2(second.waitForFinished(20000), "the second instance did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY(second.exitCode() != 0);
    QCOMPARE(second.readAllStandardError(),
             QByteArray("Cannot launch application: Another instance of the application is "
                        "already running\n"));
    QVERIFY(!QDir(otherDir.filePath(QStringLiteral("logs"))).exists());

    // Every message goes to the log file and nowhere else.
    QCOMPARE(server.readAllStandardOutput(), QByteArray());
    const QByteArray errors = server.readAllStandardError();
    QVERIFY2(errors.isEmpty(), errors.constData());

    // Two calls end one after the other: the first is written at once, the
    // second waits for the spacing between writes when the server is told
    // to stop, and stopping writes it.
    QTRY_VERIFY_WITH_TIMEOUT(codecAsked(codec, SimulatedCodec::RequestCommEvents), 20000);
    RpcClientConnection historyLink;
    historyLink.connect(QStringLiteral("127.0.0.1"), serverPort);
    QTRY_COMPARE_WITH_TIMEOUT(historyLink.state, int(RpcConnection::ConnectedState), 10000);
    const auto send = [&codec](const QByteArray &text) {
        return codec.sendSignal(
            CommandMessage(std::string_view(text.constData(), std::size_t(text.size()))));
    };
    int calls = 0;
    for (const char *id : {"21", "22"}) {
        const QByteArray active = QByteArray("EVENT;codec_rx:G722;codec_tx:G722;comm_direction:outgoing;"
                                             "comm_link:audio;event_type:1000-call active;id:")
                                  + id + ";network:eth.1;remote_addr:5551234;";
        QVERIFY(send(active));
        QVERIFY(send(QByteArray("EVENT;event_type:1900-call released;id:") + id
                     + ";network:eth.1;"));
        ++calls;
        QTRY_COMPARE_WITH_TIMEOUT(listedCalls(historyLink), calls, 10000);
    }

    server.terminate();
    QVERIFY(server.waitForFinished(20000));
    // Stopped in order, not killed by the signal.
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    // The log holds every line up to the stop's own, whole and in order.
    const QString log = readText(newestLog(dir.path()));
    const QRegularExpressionMatch linkedLine = linked.match(log);
    QVERIFY(linkedLine.hasMatch());
    const qsizetype stopping = log.indexOf(QStringLiteral(" info  \"Server stopping on signal 15\" \n"));
    QVERIFY2(stopping > linkedLine.capturedStart(), qPrintable(log));
    QVERIFY(log.endsWith(QLatin1Char('\n')));
    // As at a confirmed exit, the window settings are written too.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("TarvoManSvr.Settings.xml"))));
    CallHistory written;
    written.fileName = dir.filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    QVERIFY(written.read());
    QCOMPARE(written.entries.size(), 2);
    // The kernel released the lock with the process.
    QVERIFY(!lockHeld(lock));
}

void TestTarvoManSvrProgram::mobileUnitReadyAgainAfterNetworkSwitch()
{
    // Both programs as the demonstration runs them: a mobile unit switched
    // to Ethernet and back is ready again once its codec has reported the
    // registration; one whose codec waits for its PIN says so instead.
    QProcess codecs;
    codecs.start(QStringLiteral(TARVO_CODECSIM_PROGRAM),
                 {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--first-port"),
                  QStringLiteral("0"), QStringLiteral("--profile"), QStringLiteral("mobile"),
                  QStringLiteral("--mobile-registration"), QStringLiteral("pin")});
    QVERIFY(codecs.waitForStarted());
    QByteArray listing;
    QVERIFY(QTest::qWaitFor(
        [&] {
            listing += codecs.readAllStandardOutput();
            return listing.contains("codecs ready");
        },
        20000));
    QList<quint16> ports;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    for (auto it = listening.globalMatch(QString::fromLatin1(listing)); it.hasNext();)
        ports << it.next().captured(1).toUShort();
    QCOMPARE(ports.size(), 2);
    // The first codec is registered from now on, by its command.
    QVERIFY(codecs.write("registration 1 registered\n") > 0);

    QTemporaryDir dir;
    const quint16 serverPort = freePort();
    QProcess server;
    QVERIFY(startServer(server, dir.path(), serverPort, ports, QStringLiteral("en")));

    RpcClientConnection link;
    link.connect(QStringLiteral("127.0.0.1"), serverPort);
    QTRY_COMPARE_WITH_TIMEOUT(link.state, int(RpcConnection::ConnectedState), 20000);
    const auto state = [&link](int device) {
        const QByteArray request =
            "PARAM;target:device." + QByteArray::number(device) + ";GET:deviceState;";
        const RpcMessage answer = ask(link, request.constData());
        const std::string_view value = answer.body.value("deviceState");
        return QByteArray(value.data(), qsizetype(value.size()));
    };
    const auto setNetwork = [&link](int device, const char *network) {
        const QByteArray request = "PARAM;defaultNetwork:" + QByteArray(network)
                                   + ";target:device." + QByteArray::number(device) + ";";
        return ask(link, request.constData()).body.value("return") == std::string_view("OK");
    };
    // Identified: on a mobile default network, with the closing step done.
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QByteArray("0"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QByteArray("0"), 30000);

    for (int device : {1, 2}) {
        QVERIFY(setNetwork(device, "eth.1"));
        QCOMPARE(state(device), QByteArray("0"));
        QVERIFY(setNetwork(device, "mobile.1"));
    }
    // Registered: ready again; waiting for the PIN: "PIN required" (6), not
    // left "not ready" (1).
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QByteArray("0"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QByteArray("6"), 20000);

    server.terminate();
    QVERIFY(server.waitForFinished(20000));
    QCOMPARE(server.exitCode(), 0);
    codecs.kill();
    QVERIFY(codecs.waitForFinished(20000));
}

void TestTarvoManSvrProgram::tellsTheServiceManager_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::newRow("operators can connect") << false;
    QTest::newRow("port taken by another program") << true;
}

void TestTarvoManSvrProgram::tellsTheServiceManager()
{
    // As systemd starts it (Type=notify, WatchdogSec=): ready once the
    // engine has started and tried to listen, with a status saying whether
    // operators can connect, pings from the event loop, and warnings and
    // errors on standard error for the journal.
    QFETCH(bool, portTaken);
    QTemporaryDir dir;
    NotifySocket notify(dir.path());
    QVERIFY(notify.isOpen());
    SimulatedCodec codec;
    QVERIFY(codec.listen());
    QTcpServer occupant;
    if (portTaken)
        QVERIFY(occupant.listen(QHostAddress::AnyIPv4, 0));
    const quint16 serverPort = portTaken ? occupant.serverPort() : freePort();
    QProcessEnvironment service;
    service.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path());
    service.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    QProcess server;
    QVERIFY(startServer(server, dir.path(), serverPort, {codec.port()}, QStringLiteral("en"),
                        service));

    QVERIFY(notify.waitFor("READY=1"));
    const QByteArray ready = notify.first("READY=1");
    if (portTaken) {
        QVERIFY2(ready.contains("\nSTATUS=Operators cannot connect on port "
                                + QByteArray::number(serverPort) + ": "),
                 ready.constData());
        QVERIFY2(ready.endsWith("; trying again every 5 s"), ready.constData());
        // The engine runs on without operators.
        QTRY_VERIFY_WITH_TIMEOUT(codec.isLinked(), 20000);
    } else {
        QCOMPARE(ready, "READY=1\nSTATUS=Operators can connect on port "
                            + QByteArray::number(serverPort));
        // Listening already when it said so.
        QTcpSocket operatorSocket;
        operatorSocket.connectToHost(QHostAddress::LocalHost, serverPort);
        QVERIFY(operatorSocket.waitForConnected(5000));
    }
    QVERIFY(notify.waitFor("WATCHDOG=1"));

    server.terminate();
    QVERIFY(server.waitForFinished(20000));
    QCOMPARE(server.exitCode(), 0);
    QVERIFY(notify.waitFor("STOPPING=1"));

    // Warnings and errors on standard error, debug and info lines never.
    const QString errors = QString::fromUtf8(server.readAllStandardError());
    const QRegularExpression failedLine(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d error \"Server::start\\(port=%1\\) failed to "
                       "listen: [^\\n]*; trying again every 5 s\" $")
            .arg(serverPort),
        QRegularExpression::MultilineOption);
    QCOMPARE(failedLine.match(errors).hasMatch(), portTaken);
    QVERIFY2(!errors.contains(QLatin1String(" info  ")) && !errors.contains(QLatin1String(" debug ")),
             qPrintable(errors));
    if (!portTaken)
        QVERIFY2(!errors.contains(QLatin1String("listen")), qPrintable(errors));
    // The log file has the info lines.
    QVERIFY(readText(newestLog(dir.path())).contains(QStringLiteral("allowedOperators not set")));
}

void TestTarvoManSvrProgram::helpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the start of standard output

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")}
                            << QStringLiteral("Usage: TarvoManSvr [LANGUAGE]\n");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QStringLiteral("TarvoManSvr " TARVO_PROGRAM_VERSION "\n");
    QTest::newRow("after a language") << QStringList{QStringLiteral("de"), QStringLiteral("--version")}
                                      << QStringLiteral("TarvoManSvr " TARVO_PROGRAM_VERSION "\n");
}

void TestTarvoManSvrProgram::helpAndVersionWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // No display, and a platform that needs one: the program must not get
    // as far as asking for it.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("TarvoManSvr"));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_SERVER_PROGRAM), program));
    QProcessEnvironment environment = noDisplayEnvironment();
    environment.insert(QString::fromLatin1(SingleApplicationInstance::lockFileVariable),
                       dir.filePath(QStringLiteral("TarvoManSvr.lock")));
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(program, arguments);
    QVERIFY(server.waitForFinished(20000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    const QString output = QString::fromUtf8(server.readAllStandardOutput());
    QVERIFY2(output.startsWith(expected), qPrintable(output));
    QCOMPARE(server.readAllStandardError(), QByteArray());
    // Nothing of a run: no log, no settings.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("TarvoManSvr")} << QStringLiteral("TarvoManSvr.lock"));
}

QTEST_GUILESS_MAIN(TestTarvoManSvrProgram)
#include "tst_tarvomansvrprogram.moc"
