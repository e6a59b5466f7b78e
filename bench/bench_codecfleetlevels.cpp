// Audio levels relayed by the server engine from a fleet of simulated codecs
// to operator clients, on loopback. Per fleet (100, 500 and 1,000 codecs):
// - a process of codecs (the simulated codec library, one listening port
//   each), each sending its levels at the period the server subscribes
//   (150 ms) once switched on; the switch-ons are spread over one period, as
//   a real fleet's send times are not aligned;
// - the server engine as the program runs it (its event loop, one link and
//   one audio-level socket per device, and the audio-level relay's threads),
//   held to the last three cores, which the three servers share: only one
//   fleet runs at a time.
// This process holds the operators: per server 50 RPC links, of which the
// first 5, 20 or 50 register a datagram port (the others port 0, none), and
// two threads that empty those ports.
// Every datagram carries its codec's index (txR) and a sequence number (txL);
// the codec process stamps each send with CLOCK_MONOTONIC, which is the same
// clock in every process, right after it left the socket, into shared memory;
// the operators stamp each receipt. From a 10-second window:
// - in/s: datagrams the codecs sent; out/s: datagrams the operators received;
// - lost: sends in the window times operators, less the receipts of them;
// - p50_ms, p99_ms: receipt less send, over every receipt;
// - server_cpu_pct: the server process's CPU time over the window, in percent
//   of one core; server_wait_pct: the time it was ready but its core was
//   taken by other work, which spoils the latencies of a busy machine;
// - ref_per_cpu_s: the physical reference, measured in the same run right
//   after the window with the codecs switched off: a plain loop in one
//   thread on a server core sending frames of the same size with one sendto
//   each to the same operator ports, in datagrams per CPU-second of that
//   thread; server_per_cpu_s: the server's datagrams out per CPU-second of
//   the whole process (receipt, checks, event and sends), and vs_ref_pct
//   the one in percent of the other.
#include "benchrun.h"
#include "benchsupport.h"
#include "codecprofile.h"
#include "codingparameters.h"
#include "rpcasynccalldata.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "rpcopenfilelimit.h"
#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int largestFleet = 1000;
constexpr int maxOperators = 50;
constexpr int maxSends = 2048; // per codec over the whole run
constexpr int maxReceipts = 120000; // per operator per window
constexpr qint64 warmUpNs = 1500000000;
constexpr qint64 windowNs = 10000000000;
constexpr qint64 drainNs = 500000000;

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Shared with the codec process; mapped before the fork.
struct Shared
{
    std::atomic<int> command {0}; // bumped for every new number of codecs
    std::atomic<int> activeCodecs {0};
    std::atomic<int> applied {0};
    qint64 sendTimes[largestFleet][maxSends];
};

// One codec process and one server per fleet size, all forked before this
// process has any Qt state, each server held to a core of its own; a run
// uses the fleet of its size, the others stay idle.
struct Fleet
{
    int size = 0;
    int cpu = 0;
    Shared *shared = nullptr;
    pid_t codecProcess = -1;
    pid_t serverProcess = -1;
    int serverReady = -1; // one byte arrives once every device is ready
    quint16 serverPort = 0;
    std::vector<quint16> codecPorts;
    std::vector<std::unique_ptr<RpcClientConnection>> links;
};
constexpr int fleetCount = 3;
constexpr int fleetSizes[fleetCount] = {100, 500, 1000};
Fleet fleets[fleetCount];

int lastCpu()
{
    return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}

// The servers take the last cores (other benchmarks hold theirs to the
// first), codecs and operators the rest.
int serverCpu(int fleet)
{
    return std::max(1, lastCpu() - fleet);
}

void pinLoad()
{
    pinTo(0, std::max(0, lastCpu() - 3));
}

