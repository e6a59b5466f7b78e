// The operator client's event loop under a flood of foreign datagrams. Four
// forked processes send audio-level frames from 127.0.0.2 (not the server's
// address) to the client's datagram port at 400,000/s together, in bursts
// of one millisecond's share; another forked process plays the server: it answers
// every request on its link with "PARAM;return:OK;". This process runs the
// client's link with a heartbeat every 500 ms (time-out 5 s, as the window
// asks) and a 5-ms timer whose lateness shows how long the event loop is
// held. The datagram port is read by one of:
// - bare_drain: a bare QUdpSocket that reads every datagram and drops it,
//   the reference;
// - whole_decode: every datagram decoded in one drain loop before its sender
//   is looked at (the client's former reading);
// - client: the client's link (TarvoClient) as the program runs it.
// From a 10-second window:
// - loop_p99_ms, loop_max_ms: lateness of the 5-ms timer's ticks;
// - hb_p99_ms, hb_missed: heartbeat answer times, and heartbeats that timed
//   out or were not answered by the window's end;
// - read/s: datagrams taken from the socket (bare_drain and whole_decode);
// - flood/s: datagrams the flooding process sent (the system drops what
//   the socket has no room for).
#include "audiolevelsevent.h"
#include "benchrun.h"
#include "benchsupport.h"
#include "rpcasynccallwatcher.h"
#include "rpcmessage.h"
#include "tarvoclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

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
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int floodPerSecond = 400000;
// The flood is shared by this many processes, so that one core's speed does
// not limit it.
constexpr int floodProcesses = 4;
constexpr qint64 warmUpMs = 1000;
constexpr qint64 windowMs = 10000;
constexpr int tickMs = 5;
constexpr int heartbeatMs = 500;

quint16 linkPort = 0;
quint16 datagramPort = 0;

// Datagrams the flooding process has sent, in memory it shares with this one.
std::atomic<qint64> *floodSent = nullptr;

