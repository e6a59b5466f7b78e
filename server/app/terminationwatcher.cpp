/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal. The handler writes the signal number as one
 * byte into a socket pair, and a socket notifier has readSignal emit it from the event loop, where
 * ordinary code may run. One watcher at a time owns the shared pair.
 */
#include "terminationwatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pair the handler writes into and the event loop reads from; -1 while
// no watcher exists.
int signalPipe[2] = {-1, -1};

extern "C" void forwardSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only async-signal-safe calls here; a full pipe drops the extra signal.
    (void)!::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
    // A second watcher stops here with no notifier, so its destructor leaves the first one's pair
    // and handlers alone.
    if (signalPipe[0] != -1
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        return;
    }
    notifier = new QSocketNotifier(qintptr(signalPipe[0]), QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    watching = true;
    // sigaction stands before the &&, so later signals are still tried after one fails.
    for (int signalNumber : watchedSignals)
        watching = ::sigaction(signalNumber, &action, nullptr) == 0 && watching;
}

TerminationWatcher::~TerminationWatcher()
{
    if (!notifier)
        return;
    // Handlers go before the descriptors, or a late signal would write to a closed one.
    for (int signalNumber : watchedSignals)
        ::signal(signalNumber, SIG_DFL);
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationWatcher::readSignal()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}
