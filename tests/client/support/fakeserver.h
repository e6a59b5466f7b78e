#ifndef TARVO_TEST_FAKESERVER_H
#define TARVO_TEST_FAKESERVER_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// One frame as the fake server read it, with the time it arrived.
struct FakeFrame
{
    qint64 at = 0; // milliseconds since the server was made
    qint32 id = 0;
    quint32 type = 0;
    qint32 errorCode = 0;
    QByteArray body;
};

// A stand-in for the management server in client tests: listens on
// 127.0.0.1 at a port of the system's choice, cuts frames with its own
// codec (so that a fault shared with the project's codec still shows),
// records every frame and every connection, answers requests by script,
// and pushes signals over TCP and datagrams over UDP.
class FakeServer : public QObject
{
    Q_OBJECT

public:
    enum Action { Reply, Ignore, ErrorFrame, Close };

    // What to do with a request whose body contains a text.
    struct Answer
    {
        Action action = Reply;
        QByteArray body = "PARAM;return:OK;";
        int delayMs = 0;
        int errorCode = 0;
    };

    explicit FakeServer(const QHostAddress &address = QHostAddress::LocalHost);

    quint16 port() const { return server.serverPort(); }
    // Scripts are tried in the order they were set; the last one set for a
    // text replaces the earlier. Requests that match none get "return:OK".
    void answer(const QByteArray &bodyPart, const Answer &answer);
    void answer(const QByteArray &bodyPart, Action action, const QByteArray &body,
                int errorCode = 0);
    void reply(const QByteArray &bodyPart, const QByteArray &body);
    void ignore(const QByteArray &bodyPart);

    bool waitForConnections(int count, int timeoutMs = 5000);
    bool waitForFrames(int count, int timeoutMs = 5000);
    bool waitForCloses(int count, int timeoutMs = 5000);
    // The requests whose body contains the text.
    QList<FakeFrame> requests(const QByteArray &bodyPart) const;

    void sendFrame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body);
    void sendSignal(const QByteArray &body) { sendFrame(0, 4, 0, body); }
    // Bytes as they are, frames or not.
    void write(const QByteArray &bytes);
    // One datagram to 127.0.0.1:port, sent from the address given.
    static bool sendDatagram(const QByteArray &bytes, quint16 port,
                             const QHostAddress &from = QHostAddress::LocalHost);
    void closeConnection();

    static QByteArray frame(qint32 id, quint32 type, qint32 errorCode, const QByteArray &body);

    QList<FakeFrame> frames;
    QList<qint64> connectTimes;
    QList<qint64> closeTimes;
    QPointer<QTcpSocket> socket;
    QElapsedTimer clock;

signals:
    void frameReceived();

private:
    void acceptConnection();
    void readFrames();
    void handle(const FakeFrame &frame);
    void perform(const FakeFrame &request, const Answer &answer);

    QTcpServer server;
    QByteArray pending;
    QList<QPair<QByteArray, Answer>> scripts;
};

#endif // TARVO_TEST_FAKESERVER_H
