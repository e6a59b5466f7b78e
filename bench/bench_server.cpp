// Heartbeat requests answered by the server engine: a TarvoServer in a child
// process, its event loop held to one core (the log writer's thread to the
// next one), and 50 operator connections on loopback in this
// process (on the other cores, spread over a few threads so that the
// operators are not the limit), each keeping up to 8 requests in flight.
// Reported: answered requests per second, median and 99th-percentile latency
// from the operator's send to its answer, and the server's CPU time per
// request. Two servers run: one whose log lines are dropped ("log:0") and one
// that writes every line into rotating log files as the program does ("log:1").
#include "benchrun.h"
#include "benchsupport.h"
#include "log.h"
#include "rpcasynccalldata.h"
#include "logfilewriter.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int operatorCount = 50;
constexpr int inFlight = 8;
constexpr int loadThreads = 4;
constexpr int serverCpu = 0;
const char heartbeat[] = "PARAM;target:general;GET:heartbeat;";

struct ServerProcess
{
    pid_t pid = -1;
    quint16 port = 0;
};

// Indexed by the benchmark's argument, so 0 must stay the server that drops its log lines and 1
// the one that writes them. main() fills both before any benchmark runs.
ServerProcess servers[2];
// Set only in a child that was given a log directory. It must be set before writeMessage is
// installed, because the handler uses it unchecked.
LogFileWriter *logWriter = nullptr;

void writeMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray line = Log::formatLine(type, context.category, Log::currentTime(), text.toUtf8());
    if (!line.isEmpty())
        logWriter->write(line, LogFileWriter::deliveryFor(type));
}

// Runs in the forked child and leaves through _Exit, so that destructors and exit handlers copied
// from the parent, such as the one that removes the temporary log directory, don't run here.
[[noreturn]] void runServer(int reportFd, const QString &logDirectory)
{
    // The log writer's thread, started by open(), may use the next core;
    // the event loop is held to its own.
    pinTo(serverCpu, serverCpu + 1);
    int argc = 1;
    char name[] = "bench_server_engine";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (logDirectory.isEmpty()) {
        qInstallMessageHandler(dropMessages);
    } else {
        logWriter = new LogFileWriter(QStringLiteral("TarvoManSvr"));
        logWriter->open(logDirectory);
        qInstallMessageHandler(writeMessage);
    }
    // A thread inherits the CPU set of its creator. Narrowing before open() would therefore
    // squeeze the log writer onto the event loop's core too.
    pinTo(serverCpu, serverCpu);
    TarvoServer server;
    // Port 0 lets the system choose a free port, so both servers can run side by side. The real
    // number is known only after start(), which is why it is reported last.
    server.listeningPort = 0;
    server.password = QStringLiteral("bench");
    server.start();
    reportPort(reportFd, server.listener.serverPort());
    ::close(reportFd);
    std::_Exit(app.exec());
}

ServerProcess forkServer(const QString &logDirectory)
{
    std::vector<quint16> port;
    ServerProcess server;
    server.pid =
        forkReportingPorts([&logDirectory](int fd) { runServer(fd, logDirectory); }, 1, port);
    if (server.pid < 0)
        std::exit(1);
    server.port = port.front();
    return server;
}

std::atomic<bool> measuring {false};
std::atomic<bool> stopping {false};
std::atomic<int> connectedOperators {0};
std::atomic<int> failedCalls {0};

// A share of the operators, with their own event loop.
class LoadThread : public QThread
{
public:
    LoadThread(quint16 port, int operators)
        : port(port)
        , operators(operators)
    {
    }

