/*
 * Speaks the framed request protocol directly on a POSIX socket. The constructor turns the
 * addresses into socket form, binds the source if one is given, and connects; call() then writes
 * its request with the queued ones behind it and reads frame after frame until its own response
 * arrives. Reads wait through waitReadable(), which keeps the event loop turning when the caller
 * is on the application's thread. call() and queueBehind() draw ids from one counter, so the
 * answer to a queued request does not match the id being awaited.
 */
#include "rawoperator.h"

#include "rpcmessage.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int timeoutSeconds = 10;

// Whether the socket has something to read (or has ended) within the
// time-out. On the application's thread the event loop runs meanwhile: the
// server under test may be on it.
bool waitReadable(int socket)
{
    // poll() also reports a hang-up or an error as ready, which leaves it to the recv() that
    // follows to tell how the link ended.
    const auto ready = [socket](int waitMs) {
        pollfd entry{socket, POLLIN, 0};
        return ::poll(&entry, 1, waitMs) > 0;
    };
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return ready(timeoutSeconds * 1000);
    // With a wait of 0 poll() only takes a look, and qWaitFor() processes events between the
    // looks.
    return QTest::qWaitFor([&] { return ready(0); }, timeoutSeconds * 1000);
}

} // namespace

unsigned RawOperator::socketAddress(const QHostAddress &address, quint16 port, void *storage)
{
    // The caller's buffer must have room for a whole sockaddr_storage, whichever family is filled
    // in.
    std::memset(storage, 0, sizeof(sockaddr_storage));
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *ipv4 = static_cast<sockaddr_in *>(storage);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        ipv4->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *ipv6 = static_cast<sockaddr_in6 *>(storage);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&ipv6->sin6_addr, bytes.c, sizeof ipv6->sin6_addr);
        return sizeof(sockaddr_in6);
    }
    return 0;
}

RawOperator::RawOperator(const QHostAddress &server, quint16 port, const QHostAddress &source)
{
    sockaddr_storage target{};
    const unsigned length = socketAddress(server, port, &target);
    if (length == 0)
        return;
    socket = ::socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    // On Linux the send time-out limits connect() as well.
    const timeval timeout{timeoutSeconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (!source.isNull()) {
        sockaddr_storage local{};
        // Port 0 leaves the choice of the source port to the system.
        const unsigned localLength = socketAddress(source, 0, &local);
        if (localLength == 0
            || ::bind(socket, reinterpret_cast<const sockaddr *>(&local), localLength) != 0)
            return;
    }
    connected = ::connect(socket, reinterpret_cast<const sockaddr *>(&target), length) == 0;
}

RawOperator::~RawOperator()
{
    if (socket >= 0)
        ::close(socket);
}

bool RawOperator::readExactly(char *data, qint64 size)
{
    while (size > 0) {
        if (!waitReadable(socket))
            return false;
        // The waiting is done above, so the read itself must not block.
        const ssize_t got = ::recv(socket, data, std::size_t(size), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        // A stream may deliver in pieces: 10 bytes of 16 move data on by 10 and leave 6 for the
        // next round.
        data += got;
        size -= got;
    }
    return true;
}

QByteArray RawOperator::call(const std::string &body)
{
    if (!connected)
        return QByteArray();
    const qint32 id = nextId++;
    QByteArray frame;
    rpcAppendFrame(frame, id, RpcMessage::RequestMessage, 0, body);
    frame += queued;
    queued.clear();
    // MSG_NOSIGNAL makes writing to a closed link return an error rather than raise SIGPIPE. A
    // partial write counts as failure.
    if (::send(socket, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
        return QByteArray();
    for (;;) {
        char head[rpcFrameHeaderSize];
        if (!readExactly(head, rpcFrameHeaderSize))
            return QByteArray();
        const RpcFrameHeader header = RpcFrameHeader::read(head);
        // The length includes the header, so it is checked before the header size is subtracted to
        // size the buffer.
        if (header.length < rpcFrameHeaderSize || header.length > rpcMaxFrameLength)
            return QByteArray();
        QByteArray rest(qsizetype(header.length - rpcFrameHeaderSize), Qt::Uninitialized);
        if (!readExactly(rest.data(), rest.size()))
            return QByteArray();
        // Signals the server pushes meanwhile are passed over.
        if (header.id == id && header.type == RpcMessage::ResponseMessage)
            return rest;
    }
}

void RawOperator::queueBehind(const std::string &body)
{
    // Nothing is sent here; the bytes leave with the next call().
    rpcAppendFrame(queued, nextId++, RpcMessage::RequestMessage, 0, body);
}

bool RawOperator::closedUnanswered()
{
    if (socket < 0)
        return false;
    if (!waitReadable(socket))
        return false;
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::recv(socket, &byte, 1, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    // End of stream, or a reset: the server closed without a word. A time-out
    // (the link still open) or a byte is no refusal.
    return got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE));
}
