#include "tarvolistener.h"

#include "log.h"
#include "rpcplainaddress.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

TarvoListener::TarvoListener(std::function<void(qintptr)> handler, QObject *parent)
    : QTcpServer(parent)
    , onConnection(std::move(handler))
{
    retryTimer.setInterval(retryMilliseconds);
    QObject::connect(&retryTimer, &QTimer::timeout, this, &TarvoListener::retry);
    // Errors Qt itself reports pause accepting the same way.
    QObject::connect(this, &QTcpServer::acceptError, this,
                     [this](QAbstractSocket::SocketError error) {
                         waitForDescriptor(error, errorString());
                     });
}

TarvoListener::~TarvoListener()
{
    shut();
}

bool TarvoListener::open(const QHostAddress &address, quint16 port)
{
    // Room for a fleet of operators reconnecting at once: beyond the backlog
    // the system drops their attempts, and they retry only seconds later.
    setListenBacklogSize(listenBacklog);
    if (!listen(address, port))
        return false;
    // Qt's notifier stays off; this one takes the connections.
    pauseAccepting();
    notifier = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, &TarvoListener::acceptPending);
    waiting = false;
    attempts = 0;
    return true;
}

void TarvoListener::shut()
{
    retryTimer.stop();
    waiting = false;
    // The notifier goes before the descriptor it watches.
    delete notifier;
    notifier = nullptr;
    close();
}

void TarvoListener::descriptorFreed()
{
    if (!waiting || retryQueued)
        return;
    retryQueued = true;
    QMetaObject::invokeMethod(this, &TarvoListener::retry, Qt::QueuedConnection);
}

void TarvoListener::retry()
{
    retryQueued = false;
    if (!waiting || !notifier)
        return;
    acceptPending();
}

void TarvoListener::acceptPending()
{
    if (!notifier)
        return;
    int taken = 0;
    int refusedNow = 0;
    while (taken < acceptBatch && refusedNow < refuseBatch) {
        ++attempts;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int descriptor = ::accept4(int(socketDescriptor()), reinterpret_cast<sockaddr *>(&peer),
                                         &peerLength, SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            switch (error) {
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
                ++taken;
                continue; // that connection is gone; the next may wait
            case EAGAIN:
#if EAGAIN != EWOULDBLOCK
            case EWOULDBLOCK:
#endif
                // Nothing waits: whether a descriptor is free shows with the
                // next connection, which the notifier reports.
                if (waiting) {
                    retryTimer.stop();
                    notifier->setEnabled(true);
                }
                return;
            default:
                waitForDescriptor(QAbstractSocket::SocketResourceError,
                                  QString::fromLocal8Bit(std::strerror(error)));
                return;
            }
        }
        if (waiting) {
            waiting = false;
            retryTimer.stop();
            notifier->setEnabled(true);
            Log::info(QStringLiteral("Server::acceptClient() accepting again after %1 ms")
                          .arg(pausedFor.elapsed()));
        }
        if (refuse(descriptor, &peer)) {
            ++refusedNow;
            continue;
        }
        ++taken;
        onConnection(descriptor);
        // A handler may have shut the listener.
        if (!notifier)
            return;
    }
}

bool TarvoListener::refuse(int descriptor, const void *peerAddress)
{
    if (!allowList.isRestricted())
        return false;
    const QHostAddress peer(static_cast<const sockaddr *>(peerAddress));
    if (allowList.allows(peer))
        return false;
    // Reset rather than closed in order: nothing of the link stays behind,
    // not even in the kernel's closing states.
    const linger reset{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(descriptor);
    ++refused;
    refusals.refused(rpcPlainAddress(peer));
    return true;
}

void TarvoListener::waitForDescriptor(QAbstractSocket::SocketError error, const QString &reason)
{
    if (notifier)
        notifier->setEnabled(false);
    retryTimer.start();
    if (waiting)
        return;
    waiting = true;
    pausedFor.start();
    Log::error(QStringLiteral("Server::acceptError(error=%1) %2; accepting paused until a "
                              "descriptor frees")
                   .arg(int(error))
                   .arg(reason));
}
