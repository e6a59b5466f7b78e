#ifndef TARVO_BENCHSUPPORT_H
#define TARVO_BENCHSUPPORT_H

#include <QtGlobal>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class QByteArray;
class QMessageLogContext;
class QString;

// What the benchmarks share: where their processes run, what they cost, and
// the log lines they do not want.
namespace BenchSupport {

// Holds the calling thread (and what it forks or starts later) to the cores
// firstCpu to lastCpu.
void pinTo(int firstCpu, int lastCpu);
// CPU time a process has used so far; 0 for the calling process.
qint64 processCpuNanoseconds(pid_t pid);
// CPU time the calling thread has used so far.
qint64 threadCpuNanoseconds();
// Forks a process that runs child(fd) and never returns from it; fd is the
// write end of a pipe whose read end is returned in readEnd. The child's pid,
// or -1 when the pipe or the fork failed.
pid_t forkWithPipe(const std::function<void(int fd)> &child, int *readEnd);
// In the child: writes one port to the parent; ends the child when it cannot.
void reportPort(int fd, quint16 port);
// In the parent: reads count ports into ports; false when one is missing or 0.
bool readPorts(int fd, int count, std::vector<quint16> &ports);
// forkWithPipe, then readPorts of count ports, then the pipe is closed.
pid_t forkReportingPorts(const std::function<void(int fd)> &child, int count,
                         std::vector<quint16> &ports);
// Free UDP ports, e.g. for the devices' audio-level sockets.
std::vector<quint16> freeDatagramPorts(int count);
// A TCP socket listening on 127.0.0.1 at a port of the system's choice,
// given in port; ends the process when there is none.
int listenOnLoopback(quint16 &port);
// Reads exactly size bytes from a blocking socket; false at its end or an error.
bool readAll(int fd, char *data, size_t size);
// A message handler that drops every line.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &);
// Runs the calling thread's event loop for a while.
void runFor(qint64 ms);
// Runs the event loop until condition holds; false after ms.
bool runUntil(const std::function<bool()> &condition, qint64 ms);
// The calling process's peak resident memory in KiB, and the present one of
// a process (0: the calling one).
qint64 peakResidentKb();
qint64 residentKb(pid_t pid = 0);
// The figure in KiB of a field of a process's /proc status ("VmHWM:", with
// its colon; pid 0: the calling process); -1 when there is none.
qint64 statusKb(pid_t pid, const char *field);
// One frame of the link's protocol with this id, message type and body.
QByteArray frameOf(qint32 id, quint32 type, const std::string &body);
// From latencies in nanoseconds sorted from the shortest, the one at percent
// (index size * percent / 100; 100: the longest) in milliseconds; 0 when
// there are none.
double latencyPercentileMs(const std::vector<qint64> &sorted, int percent);

} // namespace BenchSupport

#endif // TARVO_BENCHSUPPORT_H
