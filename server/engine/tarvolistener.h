#ifndef TARVO_TARVOLISTENER_H
#define TARVO_TARVOLISTENER_H

#include "operatorallowlist.h"
#include "refusallog.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QSocketNotifier;

// The server's listening socket. It accepts by itself rather than through
// Qt: once Qt has found its backlog empty, a later failure for want of file
// descriptors looks temporary to it, so it retries at once for as long as a
// connection waits, and the event loop spins. Here the process's descriptor
// limit pauses accepting until a descriptor frees: a link that closes, or a
// retry now and then for descriptors freed elsewhere. Each pause is logged
// once. A link from an address the allow-list does not name is closed as
// soon as it is accepted, before anything is read from it or built for it.
class TarvoListener : public QTcpServer
{
    Q_OBJECT

public:
    // Pause between retries while no descriptor is known to have freed.
    static constexpr int retryMilliseconds = 1000;
    // Connections taken in one pass of the event loop: a burst of operators
    // connecting at once does not hold up those already served.
    static constexpr int acceptBatch = 64;
    // Refused connections closed in one pass: they cost next to nothing, and
    // leaving them queued would fill the backlog that allowed operators need.
    static constexpr int refuseBatch = 1024;
    // Connections the system holds until they are accepted.
    static constexpr int listenBacklog = 1024;

    explicit TarvoListener(std::function<void(qintptr)> onConnection, QObject *parent = nullptr);
    ~TarvoListener() override;

    // Listens and accepts from now on; false when the port cannot be had.
    bool open(const QHostAddress &address, quint16 port);
    // Stops accepting and closes the socket.
    void shut();
    // A descriptor of this process was freed: a paused listener tries again
    // (on the next pass, once the descriptor is really closed).
    void descriptorFreed();
    // Paused for want of descriptors.
    bool isWaitingForDescriptor() const { return waiting; }
    // Accept calls made since listening, successful or not.
    quint64 acceptAttempts() const { return attempts; }

    // Who may connect; every address when no list is set.
    void setAllowList(const OperatorAllowList &list) { allowList = list; }
    const OperatorAllowList &allowedOperators() const { return allowList; }
    // Links refused since the listener was made.
    quint64 refusedCount() const { return refused; }

private:
    void acceptPending();
    void waitForDescriptor(QAbstractSocket::SocketError error, const QString &reason);
    void retry();

    // Closes the accepted descriptor at once when its peer is not allowed.
    bool refuse(int descriptor, const void *peerAddress);

    std::function<void(qintptr)> onConnection;
    OperatorAllowList allowList;
    RefusalLog refusals;
    quint64 refused = 0;
    QSocketNotifier *notifier = nullptr;
    QTimer retryTimer;
    QElapsedTimer pausedFor;
    bool waiting = false;
    bool retryQueued = false;
    quint64 attempts = 0;
};

#endif // TARVO_TARVOLISTENER_H
