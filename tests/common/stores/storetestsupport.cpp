/*
 * Helpers for the store tests: waiting for an asynchronous answer, a real TCP link with a plain
 * socket at its far end, and reading and writing whole files. The tap gathers raw bytes and cuts
 * them into messages, so tests see frames and not reads.
 */
#include "storetestsupport.h"

#include "rpcasynccalldata.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

CommandMessage answerOf(const RpcAsyncCall &call)
{
    (void)QTest::qWaitFor([&call] { return call.isFinished(); }, 20000);
    // A call that timed out isn't completed either, so both cases give the empty message.
    return call.isCompleted() ? call.data()->response : CommandMessage();
}

WireTap::WireTap()
{
    // Port 0 lets the system pick a free one, which connectLink then asks the server for.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
        socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, this, &WireTap::readFrames);
    });
}

bool WireTap::connectLink()
{
    QSignalSpy connected(&link, &RpcConnection::stateChanged);
    link.connect(QStringLiteral("127.0.0.1"), server.serverPort());
    // Either end may be ready first, so both are awaited, for at most 50 rounds of 100 ms.
    for (int round = 0; round < 50 && (link.state != RpcConnection::ConnectedState || !socket);
         ++round)
        connected.wait(100);
    return link.state == RpcConnection::ConnectedState && socket;
}

bool WireTap::finish(const RpcMessage &request, const CommandMessage &answer)
{
    // Counted before sending, so that an equal answer from an earlier call isn't taken for this
    // one.
    const qsizetype before = frames.size();
    if (!link.send(RpcMessage::createResponse(request, answer)))
        return false;
    QSignalSpy received(this, &WireTap::frameReceived);
    for (int round = 0; round < 50; ++round) {
        if (!frames.isEmpty() && frames.size() > before && frames.last().body == answer)
            return true;
        received.wait(100);
    }
    return false;
}

void WireTap::readFrames()
{
    pending += socket->readAll();
    while (pending.size() >= rpcFrameHeaderSize) {
        // The length field follows the eight magic bytes. Raising it to the header size keeps the
        // loop moving: a length of 0 would otherwise remove nothing and never end.
        const auto length = qMax<qsizetype>(rpcFrameHeaderSize, qFromLittleEndian<quint32>(pending.constData() + 8));
        if (pending.size() < length)
            break;
        frames.append(RpcMessage::fromByteArray(pending.left(length)));
        pending.remove(0, length);
        emit frameReceived();
    }
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // A file that can't be opened and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
