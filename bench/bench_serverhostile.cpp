// The server engine under hostile peers: a TarvoServer in a child process,
// writing its log into rotating files as the program does, with one
// configured codec that accepts the link and never answers. Five operators
// in this process send a heartbeat every 10 ms each (whether or not the last
// one was answered) while one hostile case runs:
//   0 reference: nothing else;
//   1 nonreaders: 30 operators read nothing while the server relays 40 text
//     fields of 1 MiB to every operator;
//   2 partial: 40 links each send a 16 MiB frame less its last byte;
//   3 bigrequests: one operator streams ten valid 16 MiB requests;
//   4 items: one operator streams ten 16 MiB requests of 1.4 M items each;
//   5 queued: 60 dials with 8 MiB of numbers to the codec that never answers.
// Reported: the other operators' heartbeat latency (p99 and max, ms) and the
// server's resident memory (start, max, end, MiB).
#include "benchsupport.h"
#include "heartbeatthread.h"
#include "commandmessage.h"
#include "log.h"
#include "logfilewriter.h"
#include "rpcmessage.h"
#include "serveroptions.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr int heartbeatOperators = 5;

LogFileWriter *logWriter = nullptr;

void writeMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray line = Log::formatLine(type, context.category, Log::currentTime(), text.toUtf8());
    if (!line.isEmpty())
        logWriter->write(line, LogFileWriter::deliveryFor(type));
}

// A listening socket that is never accepted from: the kernel completes the
// codec link, and nothing ever answers on it.
int silentCodec(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(fd, 4);
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

[[noreturn]] void runServer(int reportFd, const QString &directory, quint16 codecPort,
                            int scenario)
{
    int argc = 1;
    char name[] = "bench_serverhostile_engine";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    logWriter = new LogFileWriter(QStringLiteral("TarvoManSvr"));
    logWriter->open(directory);
    qInstallMessageHandler(writeMessage);
    const QString configuration = directory + QStringLiteral("/TarvoManSvr.xml");
    QFile file(configuration);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("<?xml version=\"1.0\"?><settings version=\"1\"><server/>"
                                  "<knownDevices><device id=\"1\" address=\"127.0.0.1\" "
                                  "port=\"%1\"/></knownDevices></settings>")
                       .arg(codecPort)
                       .toUtf8());
        file.close();
    }
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(configuration, options);
    server.textFieldsFile = directory + QStringLiteral("/TarvoManSvr.TextFields.xml");
    server.listeningPort = 0;
    server.start();
    reportPort(reportFd, server.listener.serverPort());
    ::close(reportFd);
    // The text fields an operator sets go to every operator; relayed here
    // as the device does it, 40 of 1 MiB after a start signal (SIGUSR1).
    static std::atomic<bool> go{false};
    ::signal(SIGUSR1, [](int) { go = true; });
    int relayed = 0;
    QTimer relay;
    CommandMessage body(CommandMessage::EventKind);
    body.setField("eventType", "textField");
    body.setField("id", "1");
    QObject::connect(&relay, &QTimer::timeout, &relay, [&] {
        if (!go || scenario != 1 || relayed >= 40)
            return;
        body.setField("text", std::string(std::size_t(mebibyte), char('a' + relayed % 26)));
        server.broadcast(RpcMessage::createSignal(body));
        ++relayed;
    });
    relay.start(50);
    std::_Exit(app.exec());
}

