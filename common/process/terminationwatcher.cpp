#include "terminationwatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int watchedCount = int(std::size(watchedSignals));

// The pair the handler writes into and the event loop reads from; -1 while
// no watcher exists.
int signalPipe[2] = {-1, -1};
// What each signal did before the watcher, put back when it is done.
struct sigaction previousActions[watchedCount];
bool replaced[watchedCount] = {};

extern "C" void forwardSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only async-signal-safe calls here; a full pipe drops the extra signal.
    (void)!::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void restorePreviousActions()
{
    for (int i = 0; i < watchedCount; ++i) {
        if (replaced[i])
            ::sigaction(watchedSignals[i], &previousActions[i], nullptr);
        replaced[i] = false;
    }
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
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
    for (int i = 0; i < watchedCount; ++i) {
        struct sigaction previous {};
        if (::sigaction(watchedSignals[i], nullptr, &previous) != 0) {
            watching = false;
            continue;
        }
        // A signal the program was started to ignore (as nohup does with
        // SIGHUP) stays ignored.
        if (previous.sa_handler == SIG_IGN)
            continue;
        previousActions[i] = previous;
        replaced[i] = ::sigaction(watchedSignals[i], &action, nullptr) == 0;
        watching = replaced[i] && watching;
    }
}

TerminationWatcher::~TerminationWatcher()
{
    if (!notifier)
        return;
    restorePreviousActions();
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationWatcher::readSignal()
{
    unsigned char first = 0;
    if (::read(signalPipe[0], &first, 1) != 1)
        return;
    // Asked once; a second signal ends the process as it would have, should
    // the orderly end hang.
    restorePreviousActions();
    unsigned char more = 0;
    while (::read(signalPipe[0], &more, 1) == 1) {
    }
    emit terminationRequested(int(first));
}
