// A fleet of 1,000 simulated codecs and one server engine on loopback. The
// codecs run in a child process (the simulated codec library, one listening
// port each); the server runs in this process as the program runs it: one
// thread, one link and one audio-level socket per device, one coding preset
// to check. Reported, from one run:
// - ready_s: from the server's start until every device is ready (state 0);
// - peak_rss_MB: the server process's peak resident memory;
// - idle_cpu_pct: the server's CPU time over 20 seconds of idle polling (one
//   network poll per device every 10 seconds), in percent of one core.
// Log lines are dropped, as they are when no log file is open.
#include "benchrun.h"
#include "benchsupport.h"
#include "codecprofile.h"
#include "codingparameters.h"
#include "rpcopenfilelimit.h"
#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int fleetSize = 1000;
constexpr int idleSeconds = 20;

pid_t codecProcess = -1;
std::vector<quint16> codecPorts;

// The child: the codecs, until it is killed. Their ports go to the parent
// through the pipe.
[[noreturn]] void runCodecs(int output)
{
    rpcRaiseOpenFileLimit();
    qInstallMessageHandler(dropMessages);
    int argc = 1;
    char name[] = "codecfleet";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<SimulatedCodec>> codecs;
    for (int i = 0; i < fleetSize; ++i) {
        auto codec = std::make_unique<SimulatedCodec>(CodecProfile());
        codec->setRecordingRequests(false);
        reportPort(output, codec->listen(0) ? codec->port() : 0);
        codecs.push_back(std::move(codec));
    }
    ::close(output);
    app.exec();
    _exit(0);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_FleetReadyAndIdle(benchmark::State &state)
{
    for (auto _ : state) {
        TarvoServer server;
        server.listeningPort = 0;
        server.codingPresets.insert(QStringLiteral("G722"),
                                    CodingParameters::fromText(QStringLiteral("G722")));
        const std::vector<quint16> datagramPorts = freeDatagramPorts(fleetSize);
        for (int i = 0; i < fleetSize; ++i) {
            auto *device = new TarvoDevice(i + 1, &server);
            device->setPort(codecPorts[std::size_t(i)]);
            device->setDatagramPort(datagramPorts[std::size_t(i)]);
            server.devices.insert(quint32(i + 1), device);
        }
        int ready = 0;
        QEventLoop loop;
        QObject::connect(&server, &TarvoServer::deviceChanged, &server, [&](const TarvoDevice &) {
            ready = 0;
            for (const TarvoDevice *device : std::as_const(server.devices))
                ready += device->deviceState == TarvoDevice::Ready ? 1 : 0;
            if (ready == fleetSize)
                loop.quit();
        });

        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        server.start();
        loop.exec();
        const double readySeconds = double(clock.nsecsElapsed()) / 1e9;

        const double cpuBefore = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        QEventLoop idleLoop;
        QTimer::singleShot(idleSeconds * 1000, &idleLoop, &QEventLoop::quit);
        idleLoop.exec();
        const double idleCpu = (cpuSeconds() - cpuBefore) / (double(idle.nsecsElapsed()) / 1e9);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["devices_ready"] = ready;
        state.counters["ready_s"] = readySeconds;
        state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["idle_cpu_pct"] = idleCpu * 100.0;
        server.stop();
    }
}
BENCHMARK(BM_FleetReadyAndIdle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The codecs' process is forked before this one has any Qt state.
    codecProcess = forkReportingPorts(runCodecs, fleetSize, codecPorts);
    if (codecProcess < 0) {
        std::fprintf(stderr, "the simulated codecs did not start\n");
        return 1;
    }
    rpcRaiseOpenFileLimit();
    qInstallMessageHandler(dropMessages);
    QCoreApplication app(argc, argv);
    const int status = BenchSupport::runBenchmarks(argc, argv);
    kill(codecProcess, SIGTERM);
    waitpid(codecProcess, nullptr, 0);
    return status;
}
