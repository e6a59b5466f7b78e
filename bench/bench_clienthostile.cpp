// The operator client program against a hostile server and network. Each
// program named on the command line (the first is the build under test; a
// second, e.g. an older build, runs beside it in the same run) is started
// afresh per scenario, offscreen, in a scratch directory with one device,
// linked to this process, which plays its server: it answers every request
// with "return:OK" (the device list with device 1) and pings the program
// every 10 ms with a request of its own, which the program refuses at once
// with an error frame. A ping's round trip shows how long the program's
// event loop was held. Scenarios:
// - list: one 16 MB "availableNetworks" event of 2.7 M "eth.0" entries;
//   freeze_ms (the longest round trip from then until the loop has been
//   free for 3 s), rss_mb (the program's resident memory after it), then
//   the same for a 2-entry list that follows (replace_ms);
// - number: one comm-status event whose "id" is 16 MB of digits; freeze_ms;
// - big: 55 KB audio-level datagrams from 127.0.0.1 (the server's
//   address), 8,000/s for 10 s; ping p50/p99;
// - flood400k, flood800k: audio-level datagrams of the usual size from
//   127.0.0.2 at 400,000/s and 800,000/s for 10 s; ping p50/p99, beside the
//   reference: this program run as a bare reader (a QUdpSocket taking at
//   most 256 datagrams per readyRead, and a link answering the pings the
//   same way), under the same flood in the same run.
// Usage: bench_clienthostile [program [other program]] [--only scenario];
// without a program, the one built beside it.
#include "benchsupport.h"
#include "commandkeywords.h"
#include "rpcmessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int senderProcesses = 4;
constexpr int pingMs = 10;
constexpr qint32 pingIdBase = 1 << 28;

// What the sending processes do, set by this process in shared memory.
struct FloodControl
{
    std::atomic<int> perMillisecond{0}; // per process; 0: idle
    std::atomic<int> big{0};            // 1: 55 KB from 127.0.0.1; 0: levels from 127.0.0.2
    std::atomic<int> port{0};
};
FloodControl *control = nullptr;

QByteArray levelFrame(int padding)
{
    CommandMessage body(CommandMessage::EventKind);
    body.setField(CommandKeywords::KeyClientEventType, CommandKeywords::EventClientAudioLevels);
    body.setField("source", "device.1");
    body.setField(CommandKeywords::KeyTxLeft, "30");
    body.setField(CommandKeywords::KeyRxLeft, "32");
    if (padding > 0)
        body.setField("pad", std::string(std::size_t(padding), 'p'));
    return RpcMessage::createSignal(body).toByteArray();
}

[[noreturn]] void sendDatagrams(int reportFd)
{
    const QByteArray small = levelFrame(0);
    const QByteArray large = levelFrame(55000);
    int sockets[2];
    for (int i = 0; i < 2; ++i) {
        sockets[i] = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(i == 0 ? 0x7f000002 : INADDR_LOOPBACK);
        if (sockets[i] < 0 || ::bind(sockets[i], reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0)
            ::_exit(1);
    }
    reportPort(reportFd, 1);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<mmsghdr> messages;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        const int perMs = control->perMillisecond.load();
        const bool big = control->big.load() != 0;
        target.sin_port = htons(quint16(control->port.load()));
        if (perMs > 0) {
            const QByteArray &frame = big ? large : small;
            iovec data{const_cast<char *>(frame.constData()), size_t(frame.size())};
            messages.assign(size_t(perMs), mmsghdr{});
            for (mmsghdr &message : messages) {
                message.msg_hdr.msg_name = &target;
                message.msg_hdr.msg_namelen = sizeof(target);
                message.msg_hdr.msg_iov = &data;
                message.msg_hdr.msg_iovlen = 1;
            }
            int sent = 0;
            while (sent < perMs) {
                const int count = ::sendmmsg(sockets[big ? 1 : 0], messages.data() + sent,
                                             unsigned(perMs - sent), MSG_DONTWAIT);
                if (count <= 0)
                    break;
                sent += count;
            }
        }
        next.tv_nsec += 1000000;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// Cuts whole frames off the front of buffer.
template <class Handle>
void takeFrames(QByteArray &buffer, Handle handle)
{
    while (buffer.size() >= rpcFrameHeaderSize) {
        const RpcFrameHeader header = RpcFrameHeader::read(buffer.constData());
        if (header.length < quint32(rpcFrameHeaderSize) || qsizetype(header.length) > buffer.size())
            return;
        handle(header, buffer.mid(rpcFrameHeaderSize, qsizetype(header.length) - rpcFrameHeaderSize));
        buffer.remove(0, qsizetype(header.length));
    }
}

// The reference: a link that refuses every request at once, and a bare
// datagram reader taking at most 256 per pass.
int bareReader(int argc, char **argv, quint16 linkPort, quint16 datagramPort)
{
    QCoreApplication app(argc, argv);
    QTcpSocket link;
    QByteArray buffer;
    QObject::connect(&link, &QTcpSocket::readyRead, [&] {
        buffer += link.readAll();
        takeFrames(buffer, [&](const RpcFrameHeader &header, const QByteArray &) {
            if (header.type != RpcMessage::RequestMessage)
                return;
            QByteArray answer;
            rpcAppendFrame(answer, header.id, RpcMessage::ErrorMessage, -1, std::string());
            link.write(answer);
        });
    });
    QObject::connect(&link, &QTcpSocket::disconnected, &app, &QCoreApplication::quit);
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, datagramPort))
        return 1;
    QByteArray datagram(65536, Qt::Uninitialized);
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        for (int i = 0; i < 256; ++i) {
            if (socket.readDatagram(datagram.data(), datagram.size()) < 0)
                break;
        }
    });
    link.connectToHost(QHostAddress::LocalHost, linkPort);
    return app.exec();
}

