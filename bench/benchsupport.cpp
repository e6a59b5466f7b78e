/*
 * Gives the benchmark programs their process control, CPU and memory figures, loopback sockets and
 * event-loop waits. A benchmark can fork a child that binds its own ports and sends them back
 * through a pipe as raw 16-bit values, with reportPort on the child's side and readPorts on the
 * parent's. The measuring calls read kernel clocks, getrusage or /proc and keep no state between
 * calls. runFor and runUntil turn the calling thread's Qt event loop, so sockets and timers of
 * that thread go on working during the wait.
 */
#include "benchsupport.h"

#include "rpcmessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

namespace BenchSupport {

void pinTo(int firstCpu, int lastCpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = firstCpu; cpu <= lastCpu; ++cpu)
        CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

qint64 processCpuNanoseconds(pid_t pid)
{
    clockid_t clock;
    timespec now {};
    // clock_getcpuclockid returns an error number and clock_gettime returns -1, so both are
    // compared with 0; a process that is already gone yields 0.
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0;
    return nanoseconds(now);
}

qint64 threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return nanoseconds(now);
}

// Each side closes the pipe end it does not use. The parent must drop its write end, or a read
// would wait for ever after the child died instead of seeing the end of the pipe.
pid_t forkWithPipe(const std::function<void(int fd)> &child, int *readEnd)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1]);
        ::_exit(1); // the child must not return
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    *readEnd = fds[0];
    return pid;
}

void reportPort(int fd, quint16 port)
{
    // The port travels in host byte order, since both ends run on the same machine.
    if (::write(fd, &port, sizeof(port)) != sizeof(port))
        ::_exit(1);
}

bool readPorts(int fd, int count, std::vector<quint16> &ports)
{
    for (int i = 0; i < count; ++i) {
        quint16 port = 0;
        // A child that ends early closes the pipe, so read returns 0 and the loop stops; ports
        // read before that stay in the vector.
        if (::read(fd, &port, sizeof(port)) != sizeof(port) || port == 0)
            return false;
        ports.push_back(port);
    }
    return true;
}

pid_t forkReportingPorts(const std::function<void(int fd)> &child, int count,
                         std::vector<quint16> &ports)
{
    int readEnd = -1;
    const pid_t pid = forkWithPipe(child, &readEnd);
    if (pid < 0)
        return -1;
    const bool read = readPorts(readEnd, count, ports);
    ::close(readEnd);
    return read ? pid : -1;
}

std::vector<quint16> freeDatagramPorts(int count)
{
    // All bound at once, so that no port is handed out twice.
    std::vector<std::unique_ptr<QUdpSocket>> probes;
    std::vector<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto probe = std::make_unique<QUdpSocket>();
        probe->bind(QHostAddress::AnyIPv4, 0);
        ports.push_back(probe->localPort());
        probes.push_back(std::move(probe));
    }
    // The probes close on return, which frees the ports for the caller to bind.
    return ports;
}

int listenOnLoopback(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port is still 0 at bind, so the kernel picks one; getsockname then writes the chosen
    // number back into address.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool readAll(int fd, char *data, size_t size)
{
    while (size > 0) {
        // recv may deliver less than asked for, so data and size move on by what came until
        // nothing is left.
        const ssize_t count = ::recv(fd, data, size, 0);
        if (count <= 0)
            return false;
        data += count;
        size -= size_t(count);
    }
    return true;
}

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void runFor(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()> &condition, qint64 ms)
{
    QElapsedTimer timer;
    timer.start();
    // Wakes the loop now and then to look at the condition, without spinning.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        // The condition is looked at before the clock, so one that already holds gives true even
        // with ms 0.
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

qint64 peakResidentKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 residentKb(pid_t pid)
{
    return qMax<qint64>(0, statusKb(pid, "VmRSS:"));
}

qint64 statusKb(pid_t pid, const char *field)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:" a line like "VmRSS:   1234 kB" is cut to "1234 kB", and its first word
        // gives 1234.
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QByteArray frameOf(qint32 id, quint32 type, const std::string &body)
{
    QByteArray frame;
    rpcAppendFrame(frame, id, type, 0, body);
    return frame;
}

double latencyPercentileMs(const std::vector<qint64> &sorted, int percent)
{
    if (sorted.empty())
        return 0;
    // With 200 values, percent 99 takes index 198; percent 100 would give 200, one past the end,
    // and is held to 199.
    return double(sorted[std::min(sorted.size() * std::size_t(percent) / 100, sorted.size() - 1)]) / 1e6;
}

} // namespace BenchSupport
