#include "benchsupport.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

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

void raiseFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace BenchSupport