double percentileMs(std::vector<qint64> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return double(values.at(index)) / 1e6;
}

// This process as the program's server, with the pings.
class PlayedServer : public QObject
{
public:
    PlayedServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *next = server.nextPendingConnection()) {
                delete link;
                link = next;
                buffer.clear();
                connect(link, &QTcpSocket::readyRead, this, &PlayedServer::read);
            }
        });
        clock.start();
        connect(&pinger, &QTimer::timeout, this, &PlayedServer::ping);
        pinger.setTimerType(Qt::PreciseTimer);
        pinger.start(pingMs);
    }

    quint16 port() const { return server.serverPort(); }
    bool linked() const { return link && link->state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &body)
    {
        QByteArray frame;
        rpcAppendFrame(frame, 0, RpcMessage::SignalMessage, 0, body.toStdString());
        if (link)
            link->write(frame);
    }
    // Round trips of the pings sent from since on, with the pings still out
    // counted as long as they have been out.
    std::vector<qint64> roundTrips(qint64 since) const
    {
        std::vector<qint64> result;
        const qint64 now = clock.nsecsElapsed();
        for (const auto &[id, sent] : pings) {
            if (sent.first < since)
                continue;
            result.push_back(sent.second >= 0 ? sent.second - sent.first : now - sent.first);
        }
        return result;
    }
    // Since when no ping has taken longer than ms (or is out longer).
    qint64 quietSince(qint64 ms) const
    {
        qint64 since = 0;
        const qint64 now = clock.nsecsElapsed();
        for (const auto &[id, sent] : pings) {
            const qint64 trip = sent.second >= 0 ? sent.second - sent.first : now - sent.first;
            if (trip > ms * 1000000)
                since = std::max(since, sent.second >= 0 ? sent.second : now);
        }
        return since;
    }

    QElapsedTimer clock;
    bool listed = false;

private:
    void ping()
    {
        if (!linked())
            return;
        const qint32 id = pingIdBase + nextPing++;
        pings[id] = {clock.nsecsElapsed(), -1};
        QByteArray frame;
        rpcAppendFrame(frame, id, RpcMessage::RequestMessage, 0, "PARAM;GET:ping;");
        link->write(frame);
    }
    void read()
    {
        buffer += link->readAll();
        takeFrames(buffer, [this](const RpcFrameHeader &header, const QByteArray &body) {
            if (header.id >= pingIdBase) {
                const auto found = pings.find(header.id);
                if (found != pings.end() && found->second.second < 0)
                    found->second.second = clock.nsecsElapsed();
                return;
            }
            if (header.type != RpcMessage::RequestMessage)
                return;
            QByteArray reply = "PARAM;return:OK;";
            if (body.contains("LIST:device")) {
                reply = "PARAM;device:device.1\x1e" "dransel4g\x1e" "4.2\x1e" "10.0.0.1;return:OK;";
                listed = true;
            }
            QByteArray answer;
            rpcAppendFrame(answer, header.id, RpcMessage::ResponseMessage, 0, reply.toStdString());
            link->write(answer);
        });
    }

    QTcpServer server;
    QTcpSocket *link = nullptr;
    QByteArray buffer;
    QTimer pinger;
    qint32 nextPing = 0;
    std::map<qint32, std::pair<qint64, qint64>> pings;
};

