// Dial and hang-up round trips through the server engine: 100 simulated
// codecs in one child process, a TarvoServer with one device per codec in
// another (held to one core), and 20 operator connections in this process,
// each keeping one request in flight on each of its 5 devices: a dial
// ("setupCall"), then the hang-up of the call it opened, and so on.
// The codecs play every call's events, which the server follows as well.
// Reported: round trips per second, median and 99th-percentile latency at
// the operator, the same for the codecs asked directly (their own answer
// time), the difference the server adds, and the server's CPU.
#include "codecactions.h"
#include "rpcasynccalldata.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
double codecP50Ms = 0;
double codecP99Ms = 0;

void pinTo(int firstCpu, int lastCpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = firstCpu; cpu <= lastCpu; ++cpu)
        CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

qint64 processCpuNanoseconds(pid_t pid)
{
    clockid_t clock;
    timespec now {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

[[noreturn]] void runCodecs(int reportFd)
{
    pinTo(codecCpu, codecCpu);
    int argc = 1;
    char name[] = "bench_codecs";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    std::vector<std::unique_ptr<SimulatedCodec>> codecs;
    for (int i = 0; i < codecCount; ++i) {
        codecs.push_back(std::make_unique<SimulatedCodec>());
        codecs.back()->setRecordingRequests(false);
        if (!codecs.back()->listen(0))
            std::_Exit(1);
        const quint16 port = codecs.back()->port();
        if (::write(reportFd, &port, sizeof(port)) != sizeof(port))
            std::_Exit(1);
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
    qInstallMessageHandler(dropMessage);
    TarvoServer server;
    server.listeningPort = 0;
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
            if (device->deviceState < TarvoDevice::Ready || !device->commands.isEmpty())
                return false;
        }
        return true;
    };
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const quint16 port = server.listener.serverPort();
    if (::write(reportFd, &port, sizeof(port)) != sizeof(port))
        std::_Exit(1);
    ::close(reportFd);
    std::_Exit(app.exec());
}

template<typename Child>
pid_t forkChild(Child child, std::vector<quint16> &ports, int count)
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1]);
    }
    ::close(fds[1]);
    for (int i = 0; i < count; ++i) {
        quint16 port = 0;
        if (::read(fds[0], &port, sizeof(port)) != sizeof(port))
            std::exit(1);
        ports.push_back(port);
    }
    ::close(fds[0]);
    return pid;
}

// One link that keeps one dial or hang-up in flight per target: either an
// operator's link to the server (targets are devices) or a direct link to
// one codec (the one target is the codec itself).
class RoundTrips
{
public:
    RoundTrips(quint16 port, std::vector<int> devices, bool direct)
        : devices(std::move(devices))
        , direct(direct)
    {
        QObject::connect(&link, &RpcConnection::messageCompleted, &link,
                         [this](const RpcMessage &answer) { completed(answer); });
        link.connect(QStringLiteral("127.0.0.1"), port);
    }

    bool isConnected() const { return link.state == RpcConnection::ConnectedState; }

    void start()
    {
        for (int device : devices)
            dial(device);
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
        if (done.dial && ok)
            hangUp(done.device, answer.body.value("id"));
        else
            dial(done.device);
    }

    std::vector<int> devices;
    bool direct;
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
};

Figures measure(std::vector<std::unique_ptr<RoundTrips>> &links)
{
    QElapsedTimer wait;
    wait.start();
    auto allConnected = [&links] {
        return std::all_of(links.begin(), links.end(),
                           [](const auto &l) { return l->isConnected(); });
    };
    while (!allConnected() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    for (auto &l : links)
        l->start();
    QElapsedTimer phase;
    phase.start();
    while (phase.elapsed() < 500) // warm-up
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (auto &l : links)
        l->measuring = true;
    QElapsedTimer wall;
    wall.start();
    while (wall.nsecsElapsed() < measureNs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 elapsed = wall.nsecsElapsed();
    Figures figures;
    std::vector<qint64> all;
    for (auto &l : links) {
        l->measuring = false;
        l->stopping = true;
        all.insert(all.end(), l->latencies.begin(), l->latencies.end());
        figures.failures += l->failures;
    }
    std::sort(all.begin(), all.end());
    figures.perSecond = double(all.size()) / (double(elapsed) / 1e9);
    figures.p50Ms = all.empty() ? 0 : double(all[all.size() / 2]) / 1e6;
    figures.p99Ms = all.empty() ? 0 : double(all[all.size() * 99 / 100]) / 1e6;
    return figures;
}

void BM_DialHangupThroughServer(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<RoundTrips>> operators;
        for (int i = 0; i < operatorCount; ++i) {
            std::vector<int> devices;
            for (int d = 0; d < devicesPerOperator; ++d)
                devices.push_back(i * devicesPerOperator + d + 1);
            operators.push_back(std::make_unique<RoundTrips>(serverPort, devices, false));
        }
        const qint64 cpuBefore = processCpuNanoseconds(serverPid);
        QElapsedTimer wall;
        wall.start();
        const Figures figures = measure(operators);
        const double cpuShare =
            double(processCpuNanoseconds(serverPid) - cpuBefore) / double(wall.nsecsElapsed());
        state.SetIterationTime(double(measureNs) / 1e9);
        state.counters["round_trips/s"] = figures.perSecond;
        state.counters["p50_ms"] = figures.p50Ms;
        state.counters["p99_ms"] = figures.p99Ms;
        state.counters["codec_p50_ms"] = codecP50Ms;
        state.counters["codec_p99_ms"] = codecP99Ms;
        state.counters["added_p50_ms"] = figures.p50Ms - codecP50Ms;
        state.counters["added_p99_ms"] = figures.p99Ms - codecP99Ms;
        state.counters["server_cpu_share"] = cpuShare;
        if (figures.failures > 0)
            state.SkipWithError("requests failed");
    }
}

} // namespace

BENCHMARK(BM_DialHangupThroughServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    pinTo(2, std::max(2, int(sysconf(_SC_NPROCESSORS_ONLN)) - 1));
    // Both children are forked before this process has an application
    // object; the server waits for the word to link to the codecs.
    codecPid = forkChild(runCodecs, codecPorts, codecCount);
    int go[2];
    if (::pipe(go) != 0)
        return 1;
    std::vector<quint16> serverPorts;
    int report[2];
    if (::pipe(report) != 0)
        return 1;
    serverPid = fork();
    if (serverPid == 0) {
        ::close(go[1]);
        ::close(report[0]);
        char word = 0;
        if (::read(go[0], &word, 1) != 1)
            std::_Exit(1);
        runServer(report[1]);
    }
    ::close(go[0]);
    ::close(report[1]);

    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    {
        // The codecs' own answer time, asked directly with the same load:
        // one request in flight per codec. A codec takes one link at a
        // time, so this runs before the server links to them.
        std::vector<std::unique_ptr<RoundTrips>> direct;
        for (int i = 0; i < codecCount; ++i)
            direct.push_back(std::make_unique<RoundTrips>(codecPorts[std::size_t(i)],
                                                          std::vector<int>{i + 1}, true));
        const Figures figures = measure(direct);
        codecP50Ms = figures.p50Ms;
        codecP99Ms = figures.p99Ms;
    }
    const char word = 1;
    if (::write(go[1], &word, 1) != 1 || ::read(report[0], &serverPort, sizeof(serverPort))
                                             != sizeof(serverPort))
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ::kill(serverPid, SIGTERM);
    ::kill(codecPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    ::waitpid(codecPid, nullptr, 0);
    return 0;
}
