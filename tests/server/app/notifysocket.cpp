/*
 * Binds a non-blocking datagram socket and keeps what arrives on it. The notifier calls readAll()
 * from the event loop, which stores each message before it emits it; first() searches the stored
 * list, and waitFor() repeats that search while it lets events run.
 */
#include "notifysocket.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(const QString &directory)
    : socketPath(directory + QStringLiteral("/notify"))
{
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, which leaves room for the terminating null from the zeroed
    // address.
    if (std::size_t(name.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return;
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(descriptor);
        descriptor = -1;
        return;
    }
    notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &NotifySocket::readAll);
}

NotifySocket::~NotifySocket()
{
    // Must go before the descriptor it watches is closed; the base class would delete it only
    // afterwards.
    delete notifier;
    if (descriptor >= 0)
        ::close(descriptor);
}

void NotifySocket::readAll()
{
    char buffer[4096];
    // Reads until recv() fails, as it does once the queue is empty.
    for (;;) {
        const ssize_t size = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (size < 0)
            return;
        const QByteArray message(buffer, qsizetype(size));
        received.append(message);
        emit messageReceived(message);
    }
}

QByteArray NotifySocket::first(const QByteArray &assignment) const
{
    for (const QByteArray &message : received) {
        // Whole lines are compared, so "READY=1" does not match "READY=10".
        if (message.split('\n').contains(assignment))
            return message;
    }
    return QByteArray();
}

bool NotifySocket::waitFor(const QByteArray &assignment, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !first(assignment).isEmpty(); }, timeoutMs);
}
