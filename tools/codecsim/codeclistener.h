#ifndef TARVO_CODECLISTENER_H
#define TARVO_CODECLISTENER_H

#include <QTcpServer>

#include <functional>

// A listener that hands each accepted socket on as its descriptor, which is
// what an RPC server link takes over.
class CodecListener : public QTcpServer
{
public:
    explicit CodecListener(std::function<void(qintptr)> onConnection, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    std::function<void(qintptr)> onConnection;
};

#endif // TARVO_CODECLISTENER_H