// The codecs, until killed. Their ports go to the parent through the pipe.
[[noreturn]] void runCodecs(const Fleet &fleet, int output)
{
    pinLoad();
    Shared *shared = fleet.shared;
    const int fleetSize = fleet.size;
    rpcRaiseOpenFileLimit();
    qInstallMessageHandler(dropMessages);
    int argc = 1;
    char name[] = "codecfleetlevels";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<SimulatedCodec>> codecs;
    std::vector<int> nextSequence(fleetSize, 0);
    std::vector<bool> stamped(fleetSize, false);
    for (int i = 0; i < fleetSize; ++i) {
        auto codec = std::make_unique<SimulatedCodec>(CodecProfile());
        codec->setRecordingRequests(false);
        codec->setAudioLevels(0, i, -20, -21);
        reportPort(output, codec->listen(0) ? codec->port() : 0);
        codecs.push_back(std::move(codec));
    }
    ::close(output);

    // Switches codec i on and hooks the stamp behind its own send: slots run
    // in the order they were connected, and the codec's connection is made
    // when its timer is created.
    auto switchOn = [&](int i) {
        SimulatedCodec *codec = codecs[std::size_t(i)].get();
        codec->setSendingAudioLevels(true);
        if (stamped[std::size_t(i)])
            return;
        for (QTimer *timer : codec->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
            if (!timer->isActive() || timer->interval() != codec->audioLevelPeriod())
                continue;
            // A coarse timer would let the fleet's sends drift into bursts
            // on shared wake-ups; a real fleet's clocks are independent.
            timer->setTimerType(Qt::PreciseTimer);
            timer->start();
            QObject::connect(timer, &QTimer::timeout, codec, [&, i, codec] {
                const qint64 now = monotonicNs();
                int &sequence = nextSequence[std::size_t(i)];
                if (sequence < maxSends)
                    shared->sendTimes[i][sequence] = now;
                ++sequence;
                codec->setAudioLevels(sequence, i, -20, -21);
            });
            stamped[std::size_t(i)] = true;
        }
    };

    int seen = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        const int command = shared->command.load(std::memory_order_acquire);
        if (command == seen)
            return;
        seen = command;
        const int active = shared->activeCodecs.load();
        for (auto &codec : codecs)
            codec->setSendingAudioLevels(false);
        for (int i = 0; i < active; ++i)
            QTimer::singleShot(150 * i / active, Qt::PreciseTimer, &poll, [&, i] { switchOn(i); });
        QTimer::singleShot(200, &poll, [&, command] { shared->applied.store(command); });
    });
    poll.start(10);
    app.exec();
    _exit(0);
}

bool startCodecs(Fleet &fleet)
{
    fleet.codecProcess = forkReportingPorts([&fleet](int fd) { runCodecs(fleet, fd); },
                                            fleet.size, fleet.codecPorts);
    return fleet.codecProcess > 0;
}

// The server, until killed: reports its port, then one byte once every
// device is ready.
[[noreturn]] void runServer(const Fleet &fleet, int output)
{
    pinTo(serverCpu(fleetCount - 1), lastCpu());
    const int fleetSize = fleet.size;
    rpcRaiseOpenFileLimit();
    qInstallMessageHandler(dropMessages);
    int argc = 1;
    char name[] = "codecfleetlevels_server";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TarvoServer server;
    server.listeningPort = 0;
    server.codingPresets.insert(QStringLiteral("G722"),
                                CodingParameters::fromText(QStringLiteral("G722")));
    const std::vector<quint16> datagramPorts = freeDatagramPorts(fleetSize);
    for (int i = 0; i < fleetSize; ++i) {
        auto *device = new TarvoDevice(i + 1, &server);
        device->setPort(fleet.codecPorts[std::size_t(i)]);
        device->setDatagramPort(datagramPorts[std::size_t(i)]);
        server.devices.insert(quint32(i + 1), device);
    }
    bool reported = false;
    QObject::connect(&server, &TarvoServer::deviceChanged, &server, [&](const TarvoDevice &) {
        if (reported)
            return;
        for (const TarvoDevice *device : std::as_const(server.devices)) {
            if (device->deviceState != TarvoDevice::Ready)
                return;
        }
        reported = true;
        const char ready = 1;
        if (::write(output, &ready, 1) != 1)
            std::_Exit(1);
        ::close(output);
    });
    server.start();
    reportPort(output, server.listener.serverPort());
    std::_Exit(app.exec());
}

bool startServer(Fleet &fleet)
{
    // The pipe stays open for the byte that says every device is ready.
    fleet.serverProcess =
        forkWithPipe([&fleet](int fd) { runServer(fleet, fd); }, &fleet.serverReady);
    std::vector<quint16> port;
    if (fleet.serverProcess < 0 || !readPorts(fleet.serverReady, 1, port))
        return false;
    fleet.serverPort = port.front();
    return true;
}

