// Thousands of operator links closed at once. The server program's window
// (its engine, its log and its client list) runs in a child process with one
// simulated codec linked to it; this process holds one established operator
// that asks for a heartbeat every 10 ms, opens 1,024 or 4,096 more links, has each
// answered once, and closes them all at once. Reported: the time until the
// server has let go of every closed link, the established operator's longest
// wait for a heartbeat from the close until then, the time a new operator
// connecting meanwhile waits for its first answer, and the codec's relinks
// over the whole run (0: its link was not touched).
// Beside it, the same work against the plainest server: a QTcpServer whose
// sockets answer each heartbeat frame with a fixed frame and are deleted when
// closed.
#include "benchrun.h"
#include "benchsupport.h"
#include "logmessagehandler.h"
#include "rpcmessage.h"
#include "tarvomansvr.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

const char heartbeat[] = "PARAM;target:general;GET:heartbeat;";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string frame(qint32 id, const std::string &body)
{
    QByteArray bytes;
    rpcAppendFrame(bytes, id, RpcMessage::RequestMessage, 0, body);
    return bytes.toStdString();
}

// The plainest server: every whole frame read is answered with one reply.
[[noreturn]] void runPlainServer(int reportFd)
{
    int argc = 1;
    char name[] = "bench_serverlinks_plain";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTcpServer server;
    std::string replyBody = "PARAM;heartbeat:alive;return:OK;";
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &replyBody] {
                while (socket->bytesAvailable() >= rpcFrameHeaderSize) {
                    const RpcFrameHeader header =
                        RpcFrameHeader::read(socket->peek(rpcFrameHeaderSize).constData());
                    if (socket->bytesAvailable() < qint64(header.length))
                        break;
                    socket->skip(header.length);
                    QByteArray reply;
                    rpcAppendFrame(reply, header.id, RpcMessage::ResponseMessage, 0, replyBody);
                    socket->write(reply);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server.setListenBacklogSize(1024);
    server.listen(QHostAddress::LocalHost, 0);
    reportPort(reportFd, server.serverPort());
    ::close(reportFd);
    std::_Exit(app.exec());
}

quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The server program's window on a scratch directory, one codec configured.
[[noreturn]] void runProgram(int reportFd, quint16 codecPort)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_serverlinks_program";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const quint16 port = freeTcpPort();
    QFile configuration(dir.path() + QLatin1String("/TarvoManSvr.xml"));
    configuration.open(QIODevice::WriteOnly);
    configuration.write("<?xml version=\"1.0\"?>\n<settings version=\"1\">\n  <server "
                        "listeningPort=\""
                        + QByteArray::number(port)
                        + "\"/>\n  <knownDevices><device id=\"1\" address=\"127.0.0.1\" port=\""
                        + QByteArray::number(codecPort)
                        + "\" datagramPort=\"0\"/></knownDevices>\n</settings>\n");
    configuration.close();
    // The log goes to the window's log files, as in the program.
    qInstallMessageHandler(logMessageHandler);
    TarvoManSvr window(dir.path());
    setLogTarget(&window);
    window.initialize();
    reportPort(reportFd, port);
    ::close(reportFd);
    std::_Exit(app.exec());
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    timeval timeout {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// One heartbeat on a blocking socket; false when no whole answer came.
bool askHeartbeat(int fd, qint32 id)
{
    const std::string request = frame(id, heartbeat);
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    char buffer[4096];
    std::size_t have = 0;
    std::size_t need = rpcFrameHeaderSize;
    while (have < need) {
        const ssize_t n = ::recv(fd, buffer + have, sizeof buffer - have, 0);
        if (n <= 0)
            return false;
        have += std::size_t(n);
        if (have >= std::size_t(rpcFrameHeaderSize))
            need = std::min<std::size_t>(RpcFrameHeader::read(buffer).length, sizeof buffer);
    }
    return true;
}

int openDescriptors(pid_t pid)
{
    QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    return int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// The simulated codec in a process of its own; a thread reads its report
// lines and counts the links it saw come up.
struct CodecProcess
{
    pid_t pid = -1;
    std::atomic<int> port {0};
    std::atomic<int> links {0};
    std::thread reader;

    bool start()
    {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(TARVO_CODECSIM, TARVO_CODECSIM, "--first-port", "0", "--verbose", nullptr);
            std::_Exit(127);
        }
        ::close(out[1]);
        if (pid < 0) {
            ::close(out[0]);
            return false;
        }
        reader = std::thread([this, fd = out[0]] {
            FILE *lines = ::fdopen(fd, "r");
            char line[4096];
            while (std::fgets(line, sizeof line, lines)) {
                const char *listening = std::strstr(line, "listening on 127.0.0.1:");
                if (listening)
                    port = std::atoi(listening + std::strlen("listening on 127.0.0.1:"));
                if (std::strstr(line, " linked"))
                    ++links;
            }
            std::fclose(lines);
        });
        for (int i = 0; i < 1000 && port.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return port.load() != 0;
    }

    ~CodecProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (reader.joinable())
            reader.join();
    }
};

void BM_LinksClosedAtOnce(benchmark::State &state)
{
    const bool program = state.range(0) == 1;
    const int closingLinks = int(state.range(1));
    CodecProcess codec;
    if (program && !codec.start()) {
        state.SkipWithError("codec simulator did not start");
        return;
    }
    const quint16 codecPort = quint16(codec.port.load());
    std::vector<quint16> ports;
    const pid_t pid =
        program ? forkReportingPorts([codecPort](int fd) { runProgram(fd, codecPort); }, 1, ports)
                : forkReportingPorts([](int fd) { runPlainServer(fd); }, 1, ports);
    if (pid < 0) {
        state.SkipWithError("server did not start");
        return;
    }
    const quint16 port = ports.front();

    double closeMs = 0;
    double heartbeatMaxMs = 0;
    double newOperatorMs = 0;
    int failures = 0;
    for (auto _ : state) {
        const int established = connectTo(port);
        // The codec links within a second or two.
        for (int i = 0; program && i < 1000 && codec.links.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::atomic<bool> stop {false};
        std::atomic<bool> recording {false};
        std::mutex lock;
        std::vector<double> waits;
        std::thread beat([&] {
            for (qint32 id = 1; !stop.load(); ++id) {
                const Clock::time_point sent = Clock::now();
                if (!askHeartbeat(established, id)) {
                    ++failures;
                    break;
                }
                if (recording.load()) {
                    const std::lock_guard<std::mutex> guard(lock);
                    waits.push_back(msSince(sent));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        std::vector<int> links;
        links.reserve(closingLinks);
        for (int i = 0; i < closingLinks; ++i) {
            const int fd = connectTo(port);
            if (fd < 0 || !askHeartbeat(fd, 1)) {
                ++failures;
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            links.push_back(fd);
        }
        const int baseline = openDescriptors(pid) - int(links.size());

        recording = true;
        const Clock::time_point closing = Clock::now();
        for (int fd : links)
            ::close(fd);
        const Clock::time_point joining = Clock::now();
        const int newcomer = connectTo(port);
        if (newcomer < 0 || !askHeartbeat(newcomer, 1))
            ++failures;
        newOperatorMs = msSince(joining);
        while (openDescriptors(pid) > baseline + 1 && msSince(closing) < 120000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        closeMs = msSince(closing);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        recording = false;
        stop = true;
        beat.join();
        if (newcomer >= 0)
            ::close(newcomer);
        ::close(established);
        const std::lock_guard<std::mutex> guard(lock);
        heartbeatMaxMs = waits.empty() ? -1 : *std::max_element(waits.begin(), waits.end());
    }
    const int relinks = program ? codec.links.load() - 1 : 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    state.counters["links"] = closingLinks;
    state.counters["close_ms"] = closeMs;
    state.counters["heartbeat_max_ms"] = heartbeatMaxMs;
    state.counters["new_operator_ms"] = newOperatorMs;
    state.counters["codec_relinks"] = relinks;
    state.counters["failures"] = failures;
}

} // namespace

// server:0 the plainest server, server:1 the server program.
BENCHMARK(BM_LinksClosedAtOnce)
    ->ArgNames({"server", "links"})
    ->ArgsProduct({{0, 1}, {1024, 4096}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return BenchSupport::runBenchmarks(argc, argv);
}
