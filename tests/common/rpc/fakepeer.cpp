/*
 * Plays the remote end of a connection for tests, with frames put together and cut apart by hand.
 * Incoming bytes collect in pending until readFrames() can take whole frames from them, each of
 * which is stored and then signalled. A test must see waitForConnection() succeed before it writes
 * or closes, because socket is null until then.
 */
#include "fakepeer.h"

#include <QSignalSpy>
#include <QtEndian>

FakePeer::FakePeer()
{
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *next = server.nextPendingConnection()) {
            // The newest connection takes over; data on an older one is ignored by the check
            // below.
            socket = next;
            ++connections;
            // Half a frame from the old connection would shift all frames of the new one.
            pending.clear();
            QObject::connect(next, &QTcpSocket::readyRead, this, [this, next] {
                if (next == socket)
                    readFrames();
            });
        }
    });
}

bool FakePeer::waitForConnection(int count)
{
    // Gives up after about 50 rounds of 100 ms, 5 seconds; the count is checked again after each.
    for (int round = 0; connections < count && round < 50; ++round)
        QSignalSpy(&server, &QTcpServer::newConnection).wait(100);
    return connections >= count;
}

bool FakePeer::waitForFrames(int count)
{
    for (int round = 0; frames.size() < count && round < 50; ++round)
        QSignalSpy(this, &FakePeer::frameReceived).wait(100);
    return frames.size() >= count;
}

void FakePeer::write(const QByteArray &bytes)
{
    socket->write(bytes);
    socket->flush();
}

void FakePeer::writeBytewise(const QByteArray &bytes)
{
    for (char byte : bytes) {
        socket->write(&byte, 1);
        socket->flush();
    }
}

void FakePeer::writeFrame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body)
{
    write(frame(id, type, errorCode, body));
}

void FakePeer::closeSocket()
{
    socket->disconnectFromHost();
}

QByteArray FakePeer::header(quint32 length, qint32 id, quint32 type, qint32 errorCode)
{
    QByteArray bytes("ZEFARpcM");
    // The new bytes are not initialised; the four writes below fill 8 to 23 completely.
    bytes.resize(24);
    qToLittleEndian<quint32>(length, bytes.data() + 8);
    qToLittleEndian<qint32>(id, bytes.data() + 12);
    qToLittleEndian<quint32>(type, bytes.data() + 16);
    qToLittleEndian<qint32>(errorCode, bytes.data() + 20);
    return bytes;
}

QByteArray FakePeer::frame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body)
{
    return header(quint32(24 + body.size()), id, type, errorCode) + body;
}

void FakePeer::readFrames()
{
    pending += socket->readAll();
    while (pending.size() >= 24) {
        RawFrame frame;
        frame.length = qFromLittleEndian<quint32>(pending.constData() + 8);
        frame.id = qFromLittleEndian<qint32>(pending.constData() + 12);
        frame.type = qFromLittleEndian<quint32>(pending.constData() + 16);
        frame.errorCode = qFromLittleEndian<qint32>(pending.constData() + 20);
        // A length field below 24, say 0, counts as a bare header, so the loop always consumes
        // something.
        const qsizetype length = qMax<qsizetype>(24, frame.length);
        if (pending.size() < length)
            break;
        frame.body = pending.mid(24, length - 24);
        pending.remove(0, length);
        frames.append(frame);
        emit frameReceived();
    }
}