bool waitForDevices(Fleet &fleet)
{
    char ready = 0;
    const bool ok = ::read(fleet.serverReady, &ready, 1) == 1;
    ::close(fleet.serverReady);
    return ok;
}

// Time the process was ready to run but waited for its core, which other
// work on the machine takes from it.
qint64 processWaitNs(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/schedstat", int(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return 0;
    long long running = 0;
    long long waiting = 0;
    if (std::fscanf(file, "%lld %lld", &running, &waiting) != 2)
        waiting = 0;
    std::fclose(file);
    return qint64(waiting);
}

qint64 processCpuNs(pid_t pid)
{
    clockid_t clock;
    timespec now {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Receipt
{
    qint32 codec;
    qint32 sequence;
    qint64 time;
};

std::atomic<qint64> windowStart {0};
std::atomic<qint64> windowEnd {0};
std::atomic<bool> stopping {false};

// One operator's datagram port and its receipts.
struct OperatorPort
{
    int fd = -1;
    quint16 port = 0;
    std::vector<Receipt> receipts = std::vector<Receipt>(maxReceipts);
    std::atomic<int> count {0};

    bool open()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        const int buffer = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            return false;
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        return true;
    }

    static bool field(const char *data, std::size_t size, const char *key, int &value)
    {
        const void *at = memmem(data, size, key, std::strlen(key));
        if (!at)
            return false;
        value = int(std::strtol(static_cast<const char *>(at) + std::strlen(key), nullptr, 10));
        return true;
    }

    // Takes what is queued; false when nothing was.
    bool drain()
    {
        char data[2048];
        bool any = false;
        for (;;) {
            const ssize_t size = ::recv(fd, data, sizeof(data) - 1, 0);
            if (size <= 0)
                return any;
            any = true;
            const qint64 now = monotonicNs();
            if (now < windowStart.load(std::memory_order_relaxed)
                || now > windowEnd.load(std::memory_order_relaxed))
                continue;
            data[size] = 0;
            Receipt receipt {-1, -1, now};
            if (!field(data, std::size_t(size), ";txR:", receipt.codec)
                || !field(data, std::size_t(size), ";txL:", receipt.sequence))
                continue;
            const int at = count.load(std::memory_order_relaxed);
            if (at < maxReceipts) {
                receipts[std::size_t(at)] = receipt;
                count.store(at + 1, std::memory_order_release);
            }
        }
    }
};

// The readers poll their ports without sleeping: a sleeping receiver on
// loopback makes every send pay for its wake-up in the sender's (the
// server's) CPU time, which a send to another host does not.
constexpr int readerThreads = 2;
std::vector<std::thread> readers;

std::vector<std::unique_ptr<OperatorPort>> operatorPorts;

void waitFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool connectOperators()
{
    for (int i = 0; i < maxOperators; ++i) {
        auto port = std::make_unique<OperatorPort>();
        if (!port->open())
            return false;
        operatorPorts.push_back(std::move(port));
        for (Fleet &fleet : fleets) {
            auto link = std::make_unique<RpcClientConnection>();
            link->connect(QStringLiteral("127.0.0.1"), fleet.serverPort);
            fleet.links.push_back(std::move(link));
        }
    }
    for (int r = 0; r < readerThreads; ++r) {
        readers.emplace_back([r] {
            pinLoad();
            while (!stopping.load(std::memory_order_relaxed)) {
                for (std::size_t i = std::size_t(r); i < operatorPorts.size(); i += readerThreads)
                    operatorPorts[i]->drain();
            }
        });
    }
    for (int tries = 0; tries < 500; ++tries) {
        bool all = true;
        for (const Fleet &fleet : fleets) {
            for (const auto &link : fleet.links)
                all = all && link->state == RpcConnection::ConnectedState;
        }
        if (all)
            return true;
        waitFor(10);
    }
    return false;
}

// The first `count` operators register their datagram ports, the rest none.
bool registerOperators(Fleet &fleet, int count)
{
    std::vector<RpcAsyncCall> calls;
    for (int i = 0; i < maxOperators; ++i) {
        const int port = i < count ? operatorPorts[std::size_t(i)]->port : 0;
        const std::string text = "PARAM;target:general;datagramPort:" + std::to_string(port) + ";";
        calls.push_back(fleet.links[std::size_t(i)]->asyncCall(
            RpcMessage::createRequest(CommandMessage(std::string_view(text))), rpcDefaultTimeout));
    }
    for (int tries = 0; tries < 500; ++tries) {
        if (std::all_of(calls.begin(), calls.end(), [](auto &c) { return c.isFinished(); }))
            break;
        waitFor(10);
    }
    return std::all_of(calls.begin(), calls.end(), [](const RpcAsyncCall &c) {
        return RpcMessage::fromAsyncCall(c).body.value("return") == "OK";
    });
}

bool switchCodecs(Fleet &fleet, int count)
{
    Shared *shared = fleet.shared;
    shared->activeCodecs.store(count);
    const int command = shared->command.fetch_add(1) + 1;
    for (int tries = 0; tries < 500; ++tries) {
        if (shared->applied.load() == command)
            return true;
        waitFor(10);
    }
    return false;
}

// The physical reference: frames of the given size sent with one plain
// sendto each, round robin to the operators' ports, for about a second, in
// one thread on the given core; datagrams per CPU-second of that thread.
double plainSendRate(int cpu, int operators, int frameSize)
{
    double rate = 0;
    std::thread sender([&] {
        pinTo(cpu, cpu);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return;
        std::vector<sockaddr_in> targets;
        targets.resize(std::size_t(operators));
        for (int o = 0; o < operators; ++o) {
            targets[std::size_t(o)].sin_family = AF_INET;
            targets[std::size_t(o)].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            targets[std::size_t(o)].sin_port = htons(operatorPorts[std::size_t(o)]->port);
        }
        const std::vector<char> frame(std::size_t(frameSize), 'x');
        const qint64 cpuBefore = threadCpuNanoseconds();
        const qint64 until = monotonicNs() + 1000000000;
        qint64 sent = 0;
        while (monotonicNs() < until) {
            for (const sockaddr_in &target : targets) {
                sent += ::sendto(fd, frame.data(), frame.size(), 0,
                                 reinterpret_cast<const sockaddr *>(&target), sizeof target) > 0;
            }
        }
        const qint64 cpu = threadCpuNanoseconds() - cpuBefore;
        ::close(fd);
        rate = cpu > 0 ? double(sent) / (double(cpu) / 1e9) : 0;
    });
    sender.join();
    return rate;
}

// The size of an audioLevels frame as the server sends it.
int levelsFrameSize()
{
    CommandMessage body(CommandMessage::EventKind);
    for (const char *key : {"eventType", "rxL", "rxR", "source", "txL", "txR"})
        body.setField(key, "-100");
    body.setField("source", "device.1000");
    body.setField("eventType", "audioLevels");
    return int(RpcMessage::createSignal(body).toByteArray().size());
}

void BM_LevelRelay(benchmark::State &state)
{
    const int codecs = int(state.range(0));
    const int operators = int(state.range(1));
    Fleet *chosen = nullptr;
    for (Fleet &fleet : fleets)
        chosen = fleet.size == codecs ? &fleet : chosen;
    if (!chosen) {
        state.SkipWithError("no fleet of that size");
        return;
    }
    Fleet &fleet = *chosen;
    const Shared *shared = fleet.shared;
    for (auto _ : state) {
        for (auto &port : operatorPorts)
            port->count.store(0);
        if (!registerOperators(fleet, operators) || !switchCodecs(fleet, codecs)) {
            state.SkipWithError("set-up failed");
            return;
        }
        const qint64 start = monotonicNs() + warmUpNs;
        const qint64 end = start + windowNs;
        windowStart.store(start);
        windowEnd.store(end + drainNs);
        waitFor(int((start - monotonicNs()) / 1000000));
        const qint64 cpuBefore = processCpuNs(fleet.serverProcess);
        const qint64 waitBefore = processWaitNs(fleet.serverProcess);
        const qint64 wallBefore = monotonicNs();
        waitFor(int((end - wallBefore) / 1000000));
        const qint64 cpu = processCpuNs(fleet.serverProcess) - cpuBefore;
        const qint64 waited = processWaitNs(fleet.serverProcess) - waitBefore;
        const qint64 wall = monotonicNs() - wallBefore;
        waitFor(int(drainNs / 1000000) + 100);
        state.SetIterationTime(double(wall) / 1e9);

        // The sends of the window, and each one's receipts.
        qint64 sent = 0;
        for (int c = 0; c < codecs; ++c) {
            for (int s = 0; s < maxSends; ++s) {
                const qint64 t = shared->sendTimes[c][s];
                sent += t >= start && t < end ? 1 : 0;
            }
        }
        std::vector<qint64> latencies;
        latencies.reserve(std::size_t(sent) * std::size_t(operators));
        bool overflow = false;
        for (int o = 0; o < operators; ++o) {
            const OperatorPort &port = *operatorPorts[std::size_t(o)];
            const int count = port.count.load(std::memory_order_acquire);
            overflow = overflow || count >= maxReceipts;
            for (int r = 0; r < count; ++r) {
                const Receipt &receipt = port.receipts[std::size_t(r)];
                if (receipt.codec < 0 || receipt.codec >= codecs || receipt.sequence < 0
                    || receipt.sequence >= maxSends)
                    continue;
                const qint64 t = shared->sendTimes[receipt.codec][receipt.sequence];
                if (t >= start && t < end)
                    latencies.push_back(receipt.time - t);
            }
        }
        std::sort(latencies.begin(), latencies.end());
        const double seconds = double(end - start) / 1e9;
        const std::size_t n = latencies.size();
        state.counters["in/s"] = double(sent) / seconds;
        state.counters["out/s"] = double(n) / seconds;
        state.counters["lost"] = double(sent * operators - qint64(n));
        state.counters["p50_ms"] = latencyPercentileMs(latencies, 50);
        state.counters["p99_ms"] = latencyPercentileMs(latencies, 99);
        state.counters["server_cpu_pct"] = 100.0 * double(cpu) / double(wall);
        state.counters["server_wait_pct"] = 100.0 * double(waited) / double(wall);
        const double serverCpuSeconds = double(cpu) / 1e9;
        const double outPerCpuSecond = serverCpuSeconds > 0
            ? double(n) * (double(wall) / double(end - start)) / serverCpuSeconds
            : 0;
        switchCodecs(fleet, 0);
        waitFor(300);
        const double reference = plainSendRate(fleet.cpu, operators, levelsFrameSize());
        state.counters["server_per_cpu_s"] = outPerCpuSecond;
        state.counters["ref_per_cpu_s"] = reference;
        state.counters["vs_ref_pct"] = reference > 0 ? 100.0 * outPerCpuSecond / reference : 0;
        if (overflow)
            state.SkipWithError("receipt buffer full");
    }
}

// The fleet the server is sized for first, then the growth with each.
BENCHMARK(BM_LevelRelay)
    ->ArgNames({"codecs", "operators"})
    ->Args({1000, 20})
    ->Args({100, 5})
    ->Args({100, 20})
    ->Args({100, 50})
    ->Args({500, 5})
    ->Args({500, 20})
    ->Args({500, 50})
    ->Args({1000, 5})
    ->Args({1000, 50})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The children are forked before this process has any Qt state.
    for (int f = 0; f < fleetCount; ++f) {
        Fleet &fleet = fleets[f];
        fleet.size = fleetSizes[f];
        fleet.cpu = serverCpu(f);
        void *memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return 1;
        fleet.shared = new (memory) Shared;
        if (!startCodecs(fleet) || !startServer(fleet)) {
            std::fprintf(stderr, "the simulated codecs or the server did not start\n");
            return 1;
        }
    }
    for (Fleet &fleet : fleets) {
        if (!waitForDevices(fleet)) {
            std::fprintf(stderr, "the devices did not get ready\n");
            return 1;
        }
    }
    pinLoad();
    rpcRaiseOpenFileLimit();
    qInstallMessageHandler(dropMessages);
    QCoreApplication app(argc, argv);
    int status = 0;
    if (connectOperators()) {
        status = BenchSupport::runBenchmarks(argc, argv);
    } else {
        std::fprintf(stderr, "the operators did not connect\n");
        status = 1;
    }
    stopping = true;
    for (std::thread &reader : readers)
        reader.join();
    for (auto &port : operatorPorts)
        ::close(port->fd);
    for (Fleet &fleet : fleets) {
        fleet.links.clear();
        ::kill(fleet.serverProcess, SIGTERM);
        ::waitpid(fleet.serverProcess, nullptr, 0);
        ::kill(fleet.codecProcess, SIGTERM);
        ::waitpid(fleet.codecProcess, nullptr, 0);
    }
    return status;
}
