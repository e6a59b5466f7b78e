// Dial and hang-up round trips through the server engine: 100 simulated
// codecs in one child process, a TarvoServer with one device per codec in
// another (held to one core, writing its call history to a file), and 20
// operator connections in this process, spread over 4 threads, each keeping
// one request in flight on each of its 5 devices: a dial ("setupCall"), then
// the hang-up of the call it opened, and so on.
// The codecs play every call's events, which the server follows as well.
// Reported: round trips per second, median and 99th-percentile latency at
// the operator, the same for the codecs asked directly (their own answer
// time), the difference the server adds, the server's and the codecs' CPU
// and the busiest load thread's CPU (near 1, the load side limits the run).
#include "benchrun.h"
#include "benchsupport.h"
#include "codecactions.h"
#include "rpcasynccalldata.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int codecCount = 100;
constexpr int operatorCount = 20;
constexpr int devicesPerOperator = codecCount / operatorCount;
constexpr int serverCpu = 0;
constexpr int codecCpu = 1;
constexpr qint64 measureNs = 3000000000;

pid_t codecPid = -1;
pid_t serverPid = -1;
quint16 serverPort = 0;
std::vector<quint16> codecPorts;

[[noreturn]] void runCodecs(int reportFd)
{
    pinTo(codecCpu, codecCpu);
    int argc = 1;
    char name[] = "bench_codecs";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    std::vector<std::unique_ptr<SimulatedCodec>> codecs;
    for (int i = 0; i < codecCount; ++i) {
        codecs.push_back(std::make_unique<SimulatedCodec>());
        codecs.back()->setRecordingRequests(false);
        reportPort(reportFd, codecs.back()->listen(0) ? codecs.back()->port() : 0);
    }
    ::close(reportFd);
    std::_Exit(app.exec());
}

[[noreturn]] void runServer(int reportFd)
{
    pinTo(serverCpu, serverCpu);
    int argc = 1;
    char name[] = "bench_server_engine";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    TarvoServer server;
    server.listeningPort = 0;
    // Every released call is written to the history file, as the program does.
    QTemporaryDir dir;
    server.callHistory.fileName = dir.filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    server.password = QStringLiteral("bench");
    for (int i = 0; i < codecCount; ++i) {
        auto *device = new TarvoDevice(i + 1, &server);
        device->setPort(codecPorts[std::size_t(i)]);
        device->setDatagramPort(0);
        server.devices.insert(quint32(i + 1), device);
    }
    server.start();
    auto ready = [&server] {
        for (const TarvoDevice *device : std::as_const(server.devices)) {
            if (device->deviceState < TarvoDevice::Ready || !device->commands().isEmpty())
                return false;
        }
        return true;
    };
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    reportPort(reportFd, server.listener.serverPort());
    ::close(reportFd);
    std::_Exit(app.exec());
}

// One link that keeps one dial or hang-up in flight per target: either an
// operator's link to the server (targets are devices) or a direct link to
// one codec (the one target is the codec itself). With a period, each
// target sends one request per period (at once when the answer came late);
// without, the next request leaves as soon as the answer is in.
class RoundTrips
{
public:
    RoundTrips(quint16 port, std::vector<int> devices, bool direct, qint64 periodNs)
        : devices(std::move(devices))
        , direct(direct)
        , periodNs(periodNs)
    {
        QObject::connect(&link, &RpcConnection::messageCompleted, &link,
                         [this](const RpcMessage &answer) { completed(answer); });
        link.connect(QStringLiteral("127.0.0.1"), port);
    }

    bool isConnected() const { return link.state == RpcConnection::ConnectedState; }

    // offsetNs spreads the first requests of paced links over one period.
    void start(qint64 offsetNs)
    {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const int device = devices[i];
            if (periodNs == 0) {
                dial(device);
                continue;
            }
            const qint64 at = offsetNs + qint64(i) * periodNs / qint64(devices.size());
            later(at / 1000000, [this, device] { dial(device); });
        }
    }

    std::vector<qint64> latencies;
    int failures = 0;
    bool measuring = false;
    bool stopping = false;

