#ifndef TARVO_TEST_STORETESTSUPPORT_H
#define TARVO_TEST_STORETESTSUPPORT_H

#include "rpcclientconnection.h"
#include "rpcmessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// The answer of a store's call once it has finished (a list on a link is
// answered in slices over later passes of the event loop); an empty message
// for a call that failed or did not finish in time.
CommandMessage answerOf(const RpcAsyncCall &call);

// A client link whose far end is a plain socket: the test hands the link to
// a request handler and reads back, frame by frame, what the handler sent.
class WireTap : public QObject
{
    Q_OBJECT

public:
    WireTap();

    bool connectLink();
    // Sends the final answer as the router would, then waits until it has
    // arrived, so that every frame sent before it has arrived too.
    bool finish(const RpcMessage &request, const CommandMessage &answer);

    RpcClientConnection link;
    QList<RpcMessage> frames;

signals:
    void frameReceived();

private:
    void readFrames();

    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray pending;
};

QByteArray readFileBytes(const QString &path);
bool writeFileBytes(const QString &path, const QByteArray &bytes);

#endif // TARVO_TEST_STORETESTSUPPORT_H