struct Started
{
    QTemporaryDir dir;
    QProcess process;
};

bool startProgram(Started &started, const QString &program, quint16 linkPort, quint16 datagramPort,
                  bool bare)
{
    if (bare) {
        started.process.start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--bare-reader"), QString::number(linkPort),
                               QString::number(datagramPort)});
        return started.process.waitForStarted(10000);
    }
    const QString copy = started.dir.filePath(QStringLiteral("TarvoManClt"));
    QFile config(started.dir.filePath(QStringLiteral("TarvoManClt.xml")));
    if (!QFile::copy(program, copy) || !config.open(QIODevice::WriteOnly))
        return false;
    config.write("<settings version=\"1\"><server address=\"127.0.0.1\" port=\""
                 + QByteArray::number(linkPort) + "\" datagramPort=\"" + QByteArray::number(datagramPort)
                 + "\"/><devices><device id=\"1\"/></devices></settings>");
    config.close();
    started.process.setStandardOutputFile(QProcess::nullDevice());
    started.process.setStandardErrorFile(QProcess::nullDevice());
    started.process.start(copy, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    return started.process.waitForStarted(10000);
}

void stopProgram(Started &started)
{
    started.process.kill();
    started.process.waitForFinished(10000);
}

// A big frame: the longest round trip from its sending until the loop has
// been free for 3 s (at most 90 s), and the program's CPU time meanwhile in
// cpuMs. The pings queue behind the frame on the link, so a round trip
// also holds the frame's transfer and parse: an upper bound of the stall.
double freezeAfter(PlayedServer &server, const QByteArray &body, qint64 pid, double &cpuMs)
{
    const qint64 cpuBefore = processCpuNanoseconds(pid_t(pid));
    const qint64 since = server.clock.nsecsElapsed();
    server.send(body);
    runUntil([&] {
        const qint64 quiet = server.quietSince(50);
        return server.clock.nsecsElapsed() - std::max(quiet, since) > 3000000000LL;
    }, 90000);
    // The 3 quiet seconds cost next to nothing.
    cpuMs = double(processCpuNanoseconds(pid_t(pid)) - cpuBefore) / 1e6;
    return percentileMs(server.roundTrips(since), 1.0);
}

