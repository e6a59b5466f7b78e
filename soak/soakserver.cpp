/*
 * Runs a private copy of the server from a scratch directory and measures it while a soak loads
 * it. The constructor copies the program and prepares its environment, configure() picks a port
 * and writes the settings, and start() launches the copy and polls that port, so configure() has
 * to come first. A failed copy, configure() or start() leaves its reason in lastError.
 */
#include "soakserver.h"

#include "benchsupport.h"
#include "singleapplicationinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>

namespace {

// Port 0 lets the system choose an unused port. The probe closes on return, which frees the number
// for the server; a result of 0 means that listening failed, and configure() reports it.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

SoakServer::SoakServer(const QString &program)
{
    executable = directory.filePath(QStringLiteral("TarvoManSvr"));
    if (!QFile::copy(program, executable))
        lastError = QStringLiteral("cannot copy %1").arg(program);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A sanitized build keeps freed memory aside for a while; a small
    // quarantine keeps the memory figures about the program, not the checker.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Options are joined with a colon: detect_leaks=0 becomes detect_leaks=0:quarantine_size_mb=8,
    // and an unset variable gives the last part alone.
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + QStringLiteral("quarantine_size_mb=8"));
    // A lock of its own: the soak runs beside a demonstration or a test.
    environment.insert(QString::fromLatin1(SingleApplicationInstance::lockFileVariable),
                       directory.filePath(QStringLiteral("TarvoManSvr.lock")));
    process.setProcessEnvironment(environment);
}

SoakServer::~SoakServer()
{
    // This body runs before the members go, so the kill comes before the scratch directory is
    // removed.
    if (isRunning()) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool SoakServer::configure(const std::vector<quint16> &codecPorts, int historyCapacity)
{
    listeningPort = freePort();
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
                     "  <server listeningPort=\""
                     + QByteArray::number(listeningPort)
                     + "\"/>\n  <applicationOptions>\n"
                       "    <callHistory maxCapacity=\""
                     + QByteArray::number(historyCapacity)
                     + "\"/>\n  </applicationOptions>\n  <knownDevices>\n";
    for (std::size_t i = 0; i < codecPorts.size(); ++i) {
        // Ids count from 1: codecPorts[0] becomes device 1.
        xml += "    <device id=\"" + QByteArray::number(qulonglong(i + 1))
               + "\" address=\"127.0.0.1\" port=\"" + QByteArray::number(codecPorts[i])
               + "\" datagramPort=\"0\"/>\n";
    }
    xml += "  </knownDevices>\n</settings>\n";
    QFile file(directory.filePath(QStringLiteral("TarvoManSvr.xml")));
    if (listeningPort == 0 || !file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
        lastError = QStringLiteral("cannot write the configuration");
        return false;
    }
    return true;
}

bool SoakServer::start(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    process.start(executable, {});
    if (!process.waitForStarted(10000)) {
        lastError = QStringLiteral("the program did not start: %1").arg(process.errorString());
        return false;
    }
    // A completed connection is the sign of readiness, and the probe link closes at once. A failed
    // one is retried after 100 ms, until the time is up or the process has ended. The clock also
    // counts the launch.
    while (clock.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listeningPort);
        if (probe.waitForConnected(500))
            return true;
        QThread::msleep(100);
    }
    // Worded before the kill below, which would change the state it reports.
    lastError = process.state() == QProcess::Running
                    ? QStringLiteral("the server did not take links within %1 ms").arg(timeoutMs)
                    : QStringLiteral("the server ended at start with status %1")
                          .arg(process.exitCode());
    process.kill();
    process.waitForFinished(5000);
    return false;
}

bool SoakServer::stop(int timeoutMs)
{
    // Without a process the id is 0, and kill() with 0 would signal the soak's whole process
    // group.
    if (!isRunning())
        return false;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(timeoutMs)) {
        lastError = QStringLiteral("the server did not stop on SIGTERM");
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    // Death by the signal itself counts as a crash exit, so true needs a server that handles
    // SIGTERM and returns 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool SoakServer::isRunning() const
{
    return process.state() == QProcess::Running;
}

qint64 SoakServer::residentKiB() const
{
    return isRunning() ? BenchSupport::statusKb(pid_t(process.processId()), "VmRSS:") : -1;
}

int SoakServer::openDescriptors() const
{
    if (!isRunning())
        return -1;
    // System is needed because sockets and pipes appear here as links without a target file, which
    // QDir otherwise leaves out.
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(process.processId()))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

QString SoakServer::logText() const
{
    QString text;
    const QDir logs(directory.filePath(QStringLiteral("logs")));
    // A file that cannot be opened is skipped; without a log directory the text is empty.
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}
