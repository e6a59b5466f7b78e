#ifndef TARVO_CLIENT_TARVOCLIENT_H
#define TARVO_CLIENT_TARVOCLIENT_H

#include "commandmessage.h"
#include "rpcasynccall.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

// The operator client's one link to its server: requests with time-outs and
// their replies, and the server's signal messages, over TCP; audio levels
// over UDP when a datagram port is set. Every finished call is passed on as
// handleResponse, every signal message as handleSignal. Signals are never
// held back while calls are pending. A stream the link cannot follow (a
// framing error) closes the link at once; it connects again as after any
// loss.
class TarvoClient : public QObject
{
    Q_OBJECT

public:
    explicit TarvoClient(QObject *parent = nullptr);
    ~TarvoClient() override;

    // Starts the link to address and port, and binds the datagram socket
    // when a datagram port is set. Nothing when already started. Hides
    // QObject::connect(): use QObject::connect() for signal connections.
    void connect();
    // Stops the link: pending calls fail with -6, the datagram socket goes.
    // Nothing when not started. Hides QObject::disconnect().
    void disconnect();

    // Sends one request; a call whose errorCode() is not 0 failed at once
    // (-3 not connected, -7 not a valid command) and is never reported. The
    // program builds its requests as messages; a text, as a tool or a
    // test writes one, is parsed first.
    RpcAsyncCall sendRequest(const CommandMessage &body, int timeoutSeconds);
    RpcAsyncCall sendRequest(const QString &text, int timeoutSeconds);

    int state() const { return connection.state; }
    bool isActive() const { return connection.isActive(); }

    // Datagrams read in one pass of the event loop; the rest waits for the
    // next pass, so that a flood cannot hold the window.
    static constexpr int datagramBatch = 256;
    // and the time spent decoding in one pass, whatever the datagrams hold.
    static constexpr qint64 decodeMillisecondsPerPass = 5;
    // A level datagram is about a hundred bytes: anything far larger is
    // dropped unread.
    static constexpr qint64 maxDatagramSize = 1024;
    // A signal has a few dozen fields; one with more is not the server's.
    static constexpr std::size_t maxSignalFields = 256;

    QUdpSocket *udpSocket = nullptr;
    // Local UDP port for audio levels; 0: no datagram socket.
    quint16 datagramPort = 0;
    // The server's TCP port and numeric address; set while the link is stopped.
    quint16 port = 0;
    QString address;
    RpcClientConnection connection;

signals:
    void stateChanged();
    void handleResponse(const RpcMessage &message);
    void handleSignal(const RpcMessage &message);

private slots:
    void connectionChanged(RpcConnection::ConnectionState state);
    void connectionError(RpcConnection::ConnectionError error);
    void messageCompleted(const RpcMessage &message);
    void messageReceived(const RpcMessage &message);
    void readPendingDatagrams();

private:
    RpcAsyncCall send(const CommandMessage &body, const QString &logText, int timeoutSeconds);
    static bool acceptDatagram(const RpcMessage &message);
    // Every value of a signal is short (a number, a name, a state) but for
    // the lists and free texts, which their readers bound. An over-long
    // value or key is dropped here, before anything converts it.
    static bool isOverlong(std::string_view key, std::string_view value);
    static bool hasOverlongField(const CommandMessage &body);
    static RpcMessage withoutOverlongFields(const RpcMessage &message);

    // The server's address as datagrams show their sender; set on connect().
    QHostAddress datagramSender;
    QByteArray datagramBuffer;
    bool datagramReadPosted = false;
};

#endif // TARVO_CLIENT_TARVOCLIENT_H