    std::vector<qint64> latencies; // nanoseconds, measured window only

protected:
    // The links are created in this thread and their slots run in its event loop, so the counters,
    // send times and latencies they touch need no lock.
    void run() override
    {
        pinTo(serverCpu + 1, QThread::idealThreadCount() - 1);
        QElapsedTimer clock;
        clock.start();
        const RpcMessage request =
            RpcMessage::createRequest(CommandMessage(std::string_view(heartbeat)));
        std::vector<std::unique_ptr<RpcClientConnection>> links;
        // Send times per link, in the slot given by the low six bits of the call id: id 70 uses
        // slot 6. Calls outstanding together on a link must not share a slot. The vector never
        // grows, so pointers into it stay valid.
        std::vector<std::array<qint64, 64>> sent(static_cast<std::size_t>(operators));
        // Reserved ahead, about 16 MB per thread, so that growing the vector doesn't disturb the
        // measured window.
        latencies.reserve(2000000);
        int connected = 0;
        for (int i = 0; i < operators; ++i) {
            auto link = std::make_unique<RpcClientConnection>();
            RpcClientConnection *self = link.get();
            std::array<qint64, 64> *times = &sent[std::size_t(i)];
            // The time is noted after asyncCall() because the id, and with it the slot, is known
            // only then.
            auto call = [self, times, &request, &clock] {
                const RpcAsyncCall c = self->asyncCall(request, rpcDefaultTimeout);
                (*times)[std::size_t(c.data() ? c.data()->id & 63 : 0)] = clock.nsecsElapsed();
            };
            QObject::connect(self, &RpcConnection::stateChanged, self,
                             [&connected](RpcConnection::ConnectionState state) {
                                 if (state == RpcConnection::ConnectedState)
                                     ++connected;
                             });
            // Each completion starts the next call, which keeps the number in flight constant
            // until stopping is set. An answer counts by its arrival, so a call sent before the
            // window but answered inside it adds its whole latency.
            QObject::connect(self, &RpcConnection::messageCompleted, self,
                             [this, times, call, &clock](const RpcMessage &answer) {
                                 // Calls still in flight at the end are cancelled.
                                 if (answer.type != RpcMessage::ResponseMessage
                                     && !stopping.load())
                                     failedCalls.fetch_add(1);
                                 if (measuring.load(std::memory_order_relaxed)) {
                                     latencies.push_back(clock.nsecsElapsed()
                                                         - (*times)[std::size_t(answer.id & 63)]);
                                 }
                                 if (!stopping.load(std::memory_order_relaxed))
                                     call();
                             });
            self->connect(QStringLiteral("127.0.0.1"), port);
            links.push_back(std::move(link));
        }
        while (connected < operators)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        connectedOperators.fetch_add(operators);
        for (std::size_t i = 0; i < links.size(); ++i) {
            for (int n = 0; n < inFlight; ++n) {
                const RpcAsyncCall c = links[i]->asyncCall(request, rpcDefaultTimeout);
                sent[i][std::size_t(c.data() ? c.data()->id & 63 : 0)] = clock.nsecsElapsed();
            }
        }
        // Setting the flag doesn't wake this loop; the answers to calls still in flight do.
        while (!stopping.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Cleared by hand because locals are destroyed in reverse order: the send times and the
        // connected counter would otherwise go before the links whose slots use them.
        links.clear();
    }

private:
    quint16 port;
    int operators;
};

void BM_ServerHeartbeat(benchmark::State &state)
{
    const ServerProcess &server = servers[state.range(0)];
    // The flags outlive a run. If stopping were left true from the previous one, the new threads
    // would quit without keeping up any load.
    measuring = false;
    stopping = false;
    connectedOperators = 0;
    failedCalls = 0;
    std::vector<std::unique_ptr<LoadThread>> threads;
    for (int t = 0; t < loadThreads; ++t) {
        // The first threads take the remainder: 50 over 4 gives 13, 13, 12 and 12. The shares must
        // add up to operatorCount or the wait below never ends.
        const int share = operatorCount / loadThreads + (t < operatorCount % loadThreads ? 1 : 0);
        threads.push_back(std::make_unique<LoadThread>(server.port, share));
        threads.back()->start();
    }
    while (connectedOperators.load() < operatorCount)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // warm-up

    for (auto _ : state) {
        QElapsedTimer wall;
        const qint64 cpuBefore = processCpuNanoseconds(server.pid);
        wall.start();
        measuring = true;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        measuring = false;
        // The rates use the measured time, since the sleep may last longer than three seconds.
        const qint64 elapsed = wall.nsecsElapsed();
        const qint64 cpu = processCpuNanoseconds(server.pid) - cpuBefore;
        state.SetIterationTime(double(elapsed) / 1e9);

        stopping = true;
        // The latencies belong to their threads until these have finished, so they are read only
        // after wait().
        for (auto &thread : threads)
            thread->wait();
        std::vector<qint64> all;
        for (auto &thread : threads)
            all.insert(all.end(), thread->latencies.begin(), thread->latencies.end());
        std::sort(all.begin(), all.end());
        const double answered = double(all.size());
        state.counters["answered/s"] = answered / (double(elapsed) / 1e9);
        state.counters["p50_ms"] = latencyPercentileMs(all, 50);
        state.counters["p99_ms"] = latencyPercentileMs(all, 99);
        // Nanoseconds to microseconds per answer: 2.4 s of CPU time over 300,000 answers gives 8.
        state.counters["server_cpu_us/req"] = answered > 0 ? double(cpu) / 1e3 / answered : 0;
        state.counters["server_cpu_share"] = double(cpu) / double(elapsed);
    }
    if (failedCalls.load() > 0)
        state.SkipWithError("calls failed");
}

} // namespace

// One iteration only, since the body stops the load threads at its end and a second pass would
// find no load. Manual time leaves connecting, warm-up and shutdown out of the result.
BENCHMARK(BM_ServerHeartbeat)
    ->ArgName("log")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QTemporaryDir logDirectory;
    // Both servers are forked before this process has an application object or load threads, so
    // each child can build its own QCoreApplication.
    servers[0] = forkServer(QString());
    servers[1] = forkServer(logDirectory.path());

    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    const int status = BenchSupport::runBenchmarks(argc, argv);

    // Waiting for each server to end also ensures that nothing writes to the log directory when it
    // is removed on return.
    for (const ServerProcess &server : servers) {
        ::kill(server.pid, SIGTERM);
        ::waitpid(server.pid, nullptr, 0);
    }
    return status;
}