void runScenario(const QString &scenario, const QString &program, const QString &label, bool bare,
                 quint16 datagramPort)
{
    PlayedServer server;
    Started started;
    if (!startProgram(started, program, server.port(), datagramPort, bare)) {
        std::printf("%-10s %-6s did not start\n", qPrintable(scenario), qPrintable(label));
        return;
    }
    const bool up = runUntil([&] { return server.linked() && (bare || server.listed); }, 20000);
    runFor(2000);
    if (!up) {
        std::printf("%-10s %-6s did not link\n", qPrintable(scenario), qPrintable(label));
        stopProgram(started);
        return;
    }
    const qint64 pid = started.process.processId();
    if (scenario == QLatin1String("list")) {
        QByteArray body = "EVENT;eventType:availableNetworks;source:device.1;availableNetworks:";
        body.reserve(17000000);
        for (int i = 0; i < 2700000; ++i)
            body += "eth.0\x1D";
        body += ";";
        double cpu = 0;
        double replaceCpu = 0;
        const double freeze = freezeAfter(server, body, pid, cpu);
        const double rss = double(residentKb(pid_t(pid))) / 1024;
        const double replace = freezeAfter(
            server, "EVENT;eventType:availableNetworks;source:device.1;availableNetworks:eth.0\x1D" "eth.1;",
            pid, replaceCpu);
        std::printf("%-10s %-6s freeze_ms=%.0f cpu_ms=%.0f rss_mb=%.0f replace_ms=%.0f\n",
                    qPrintable(scenario), qPrintable(label), freeze, cpu, rss, replace);
    } else if (scenario == QLatin1String("number")) {
        // The reference: an event of the same size that no panel reads.
        QByteArray ignored = "EVENT;eventType:unknown;source:device.1;pad:";
        ignored += QByteArray(16 * 1024 * 1024 - 200, '1');
        ignored += ";";
        double ignoredCpu = 0;
        const double ignoredFreeze = freezeAfter(server, ignored, pid, ignoredCpu);
        QByteArray body = "EVENT;eventType:commStatus;source:device.1;commLink:audio;commStatus:connected;"
                          "network:eth.0;id:";
        body += QByteArray(16 * 1024 * 1024 - 200, '1');
        body += ";";
        double cpu = 0;
        const double freeze = freezeAfter(server, body, pid, cpu);
        std::printf("%-10s %-6s freeze_ms=%.0f cpu_ms=%.0f rss_mb=%.0f ignored_freeze_ms=%.0f "
                    "ignored_cpu_ms=%.0f\n",
                    qPrintable(scenario), qPrintable(label), freeze, cpu, double(residentKb(pid_t(pid))) / 1024,
                    ignoredFreeze, ignoredCpu);
    } else {
        const bool big = scenario == QLatin1String("big");
        const int perSecond = big ? 8000 : scenario == QLatin1String("flood800k") ? 800000 : 400000;
        control->big = big ? 1 : 0;
        control->port = datagramPort;
        const qint64 since = server.clock.nsecsElapsed();
        control->perMillisecond = perSecond / 1000 / senderProcesses;
        const qint64 cpuBefore = processCpuNanoseconds(pid_t(pid));
        runFor(10000);
        control->perMillisecond = 0;
        const double cpu = double(processCpuNanoseconds(pid_t(pid)) - cpuBefore) / 1e8;
        const std::vector<qint64> trips = server.roundTrips(since);
        std::printf("%-10s %-6s ping_p50_ms=%.1f ping_p99_ms=%.1f ping_max_ms=%.1f pings=%zu cpu_pct=%.0f\n",
                    qPrintable(scenario), qPrintable(label), percentileMs(trips, 0.5),
                    percentileMs(trips, 0.99), percentileMs(trips, 1.0), trips.size(), cpu);
        runFor(1000);
    }
    std::fflush(stdout);
    stopProgram(started);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--bare-reader") == 0)
        return bareReader(argc, argv, quint16(atoi(argv[2])), quint16(atoi(argv[3])));
    void *shared = ::mmap(nullptr, sizeof(FloodControl), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 1;
    control = new (shared) FloodControl;
    std::vector<pid_t> senders;
    for (int i = 0; i < senderProcesses; ++i) {
        std::vector<quint16> ready;
        senders.push_back(forkReportingPorts(sendDatagrams, 1, ready));
    }
    {
        QCoreApplication app(argc, argv);
        QStringList programs;
        QString only;
        const QStringList arguments = app.arguments().mid(1);
        for (int i = 0; i < arguments.size(); ++i) {
            if (arguments.at(i) == QLatin1String("--only") && i + 1 < arguments.size())
                only = arguments.at(++i);
            else if (arguments.at(i).startsWith(QLatin1String("--benchmark")))
                continue; // scripts/bench's options for the other benchmarks
            else
                programs.append(arguments.at(i));
        }
        if (programs.isEmpty())
            programs.append(QStringLiteral(TARVO_CLIENT_PROGRAM));
        const quint16 datagramPort = freeDatagramPorts(1).front();
        for (const QString scenario : {"list", "number", "big", "flood400k", "flood800k"}) {
            if (!only.isEmpty() && scenario != only)
                continue;
            for (int i = 0; i < programs.size(); ++i)
                runScenario(scenario, programs.at(i), i == 0 ? QStringLiteral("new") : QStringLiteral("old%1").arg(i),
                            false, datagramPort);
            if (scenario.startsWith(QLatin1String("flood")))
                runScenario(scenario, QString(), QStringLiteral("bare"), true, datagramPort);
        }
    }
    for (const pid_t sender : senders)
        ::kill(sender, SIGTERM);
    for (const pid_t sender : senders)
        ::waitpid(sender, nullptr, 0);
    return 0;
}
