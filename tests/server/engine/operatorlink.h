#ifndef TARVO_TEST_OPERATORLINK_H
#define TARVO_TEST_OPERATORLINK_H

#include "rpcclientconnection.h"
#include "rpcmessage.h"

#include <QList>

// An operator client's link to the server under test, over loopback.
class OperatorLink
{
public:
    // Connects and waits until the link is up.
    explicit OperatorLink(quint16 port);

    bool isConnected() const;
    // Sends a request and waits for its answer: a response, or an error
    // message carrying the code.
    RpcMessage call(const char *text);
    // Sends a request without waiting.
    RpcAsyncCall send(const char *text);
    static RpcMessage wait(const RpcAsyncCall &call);

    RpcClientConnection connection;
    // The signal messages the server pushed, in order.
    QList<RpcMessage> signalMessages;
};

#endif // TARVO_TEST_OPERATORLINK_H