private:
    struct Pending
    {
        int device;
        qint64 sentAt;
        bool dial;
    };

    void dial(int device)
    {
        const std::string text = direct ? std::string("DO;action:con;comm_link:audio;remote_addr:301;")
                                        : "DO;action:setupCall;codec:codec.1;commLink:audio;"
                                          "numbers:301;target:device."
                                              + std::to_string(device) + ";";
        send(text, device, true);
    }

    void hangUp(int device, std::string_view id)
    {
        const std::string text =
            direct ? "DO;action:dcon;id:" + std::string(id) + ";"
                   : "DO;action:hangupCall;codec:codec.1;id:" + std::string(id)
                         + ";target:device." + std::to_string(device) + ";";
        send(text, device, false);
    }

    void send(const std::string &text, int device, bool isDial)
    {
        const RpcAsyncCall call =
            link.asyncCall(RpcMessage::createRequest(CommandMessage(std::string_view(text))),
                           rpcDefaultTimeout);
        if (call.data())
            pending[call.data()->id] = Pending {device, clock.nsecsElapsed(), isDial};
    }

    void completed(const RpcMessage &answer)
    {
        const auto it = pending.find(answer.id);
        if (it == pending.end())
            return;
        const Pending done = it->second;
        pending.erase(it);
        if (stopping)
            return;
        const bool ok = answer.type == RpcMessage::ResponseMessage
                        && answer.body.value("return") == std::string_view("OK");
        if (!ok)
            ++failures;
        if (measuring)
            latencies.push_back(clock.nsecsElapsed() - done.sentAt);
        const int device = done.device;
        const bool hangingUp = done.dial && ok;
        const std::string id(answer.body.value("id"));
        const qint64 waitMs = (done.sentAt + periodNs - clock.nsecsElapsed()) / 1000000;
        if (periodNs > 0 && waitMs > 0) {
            later(waitMs, [this, device, hangingUp, id] {
                if (!stopping)
                    next(device, hangingUp, id);
            });
        } else {
            next(device, hangingUp, id);
        }
    }

    void next(int device, bool hangingUp, const std::string &id)
    {
        if (hangingUp)
            hangUp(device, id);
        else
            dial(device);
    }

    template<typename Action>
    void later(qint64 ms, Action action)
    {
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &link, action);
    }

    std::vector<int> devices;
    bool direct;
    qint64 periodNs;
    QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    std::map<int, Pending> pending;
    // Last, so that it goes first: its cancelled calls still find the map.
    RpcClientConnection link;
};

struct Figures
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int failures = 0;
    double loadCpuShare = 0; // of the busiest thread that plays the links
    double serverCpuShare = 0;
    double codecCpuShare = 0;
};

// The phases every load thread follows; set by the main thread.
enum Phase : int { Connecting, WarmingUp, Measuring, Stopping };

// Several threads play the links, each with its own event loop, so that the
// load side (which receives every operator's events) does not limit what
// is measured.
constexpr int loadThreads = 4;

// Round trips over the links to the server (port), or over direct links
// to the codecs when their ports are given; paced at a total of rate round
// trips per second, or as fast as they go for rate 0.
Figures measure(quint16 port, const std::vector<quint16> &directPorts, int rate)
{
    const int targets = codecCount;
    const qint64 periodNs = rate > 0 ? qint64(targets) * 1000000000 / rate : 0;
    const bool direct = !directPorts.empty();
    std::atomic<int> phase {Connecting};
    std::atomic<int> connected {0};
    std::vector<std::vector<qint64>> latencies(loadThreads);
    std::vector<int> failures(loadThreads, 0);
    std::vector<qint64> threadCpu(loadThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < loadThreads; ++t) {
        threads.emplace_back([&, t] {
            QEventLoop loop; // gives this thread its event dispatcher
            // Wakes the waits below to look at the phase.
            QTimer wake;
            wake.start(20);
            std::vector<std::unique_ptr<RoundTrips>> links;
            if (direct) {
                for (int i = t; i < codecCount; i += loadThreads)
                    links.push_back(std::make_unique<RoundTrips>(
                        directPorts[std::size_t(i)], std::vector<int> {i + 1}, true, periodNs));
            } else {
                for (int i = t; i < operatorCount; i += loadThreads) {
                    std::vector<int> devices;
                    for (int d = 0; d < devicesPerOperator; ++d)
                        devices.push_back(i * devicesPerOperator + d + 1);
                    links.push_back(
                        std::make_unique<RoundTrips>(port, devices, false, periodNs));
                }
            }
            auto until = [&phase](int next) {
                while (phase.load() < next)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            };
            while (!std::all_of(links.begin(), links.end(),
                                [](const auto &l) { return l->isConnected(); })
                   && phase.load() == Connecting)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ++connected;
            for (std::size_t i = 0; i < links.size(); ++i)
                links[i]->start(periodNs * qint64(std::size_t(t) + i * loadThreads)
                                / qint64(links.size() * loadThreads));
            until(Measuring);
            const qint64 cpuBefore = threadCpuNanoseconds();
            for (auto &l : links)
                l->measuring = true;
            until(Stopping);
            threadCpu[std::size_t(t)] = threadCpuNanoseconds() - cpuBefore;
            for (auto &l : links) {
                l->measuring = false;
                l->stopping = true;
                latencies[std::size_t(t)].insert(latencies[std::size_t(t)].end(),
                                                 l->latencies.begin(), l->latencies.end());
                failures[std::size_t(t)] += l->failures;
            }
        });
    }
    QElapsedTimer wait;
    wait.start();
    while (connected.load() < loadThreads && wait.elapsed() < 10000)
        QThread::msleep(10);
    phase = WarmingUp;
    QThread::msleep(500);
    const qint64 serverCpuBefore = processCpuNanoseconds(serverPid);
    const qint64 codecCpuBefore = processCpuNanoseconds(codecPid);
    phase = Measuring;
    QElapsedTimer wall;
    wall.start();
    while (wall.nsecsElapsed() < measureNs)
        QThread::msleep(10);
    phase = Stopping;
    const qint64 elapsed = wall.nsecsElapsed();
    const qint64 serverCpuUsed = processCpuNanoseconds(serverPid) - serverCpuBefore;
    const qint64 codecCpuUsed = processCpuNanoseconds(codecPid) - codecCpuBefore;
    for (std::thread &thread : threads)
        thread.join();

    Figures figures;
    std::vector<qint64> all;
    for (int t = 0; t < loadThreads; ++t) {
        all.insert(all.end(), latencies[std::size_t(t)].begin(), latencies[std::size_t(t)].end());
        figures.failures += failures[std::size_t(t)];
        figures.loadCpuShare =
            std::max(figures.loadCpuShare, double(threadCpu[std::size_t(t)]) / double(elapsed));
    }
    figures.serverCpuShare = direct ? 0 : double(serverCpuUsed) / double(elapsed);
    figures.codecCpuShare = double(codecCpuUsed) / double(elapsed);
    std::sort(all.begin(), all.end());
    figures.perSecond = double(all.size()) / (double(elapsed) / 1e9);
    figures.p50Ms = latencyPercentileMs(all, 50);
    figures.p99Ms = latencyPercentileMs(all, 99);
    return figures;
}

