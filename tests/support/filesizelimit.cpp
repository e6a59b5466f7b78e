/*
 * Ignores SIGXFSZ first, then lowers the limit, and undoes whichever of the two steps took effect.
 */
#include "filesizelimit.h"

FileSizeLimit::FileSizeLimit(quint64 bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    signalIgnored = ::sigaction(SIGXFSZ, &ignore, &previousAction) == 0;
    struct rlimit lowered = previous;
    // Only the soft limit drops; the hard one stays, so lift() needs no privilege to raise it
    // again.
    lowered.rlim_cur = rlim_t(bytes);
    active = signalIgnored && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (!active)
        lift();
}

FileSizeLimit::~FileSizeLimit()
{
    lift();
}

void FileSizeLimit::lift()
{
    if (active)
        (void)::setrlimit(RLIMIT_FSIZE, &previous);
    active = false;
    if (signalIgnored)
        (void)::sigaction(SIGXFSZ, &previousAction, nullptr);
    signalIgnored = false;
}
