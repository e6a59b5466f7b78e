#ifndef TARVO_SOAKOPERATOR_H
#define TARVO_SOAKOPERATOR_H

#include "rpcclientconnection.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>

class RpcMessage;

// One operator position on the server: its link, the requests it has in
// flight, and its own view of every device, built as an operator client
// builds it: asked once when the link comes up, then kept from the events.
class SoakOperator : public QObject
{
    Q_OBJECT

public:
    struct DeviceView
    {
        bool connected = false;
        int deviceState = -3;
        std::map<int, std::string> calls; // live call id -> call status
    };
    using Answer = std::function<void(bool ok, const RpcMessage &answer)>;

    SoakOperator(quint16 serverPort, int deviceCount, QObject *parent = nullptr);

    void open();
    void close();
    bool isConnected() const;
    // Asks for every device's state and calls again.
    void refresh();
    // Sends the request; answered(false, ...) when it fails or cannot leave.
    void request(const std::string &text, const Answer &answered = {});
    int pendingRequests() const { return int(pending.size()); }

    const std::map<int, DeviceView> &view() const { return devices; }
    // Requests answered and failed, events received.
    int answered = 0;
    int failed = 0;
    int events = 0;

signals:
    void connected();

private:
    void completed(const RpcMessage &message);
    void received(const RpcMessage &message);
    void stateChanged(int state);

    quint16 port;
    int deviceCount;
    std::map<int, DeviceView> devices;
    std::map<quint32, Answer> pending;
    RpcClientConnection link;
};

#endif // TARVO_SOAKOPERATOR_H
