#ifndef TARVO_BENCHSUPPORT_H
#define TARVO_BENCHSUPPORT_H

#include <QtGlobal>

#include <sys/types.h>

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
// As many open files as the hard limit allows: a fleet holds many sockets.
void raiseFileLimit();
// A message handler that drops every line.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &);

} // namespace BenchSupport

#endif // TARVO_BENCHSUPPORT_H
