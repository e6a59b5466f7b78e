#ifndef TARVO_TEST_RAWPEER_H
#define TARVO_TEST_RAWPEER_H

#include <QByteArray>
#include <QtGlobal>

// A peer on a plain, non-blocking socket to 127.0.0.1: it reads and writes
// only when the test says so, and what it leaves unread the system holds
// back, costing the process under test nothing of its own.
class RawPeer
{
public:
    // A buffer size of 0 keeps the system's.
    explicit RawPeer(quint16 port, int receiveBuffer = 4096, int sendBuffer = 0);
    ~RawPeer();
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    // What the system took of the bytes.
    qsizetype write(const QByteArray &bytes);
    // Sends what the system takes now of data, up to end; sent counts it.
    void pump(const QByteArray &data, qint64 end);
    // Reads what has arrived; the number of bytes, which are dropped.
    qint64 readAll();
    // Reads what has arrived into received.
    void receive();

    int fd = -1;
    // The listener's backlog took the connection.
    bool connected = false;
    quint16 localPort = 0;
    qint64 sent = 0;
    QByteArray received;
};

#endif // TARVO_TEST_RAWPEER_H
