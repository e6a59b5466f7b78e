/*
 * Accepts a client over TCP, cuts the incoming bytes into frames and answers the requests among
 * them by script. Data runs from acceptConnection() through readFrames() and handle() to
 * perform(), which writes the answer or closes the connection. Frames, connects and closes are
 * recorded on the way with times from one clock, and the wait functions and requests() read these
 * records. Everything runs on the event loop of the owning thread, so a test has to wait, not
 * block.
 */
#include "fakeserver.h"

#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// Eight bytes of magic, then length, id, type and error code with four bytes each: 8 + 4 * 4 = 24.
constexpr int headerSize = 24;
const char magic[] = "ZEFARpcM";

} // namespace

FakeServer::FakeServer(const QHostAddress &address)
{
    clock.start();
    connect(&server, &QTcpServer::newConnection, this, &FakeServer::acceptConnection);
    // Port 0 lets the system choose a free one, which port() then reports.
    if (!server.listen(address, 0))
        qFatal("FakeServer: cannot listen");
}

QByteArray FakeServer::frame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body)
{
    QByteArray bytes(headerSize, '\0');
    memcpy(bytes.data(), magic, 8);
    // The length counts the header too: the 16 bytes of "PARAM;return:OK;" make 40. All numbers
    // are little-endian.
    qToLittleEndian<quint32>(quint32(headerSize + body.size()), bytes.data() + 8);
    qToLittleEndian<qint32>(id, bytes.data() + 12);
    qToLittleEndian<quint32>(type, bytes.data() + 16);
    qToLittleEndian<qint32>(errorCode, bytes.data() + 20);
    return bytes + body;
}

void FakeServer::answer(const QByteArray &bodyPart, const Answer &script)
{
    // A replaced script keeps its place in the list. That matters because handle() takes the first
    // match, so a broad text set early hides a narrower one set later.
    for (auto &entry : scripts) {
        if (entry.first == bodyPart) {
            entry.second = script;
            return;
        }
    }
    scripts.append({bodyPart, script});
}

void FakeServer::answer(const QByteArray &bodyPart, Action action, const QByteArray &body,
                        int errorCode)
{
    Answer script;
    script.action = action;
    script.body = body;
    script.errorCode = errorCode;
    answer(bodyPart, script);
}

void FakeServer::reply(const QByteArray &bodyPart, const QByteArray &body)
{
    answer(bodyPart, Reply, body);
}

void FakeServer::ignore(const QByteArray &bodyPart)
{
    Answer script;
    script.action = Ignore;
    answer(bodyPart, script);
}

void FakeServer::acceptConnection()
{
    while (QTcpSocket *next = server.nextPendingConnection()) {
        // One client at a time: a newer connection replaces the older.
        if (socket)
            socket->abort();
        socket = next;
        // Half a frame left from the old connection must not be joined to the bytes of the new
        // one.
        pending.clear();
        connectTimes.append(clock.elapsed());
        connect(next, &QTcpSocket::readyRead, this, &FakeServer::readFrames);
        // This also runs for a connection that was replaced, so its end is counted in closeTimes
        // as well.
        connect(next, &QTcpSocket::disconnected, this, [this, next] {
            closeTimes.append(clock.elapsed());
            next->deleteLater();
        });
    }
}

void FakeServer::readFrames()
{
    auto *from = qobject_cast<QTcpSocket *>(sender());
    // Late bytes from a replaced connection would corrupt the shared buffer.
    if (from != socket)
        return;
    pending += from->readAll();
    // One read may bring several frames or only part of one. If the length says 40 and 30 bytes
    // are there, they stay in pending until the next readyRead.
    while (pending.size() >= headerSize) {
        if (memcmp(pending.constData(), magic, 8) != 0)
            qFatal("FakeServer: frame without magic");
        const quint32 length = qFromLittleEndian<quint32>(pending.constData() + 8);
        if (length < quint32(headerSize) || quint32(pending.size()) < length)
            break;
        FakeFrame frame;
        frame.at = clock.elapsed();
        frame.id = qFromLittleEndian<qint32>(pending.constData() + 12);
        frame.type = qFromLittleEndian<quint32>(pending.constData() + 16);
        frame.errorCode = qFromLittleEndian<qint32>(pending.constData() + 20);
        frame.body = pending.mid(headerSize, qsizetype(length) - headerSize);
        pending.remove(0, qsizetype(length));
        frames.append(frame);
        emit frameReceived();
        // Only type 1 is a request; other frames are recorded but get no answer.
        if (frame.type == 1)
            handle(frame);
    }
}

void FakeServer::handle(const FakeFrame &request)
{
    for (const auto &entry : std::as_const(scripts)) {
        if (request.body.contains(entry.first)) {
            perform(request, entry.second);
            return;
        }
    }
    perform(request, Answer());
}

void FakeServer::perform(const FakeFrame &request, const Answer &script)
{
    // A delayed answer may fall due after the connection was deleted or replaced; it is then
    // dropped and does not reach the new client.
    const QPointer<QTcpSocket> to = socket;
    const auto act = [this, to, request, script] {
        if (!to || to != socket)
            return;
        switch (script.action) {
        case Reply:
            // The answer carries the id of its request, so that the client can match the two.
            to->write(frame(request.id, 2, 0, script.body));
            break;
        case ErrorFrame:
            to->write(frame(request.id, 3, script.errorCode, QByteArray()));
            break;
        case Close:
            to->disconnectFromHost();
            break;
        case Ignore:
            break;
        }
    };
    if (script.delayMs > 0)
        QTimer::singleShot(script.delayMs, this, act);
    else
        act();
}

// The count is the total since the server was made, not since this call: to wait for a reconnect,
// pass 2.
bool FakeServer::waitForConnections(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return connectTimes.size() >= count; }, timeoutMs);
}

bool FakeServer::waitForFrames(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return frames.size() >= count; }, timeoutMs);
}

bool FakeServer::waitForCloses(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return closeTimes.size() >= count; }, timeoutMs);
}

QList<FakeFrame> FakeServer::requests(const QByteArray &bodyPart) const
{
    QList<FakeFrame> found;
    for (const FakeFrame &frame : frames) {
        if (frame.type == 1 && frame.body.contains(bodyPart))
            found.append(frame);
    }
    return found;
}

void FakeServer::sendFrame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body)
{
    write(frame(id, type, errorCode, body));
}

void FakeServer::write(const QByteArray &bytes)
{
    // Without a client the bytes are dropped silently.
    if (socket)
        socket->write(bytes);
}

bool FakeServer::sendDatagram(const QByteArray &bytes, quint16 port, const QHostAddress &from)
{
    QUdpSocket udp;
    if (!udp.bind(from, 0))
        return false;
    // True means the datagram was handed over whole, not that anyone received it.
    return udp.writeDatagram(bytes, QHostAddress::LocalHost, port) == bytes.size();
}

void FakeServer::closeConnection()
{
    if (socket)
        socket->disconnectFromHost();
}
