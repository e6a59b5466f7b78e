#ifndef TARVO_SERVER_TARVOCLIENT_H
#define TARVO_SERVER_TARVOCLIENT_H

#include "rpcconnection.h"
#include "rpcmessage.h"
#include "rpcserverconnection.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class RpcAsyncCallWatcher;
class TarvoServer;

// The server's end of one operator connection. It hands each request to the
// server's router and answers at once, or later when a queued device command
// finishes. It has itself deleted once its connection is gone.
class TarvoClient : public QObject
{
    Q_OBJECT

public:
    explicit TarvoClient(TarvoServer *server);
    ~TarvoClient() override;

    bool accept(qintptr socketDescriptor);
    // False unless the operator is connected: answers to a leaving operator are dropped.
    bool send(const RpcMessage &message);
    // The same, with the body already serialised (a broadcast).
    bool send(const RpcMessage &message, const std::string &text);
    void close();

    TarvoServer *server;
    RpcServerConnection connection;
    quint16 datagramPort = 0; // 0: the operator takes no audio levels

private slots:
    void connectionChanged(RpcConnection::ConnectionState state);
    void connectionError(RpcConnection::ConnectionError error);
    void messageReceived(const RpcMessage &message);
    void messageCompleted(RpcAsyncCallWatcher *watcher);

private:
    void log(const char *operation, const QString &details) const;
};

#endif // TARVO_SERVER_TARVOCLIENT_H
