// Refused operator links against allowed ones: a TarvoServer in a child
// process that allows operators from 127.0.0.1 only; a bystander operator
// from 127.0.0.1 sends a heartbeat every 10 ms and waits for its answer,
// while
//   0 reference: nothing else happens;
//   1 flood: connections from 127.0.0.2 arrive at 5,000 a second, each
//     refused by the server.
// Reported: the bystander's heartbeat latency (p99 and max, ms), the refused
// connections made per second, and the server's CPU share.
#include "benchsupport.h"
#include "rpcmessage.h"
#include "serveroptions.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

// Measures how far refusing links disturbs an operator that is allowed in. The server runs in a
// forked child and reports its port through a descriptor; in the parent one thread sends
// heartbeats and, in the flood case, another opens and resets links from a second loopback
// address. The main thread sleeps for the measuring time, sets the shared stop flag and joins both
// threads, and only then reads the latencies and the count they filled.
constexpr int floodPerSecond = 5000;
constexpr qint64 measureMs = 5000;

// The child's whole life: writes a configuration, starts the server, reports the port and enters
// the event loop. It ends in _Exit, so that it never returns into the benchmark code it was forked
// from.
[[noreturn]] void runServer(int reportFd, const QString &directory)
{
    int argc = 1;
    char name[] = "bench_serverrefusals_engine";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    const QString configuration = directory + QStringLiteral("/TarvoManSvr.xml");
    QFile file(configuration);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("<?xml version=\"1.0\"?><settings version=\"1\">"
                   "<server allowedOperators=\"127.0.0.1\"/></settings>");
        file.close();
    }
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(configuration, options);
    // Set after the configuration is read, so that nothing in it can override the value. Port 0
    // lets the system pick a free one, which is known only after start() and is then reported to
    // the parent.
    server.listeningPort = 0;
    server.start();
    reportPort(reportFd, server.listener.serverPort());
    ::close(reportFd);
    std::_Exit(app.exec());
}

// Takes address and port in host byte order and converts them. INADDR_LOOPBACK + 1 thus gives
// 127.0.0.2.
sockaddr_in loopback(quint32 address, quint16 port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

// The allowed operator: one heartbeat every 10 ms, each answer awaited.
void bystander(quint16 port, const std::atomic<bool> &stopping, std::vector<qint64> &latencies)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in server = loopback(INADDR_LOOPBACK, port);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0) {
        ::close(fd);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    qint32 id = 0;
    while (!stopping) {
        QByteArray frame;
        rpcAppendFrame(frame, ++id, RpcMessage::RequestMessage, 0,
                       "PARAM;target:general;GET:heartbeat;");
        // Latency runs from just before the send until the last byte of the answer's body is read,
        // in nanoseconds.
        const qint64 sentAt = clock.nsecsElapsed();
        if (::send(fd, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
            break;
        char head[rpcFrameHeaderSize];
        if (!readAll(fd, head, sizeof head))
            break;
        const RpcFrameHeader header = RpcFrameHeader::read(head);
        // header.length includes the header, which has been read already, so only the rest is
        // fetched. Left unread, it would be taken for the next header.
        std::vector<char> body(header.length - rpcFrameHeaderSize);
        if (!body.empty() && !readAll(fd, body.data(), body.size()))
            break;
        latencies.push_back(clock.nsecsElapsed() - sentAt);
        // Sleeps for what is left of the 10 ms since the send: 7 ms after an answer that took 3
        // ms. After one that took 12 ms the target lies in the past and the next heartbeat goes
        // out at once. Five seconds thus give about 500 heartbeats at best, and fewer when answers
        // are slow.
        std::this_thread::sleep_until(std::chrono::steady_clock::now()
                                      + std::chrono::nanoseconds(10'000'000 - (clock.nsecsElapsed() - sentAt)));
    }
    ::close(fd);
}

// Connections from a stranger, paced to floodPerSecond, each reset at once
// on this side too, so that no closing state holds a port.
void flood(quint16 port, const std::atomic<bool> &stopping, std::atomic<quint64> &made)
{
    const sockaddr_in server = loopback(INADDR_LOOPBACK, port);
    const sockaddr_in stranger = loopback(INADDR_LOOPBACK + 1, 0);
    auto next = std::chrono::steady_clock::now();
    // 1,000,000 / 5,000 gives 200 microseconds between links. The deadlines are added up from the
    // start, not from each wake-up, so a slow connect is followed by quicker ones until the pace
    // is regained.
    const auto gap = std::chrono::microseconds(1'000'000 / floodPerSecond);
    while (!stopping) {
        next += gap;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Linger switched on with a time of 0 makes close() send a reset.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        // Binding first sets the source address the server sees; port 0 leaves the port to the
        // system. connect() succeeds once the kernel has completed the handshake, so the count is
        // of links opened, whatever the server does with them afterwards.
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&stranger), sizeof stranger) == 0
            && ::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0)
            ++made;
        ::close(fd);
        std::this_thread::sleep_until(next);
    }
}

void BM_ServerRefusals(benchmark::State &state)
{
    const bool flooding = state.range(0) == 1;
    QTemporaryDir directory;
    std::vector<quint16> ports;
    // The fork comes before any thread is started here, since a child gets only the thread that
    // called fork.
    const pid_t pid =
        forkReportingPorts([&](int fd) { runServer(fd, directory.path()); }, 1, ports);
    if (pid < 0) {
        state.SkipWithError("no server");
        return;
    }
    const quint16 port = ports.front();
    for (auto _ : state) {
        std::atomic<bool> stopping{false};
        std::atomic<quint64> made{0};
        std::vector<qint64> latencies;
        std::thread measured(bystander, port, std::cref(stopping), std::ref(latencies));
        std::thread flooder;
        if (flooding)
            flooder = std::thread(flood, port, std::cref(stopping), std::ref(made));
        // Taken after the server has started, so that its start-up does not count.
        const qint64 cpuBefore = processCpuNanoseconds(pid);
        QElapsedTimer wall;
        wall.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(measureMs));
        // Both threads must have ended before latencies is sorted and made is read.
        stopping = true;
        measured.join();
        if (flooder.joinable())
            flooder.join();
        const double seconds = double(wall.elapsed()) / 1000.0;
        std::sort(latencies.begin(), latencies.end());
        state.SetIterationTime(seconds);
        state.counters["hb_p99_ms"] = latencyPercentileMs(latencies, 99);
        state.counters["hb_max_ms"] = latencyPercentileMs(latencies, 100);
        state.counters["hb_answered"] = double(latencies.size());
        state.counters["refused_per_s"] = double(made.load()) / seconds;
        // Nanoseconds of CPU time divided by 1e7 and by the seconds give percent of one core: 1 s
        // of CPU time over 5 s is 1e9 / 1e7 / 5 = 20.
        state.counters["server_cpu_pct"] =
            double(processCpuNanoseconds(pid) - cpuBefore) / 1e7 / seconds;
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

BENCHMARK(BM_ServerRefusals)
    ->ArgName("flood")
    ->DenseRange(0, 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
