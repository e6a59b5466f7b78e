/*
 * Makes a blocking connection over loopback TCP, then switches the socket to non-blocking for all
 * later transfers. Writing and reading stop as soon as the system takes or has no more, and the
 * caller decides when to go on.
 */
#include "rawpeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RawPeer::RawPeer(quint16 port, int receiveBuffer, int sendBuffer)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, because TCP settles its window scaling during the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    if (sendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The listener's backlog takes the connection before the server accepts
    // it on its event loop.
    connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    localPort = ntohs(local.sin_port);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

RawPeer::~RawPeer()
{
    ::close(fd);
}

qsizetype RawPeer::write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return 0;
    // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
    // SIGPIPE.
    const ssize_t n = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    return n > 0 ? qsizetype(n) : 0;
}

void RawPeer::pump(const QByteArray &data, qint64 end)
{
    while (sent < end) {
        // At most 256 KiB a call. The offset outlives the call, so the next pump() resumes there
        // and needs the same data.
        const ssize_t n = ::send(fd, data.constData() + sent,
                                 std::size_t(qMin<qint64>(end - sent, 256 * 1024)), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

qint64 RawPeer::readAll()
{
    char block[65536];
    qint64 total = 0;
    ssize_t n;
    // Ends at 0 (closed by the other side) and at -1 (nothing waiting, or an error) alike.
    while ((n = ::recv(fd, block, sizeof(block), 0)) > 0)
        total += n;
    return total;
}

void RawPeer::receive()
{
    char block[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, block, sizeof(block), 0)) > 0)
        received.append(block, qsizetype(n));
}
