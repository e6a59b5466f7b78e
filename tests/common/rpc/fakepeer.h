#ifndef TARVO_TEST_FAKEPEER_H
#define TARVO_TEST_FAKEPEER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// One frame as the fake peer saw it on the wire.
struct RawFrame
{
    quint32 length = 0;
    qint32 id = 0;
    quint32 type = 0;
    qint32 errorCode = 0;
    QByteArray body;
};

// The far end of a link, written by hand: listens on 127.0.0.1 with an
// OS-chosen port, cuts what it receives into frames without the code under
// test, and writes whatever bytes a test gives it, well-formed or not.
class FakePeer : public QObject
{
    Q_OBJECT

public:
    FakePeer();

    quint16 port() const { return server.serverPort(); }
    bool waitForConnection(int count = 1);
    bool waitForFrames(int count);
    void write(const QByteArray &bytes);
    // Writes the bytes one at a time, each pushed to the kernel on its own.
    void writeBytewise(const QByteArray &bytes);
    void writeFrame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body);
    void closeSocket();

    static QByteArray frame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body);
    // A header whose length field says whatever the test wants.
    static QByteArray header(quint32 length, qint32 id, quint32 type, qint32 errorCode);

    QTcpServer server;
    QTcpSocket *socket = nullptr;
    int connections = 0;
    QList<RawFrame> frames;

signals:
    void frameReceived();

private:
    void readFrames();
    QByteArray pending;
};

#endif // TARVO_TEST_FAKEPEER_H
