/*
 * Carries one operator's requests to the server and the answers back. messageReceived passes a
 * request to the server's handleRequest and answers on the spot, or leaves the call to a watcher
 * whose finished signal has messageCompleted send the answer later. State changes are reported to
 * the server, and reaching the unconnected state schedules the object's deletion. The destructor
 * cuts the connection's signals before closing, so none of this runs on the way out.
 */
#include "tarvoclient.h"

#include "log.h"
#include "rpcasynccallwatcher.h"
#include "rpclogtext.h"
#include "rpcreplyloan.h"
#include "tarvoserver.h"

#include <QHostAddress>

TarvoClient::TarvoClient(TarvoServer *owner)
    : QObject(owner)
    , server(owner)
    , connection(this)
{
    // Direct connections: each slot runs to its end inside the connection's emit, so the slots
    // must not destroy the connection.
    QObject::connect(&connection, &RpcConnection::stateChanged, this,
                     &TarvoClient::connectionChanged, Qt::DirectConnection);
    QObject::connect(&connection, &RpcConnection::errorOccurred, this,
                     &TarvoClient::connectionError, Qt::DirectConnection);
    QObject::connect(&connection, &RpcConnection::messageReceived, this,
                     &TarvoClient::messageReceived, Qt::DirectConnection);
}

TarvoClient::~TarvoClient()
{
    // Closing the link must not call back into the server, which may itself
    // be on its way out.
    QObject::disconnect(&connection, nullptr, nullptr, nullptr);
    server = nullptr;
    close();
}

bool TarvoClient::accept(qintptr socketDescriptor)
{
    return connection.accept(socketDescriptor);
}

bool TarvoClient::send(const RpcMessage &message)
{
    if (connection.state != RpcConnection::ConnectedState)
        return false;
    return connection.send(message);
}

bool TarvoClient::send(const RpcMessage &message, const std::string &text)
{
    if (connection.state != RpcConnection::ConnectedState)
        return false;
    return connection.send(message, text);
}

void TarvoClient::close()
{
    connection.disconnect();
}

void TarvoClient::log(const char *operation, const QString &details) const
{
    QString text = QStringLiteral("Client(");
    text += connection.address;
    text += QLatin1Char(':');
    text += QString::number(connection.port);
    text += QLatin1String(")::");
    text += QLatin1String(operation);
    text += QLatin1Char('(');
    text += details;
    text += QLatin1Char(')');
    Log::info(text);
}

void TarvoClient::connectionChanged(RpcConnection::ConnectionState state)
{
    log("connectionChanged", QStringLiteral("state=%1").arg(int(state)));
    // The server hears of the change while the client still exists, before its deletion is
    // scheduled below.
    if (server)
        server->updateClient(this, state);
    // Deferred because this runs inside a signal of connection, a member of this object: deleting
    // at once would destroy the sender in mid-emit.
    if (state == RpcConnection::UnconnectedState)
        deleteLater();
}

void TarvoClient::connectionError(RpcConnection::ConnectionError error)
{
    // After a broken frame the stream cannot be resynchronised; the operator's
    // client reconnects and starts clean.
    if (error == RpcConnection::FrameError) {
        log("connectionError",
            QStringLiteral("error=%1, broken frame: link closed").arg(int(error)));
        close();
        return;
    }
    log("connectionError", QStringLiteral("error=%1").arg(int(error)));
}

void TarvoClient::messageReceived(const RpcMessage &message)
{
    log("messageReceived", QLatin1String("message=") + rpcLogText(message.body));
    if (message.type != RpcMessage::RequestMessage) {
        send(RpcMessage::createError(message, RpcConnection::UnexpectedMessageError));
        return;
    }
    if (!server) {
        send(RpcMessage::createError(message, RpcConnection::UnknownError));
        return;
    }

    const RpcAsyncCall call = server->handleRequest(this, message);
    // The error is tested before completion, so a call refused at once is answered with its error
    // code and gets no watcher.
    if (call.errorCode() != RpcConnection::NoError) {
        send(RpcMessage::createError(message, call.errorCode()));
    } else if (call.isCompleted()) {
        send(RpcMessage::createResponse(message, RpcMessage::fromAsyncCall(call).body));
    } else {
        // The watcher goes with this object: an operator who leaves takes the
        // pending answer along, while the command runs to its end.
        auto *watcher = new RpcAsyncCallWatcher(call, this);
        QObject::connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                         this, &TarvoClient::messageCompleted, Qt::DirectConnection);
    }
}

void TarvoClient::messageCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcReplyLoan loan(*watcher);
    const RpcMessage &answer = loan.message();
    if (answer.type == RpcMessage::ResponseMessage)
        log("messageCompleted", QLatin1String("message=") + rpcLogText(answer.body));
    else
        log("messageCompleted", QStringLiteral("error=%1").arg(answer.errorCode));
    // If the operator is no longer connected, send returns false and the answer is dropped.
    send(answer);
    // Deferred as well: the watcher is still emitting finished, and the loan taken from it lasts
    // until this function returns.
    watcher->deleteLater();
}