[[noreturn]] void floodDatagrams(int reportFd)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
    if (sender < 0 || ::bind(sender, reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0)
        ::_exit(1);
    reportPort(reportFd, 1);
    sockaddr_in client {};
    client.sin_family = AF_INET;
    client.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    client.sin_port = htons(datagramPort);
    AudioLevelsEvent levels;
    levels.txLeft = "30";
    levels.txRight = "31";
    levels.rxLeft = "32";
    levels.rxRight = "33";
    const QByteArray frame = RpcMessage::createSignal(levels.body(2)).toByteArray();
    // One millisecond's share in as few system calls as the system takes.
    constexpr int perMillisecond = floodPerSecond / 1000 / floodProcesses;
    iovec data {const_cast<char *>(frame.constData()), size_t(frame.size())};
    std::vector<mmsghdr> messages(perMillisecond);
    for (mmsghdr &message : messages) {
        message = mmsghdr {};
        message.msg_hdr.msg_name = &client;
        message.msg_hdr.msg_namelen = sizeof(client);
        message.msg_hdr.msg_iov = &data;
        message.msg_hdr.msg_iovlen = 1;
    }
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        // Refused while no socket is bound there: the next burst tries again.
        int sent = 0;
        while (sent < perMillisecond) {
            const int count = ::sendmmsg(sender, messages.data() + sent,
                                         unsigned(perMillisecond - sent), MSG_DONTWAIT);
            if (count <= 0)
                break;
            sent += count;
        }
        floodSent->fetch_add(sent, std::memory_order_relaxed);
        next.tv_nsec += 1000000;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// The server's part: links one after the other; every request answered.
[[noreturn]] void playServer(int reportFd)
{
    pinTo(5, 5);
    quint16 port = 0;
    const int listener = listenOnLoopback(port);
    reportPort(reportFd, port);
    for (;;) {
        const int link = ::accept(listener, nullptr, nullptr);
        if (link < 0)
            continue;
        std::vector<char> frame(rpcFrameHeaderSize);
        while (readAll(link, frame.data(), rpcFrameHeaderSize)) {
            const RpcFrameHeader header = RpcFrameHeader::read(frame.data());
            if (header.length < quint32(rpcFrameHeaderSize) || header.length > rpcMaxFrameLength)
                break;
            frame.resize(header.length);
            if (!readAll(link, frame.data() + rpcFrameHeaderSize,
                           header.length - rpcFrameHeaderSize))
                break;
            if (header.type != RpcMessage::RequestMessage)
                continue;
            QByteArray answer;
            rpcAppendFrame(answer, header.id, RpcMessage::ResponseMessage, 0, "PARAM;return:OK;");
            if (::write(link, answer.constData(), size_t(answer.size())) != answer.size())
                break;
        }
        ::close(link);
    }
}

double percentile(std::vector<qint64> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return double(values.at(index));
}

enum Reader { BareDrain, WholeDecode, Client };

void BM_ClientDatagramFlood(benchmark::State &state)
{
    const Reader reader = Reader(state.range(0));
    TarvoClient client;
    client.address = QStringLiteral("127.0.0.1");
    client.port = linkPort;
    client.datagramPort = reader == Client ? datagramPort : 0;
    const QHostAddress server(QStringLiteral("127.0.0.1"));

    qint64 read = 0;
    QUdpSocket socket;
    if (reader != Client) {
        if (!socket.bind(QHostAddress::AnyIPv4, datagramPort)) {
            state.SkipWithError("the datagram port is taken");
            return;
        }
        QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                ++read;
                if (reader == BareDrain || datagram.data().isEmpty())
                    continue;
                const RpcMessage message = RpcMessage::fromByteArray(datagram.data());
                if (message.type == RpcMessage::SignalMessage
                    && datagram.senderAddress().isEqual(server,
                                                        QHostAddress::ConvertV4MappedToIPv4)) {
                    benchmark::DoNotOptimize(message);
                }
            }
        });
    }
    client.connect();
    if (!runUntil([&] { return client.state() == RpcConnection::ConnectedState; }, 5000)) {
        state.SkipWithError("the link did not connect");
        return;
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> lateness;
    qint64 lastTick = -1;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            lateness.push_back(std::max<qint64>(0, now - lastTick - qint64(tickMs) * 1000000));
        lastTick = now;
    });

    std::vector<qint64> answers;
    qint64 missed = 0;
    qint64 pending = 0;
    QObject::connect(&client, &TarvoClient::handleResponse, [&](const RpcMessage &message) {
        --pending;
        if (message.errorCode != 0)
            ++missed;
    });
    QTimer heartbeat;
    heartbeat.setInterval(heartbeatMs);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 sentAt = clock.nsecsElapsed();
        const RpcAsyncCall call = client.sendRequest(QStringLiteral("PARAM;GET:heartbeat;"), 5);
        if (call.errorCode() != 0) {
            ++missed;
            return;
        }
        ++pending;
        auto *watcher = new RpcAsyncCallWatcher(call, &client);
        QObject::connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                         [&, sentAt](RpcAsyncCallWatcher *done) {
                             if (done->errorCode() == 0)
                                 answers.push_back(clock.nsecsElapsed() - sentAt);
                             done->deleteLater();
                         });
    });
    runFor(warmUpMs);

    for (auto _ : state) {
        lateness.clear();
        answers.clear();
        missed = 0;
        pending = 0;
        lastTick = -1;
        const qint64 readBefore = read;
        const qint64 sentBefore = floodSent->load();
        ticker.start();
        heartbeat.start();
        QElapsedTimer wall;
        wall.start();
        runFor(windowMs);
        heartbeat.stop();
        ticker.stop();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        // Heartbeats still out at the window's end count as missed.
        runFor(200);
        state.SetIterationTime(seconds);
        state.counters["loop_p99_ms"] = percentile(lateness, 0.99) / 1e6;
        state.counters["loop_max_ms"] = percentile(lateness, 1.0) / 1e6;
        state.counters["hb_p99_ms"] = percentile(answers, 0.99) / 1e6;
        state.counters["hb_missed"] = double(missed + std::max<qint64>(0, pending));
        state.counters["read/s"] = double(read - readBefore) / seconds;
        state.counters["flood/s"] = double(floodSent->load() - sentBefore) / seconds;
    }
    client.disconnect();
}

BENCHMARK(BM_ClientDatagramFlood)
    ->ArgName("bare_drain0_whole_decode1_client2")
    ->Arg(BareDrain)
    ->Arg(WholeDecode)
    ->Arg(Client)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The helpers are forked before this process has any Qt state.
    void *shared = ::mmap(nullptr, sizeof(std::atomic<qint64>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 1;
    floodSent = new (shared) std::atomic<qint64>(0);
    datagramPort = freeDatagramPorts(1).front();
    std::vector<quint16> ports;
    const pid_t serverPid = forkReportingPorts(playServer, 1, ports);
    std::vector<pid_t> flooders;
    for (int i = 0; i < floodProcesses; ++i) {
        std::vector<quint16> ready;
        flooders.push_back(forkReportingPorts(floodDatagrams, 1, ready));
    }
    if (serverPid < 0 || datagramPort == 0
        || std::find(flooders.begin(), flooders.end(), pid_t(-1)) != flooders.end()) {
        std::fprintf(stderr, "the helper processes did not start\n");
        return 1;
    }
    linkPort = ports.front();
    pinTo(0, 4);
    qInstallMessageHandler(dropMessages);
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        status = BenchSupport::runBenchmarks(argc, argv);
    }
    for (const pid_t flooder : flooders)
        ::kill(flooder, SIGTERM);
    ::kill(serverPid, SIGTERM);
    for (const pid_t flooder : flooders)
        ::waitpid(flooder, nullptr, 0);
    ::waitpid(serverPid, nullptr, 0);
    return status;
}
