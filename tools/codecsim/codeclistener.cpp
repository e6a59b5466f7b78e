/*
 * Passes each accepted socket's descriptor to a callback and creates no QTcpSocket itself.
 */
#include "codeclistener.h"

CodecListener::CodecListener(std::function<void(qintptr)> onConnection, QObject *parent)
    : QTcpServer(parent)
    , onConnection(std::move(onConnection))
{
}

void CodecListener::incomingConnection(qintptr socketDescriptor)
{
    onConnection(socketDescriptor);
}