// A hostile peer on a plain socket.
class RawPeer
{
public:
    RawPeer(quint16 port, int receiveBuffer)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    }
    ~RawPeer() { ::close(fd); }

    // Sends frames back to back, repeating one frame count times.
    void pump(const QByteArray &frame, qint64 end)
    {
        while (sent < end) {
            const qint64 at = sent % frame.size();
            const qint64 left = qMin(end - sent, frame.size() - at);
            const ssize_t n = ::send(fd, frame.constData() + at,
                                     std::size_t(qMin<qint64>(left, 1024 * 1024)),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }
    void drain()
    {
        char block[65536];
        while (::recv(fd, block, sizeof(block), MSG_DONTWAIT) > 0) {
        }
    }

    int fd = -1;
    qint64 sent = 0;
};

qint64 residentMiB(pid_t pid)
{
    const qint64 kb = statusKb(pid, "VmRSS:");
    return kb < 0 ? -1 : kb / 1024;
}

void BM_ServerHostile(benchmark::State &state)
{
    const int scenario = int(state.range(0));
    QTemporaryDir directory;
    quint16 codecPort = 0;
    const int codec = silentCodec(codecPort);
    std::vector<quint16> ports;
    const pid_t pid = forkReportingPorts(
        [&](int fd) { runServer(fd, directory.path(), codecPort, scenario); }, 1, ports);
    if (pid < 0) {
        state.SkipWithError("no server");
        return;
    }
    const quint16 port = ports.front();
    HeartbeatThread operators(port, heartbeatOperators);
    operators.start();
    while (operators.connected < heartbeatOperators)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<std::unique_ptr<RawPeer>> peers;
    QByteArray frame;
    qint64 perPeer = 0;
    switch (scenario) {
    case 1:
        for (int i = 0; i < 30; ++i)
            peers.push_back(std::make_unique<RawPeer>(port, 4096));
        break;
    case 2: {
        std::string body = "PARAM;target:general;GET:heartbeat;pad:";
        body.resize(std::size_t(rpcMaxFrameLength - rpcFrameHeaderSize), 'x');
        frame = frameOf(1, RpcMessage::RequestMessage, body);
        perPeer = frame.size() - 1;
        for (int i = 0; i < 40; ++i)
            peers.push_back(std::make_unique<RawPeer>(port, 0));
        break;
    }
    case 3: {
        std::string body = "PARAM;target:general;bulk:";
        body.resize(std::size_t(rpcMaxFrameLength - rpcFrameHeaderSize - 1), 'x');
        body += ';';
        frame = frameOf(1, RpcMessage::RequestMessage, body);
        perPeer = frame.size() * 10;
        peers.push_back(std::make_unique<RawPeer>(port, 0));
        break;
    }
    case 4: {
        std::string body = "PARAM;target:general;";
        while (body.size() + 12 < std::size_t(rpcMaxFrameLength - rpcFrameHeaderSize))
            body += "GET:abcdefg;";
        frame = frameOf(1, RpcMessage::RequestMessage, body);
        perPeer = frame.size() * 10;
        peers.push_back(std::make_unique<RawPeer>(port, 0));
        break;
    }
    case 5: {
        std::string body = "DO;target:device.1;action:setupCall;line:1;network:isdn;numbers:";
        body.resize(std::size_t(8 * mebibyte), '1');
        body += ';';
        frame = frameOf(1, RpcMessage::RequestMessage, body);
        perPeer = frame.size() * 60;
        peers.push_back(std::make_unique<RawPeer>(port, 0));
        break;
    }
    default:
        break;
    }

    for (auto _ : state) {
        const qint64 start = residentMiB(pid);
        qint64 peak = start;
        operators.measuring = true;
        if (scenario == 1)
            ::kill(pid, SIGUSR1);
        QElapsedTimer wall;
        wall.start();
        const qint64 runFor = scenario == 0 ? 4000 : 12000;
        while (wall.elapsed() < runFor) {
            bool done = scenario != 0;
            for (auto &peer : peers) {
                if (perPeer > 0)
                    peer->pump(frame, perPeer);
                if (scenario >= 3)
                    peer->drain();
                done = done && peer->sent >= perPeer;
            }
            peak = qMax(peak, residentMiB(pid));
            // The stream over, two more seconds to see it handled.
            if (done && scenario != 2 && scenario != 1 && wall.elapsed() > 2000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        operators.stopping = true;
        operators.wait();
        // What the server keeps once the hostile peers are gone.
        peers.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const qint64 end = residentMiB(pid);
        std::vector<qint64> all = operators.latencies;
        std::sort(all.begin(), all.end());
        state.SetIterationTime(double(wall.elapsed()) / 1000.0);
        state.counters["hb_p99_ms"] = latencyPercentileMs(all, 99);
        state.counters["hb_max_ms"] = latencyPercentileMs(all, 100);
        state.counters["hb_answered"] = double(all.size());
        state.counters["rss_start_mb"] = double(start);
        state.counters["rss_max_mb"] = double(peak);
        state.counters["rss_end_mb"] = double(end);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(codec);
}

} // namespace

BENCHMARK(BM_ServerHostile)
    ->ArgName("case")
    ->DenseRange(0, 5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