// Paced: the 20 operators at a total of 500 and of 2,000 round trips a
// second (at 2,000, each codec gets a dial or a hang-up every 50 ms, far
// beyond a real fleet's calls), where the server has time to spare: what
// it adds to each round trip.
const std::vector<int> pacedRates {500, 2000};

// The codecs' own answer times, asked directly before the server starts.
Figures codecSaturated;
std::map<int, Figures> codecPaced;

void report(benchmark::State &state, const Figures &figures, const Figures &codec)
{
    state.SetIterationTime(double(measureNs) / 1e9);
    state.counters["round_trips/s"] = figures.perSecond;
    state.counters["p50_ms"] = figures.p50Ms;
    state.counters["p99_ms"] = figures.p99Ms;
    state.counters["codec_p50_ms"] = codec.p50Ms;
    state.counters["codec_p99_ms"] = codec.p99Ms;
    state.counters["added_p50_ms"] = figures.p50Ms - codec.p50Ms;
    state.counters["added_p99_ms"] = figures.p99Ms - codec.p99Ms;
    state.counters["server_cpu_share"] = figures.serverCpuShare;
    state.counters["codec_cpu_share"] = figures.codecCpuShare;
    state.counters["load_thread_cpu_share"] = figures.loadCpuShare;
    if (figures.failures > 0 || codec.failures > 0)
        state.SkipWithError("requests failed");
}

// As fast as they go: one request in flight per device.
void BM_DialHangupSaturated(benchmark::State &state)
{
    for (auto _ : state)
        report(state, measure(serverPort, {}, 0), codecSaturated);
}

// state.range(0): round trips per second.
void BM_DialHangupPaced(benchmark::State &state)
{
    const int rate = int(state.range(0));
    for (auto _ : state)
        report(state, measure(serverPort, {}, rate), codecPaced[rate]);
}

} // namespace

BENCHMARK(BM_DialHangupSaturated)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DialHangupPaced)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    pinTo(2, std::max(2, int(sysconf(_SC_NPROCESSORS_ONLN)) - 1));
    // Both children are forked before this process has an application
    // object; the server waits for the word to link to the codecs.
    codecPid = forkReportingPorts(runCodecs, codecCount, codecPorts);
    int go[2];
    if (codecPid < 0 || ::pipe(go) != 0)
        return 1;
    int report = -1;
    serverPid = forkWithPipe(
        [&go](int fd) {
            ::close(go[1]);
            char word = 0;
            if (::read(go[0], &word, 1) != 1)
                std::_Exit(1);
            runServer(fd);
        },
        &report);
    ::close(go[0]);
    if (serverPid < 0)
        return 1;

    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    // The codecs' own answer time, asked directly with the same loads: one
    // request in flight per codec. A codec takes one link at a time, so this
    // runs before the server links to them.
    codecSaturated = measure(0, codecPorts, 0);
    for (int rate : pacedRates)
        codecPaced[rate] = measure(0, codecPorts, rate);
    const char word = 1;
    std::vector<quint16> serverPorts;
    if (::write(go[1], &word, 1) != 1 || !readPorts(report, 1, serverPorts))
        return 1;
    serverPort = serverPorts.front();

    const int status = BenchSupport::runBenchmarks(argc, argv);

    ::kill(serverPid, SIGTERM);
    ::kill(codecPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    ::waitpid(codecPid, nullptr, 0);
    return status;
}
