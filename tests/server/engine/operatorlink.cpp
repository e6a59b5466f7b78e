/*
 * Drives a client connection from a test: the constructor connects and starts collecting pushed
 * messages, send() starts a call, and wait() keeps the event loop running until the call finishes
 * or five seconds pass.
 */
#include "operatorlink.h"

#include <QTest>

OperatorLink::OperatorLink(quint16 port)
{
    // Hooked up before connecting, so that a message arriving early is kept.
    QObject::connect(&connection, &RpcConnection::messageReceived, &connection,
                     [this](const RpcMessage &message) { signalMessages.append(message); });
    connection.connect(QStringLiteral("127.0.0.1"), port);
    (void)QTest::qWaitFor([this] { return isConnected(); }, 5000);
}

bool OperatorLink::isConnected() const
{
    return connection.state == RpcConnection::ConnectedState;
}

RpcAsyncCall OperatorLink::send(const char *text)
{
    return connection.asyncCall(RpcMessage::createRequest(CommandMessage(std::string_view(text))),
                                rpcDefaultTimeout);
}

RpcMessage OperatorLink::wait(const RpcAsyncCall &call)
{
    // A call that already carries an error needs no waiting.
    if (call.errorCode() == 0)
        (void)QTest::qWaitFor([&call] { return call.isFinished(); }, 5000);
    return RpcMessage::fromAsyncCall(call);
}

RpcMessage OperatorLink::call(const char *text)
{
    return wait(send(text));
}
