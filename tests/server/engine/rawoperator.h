#ifndef TARVO_TEST_RAWOPERATOR_H
#define TARVO_TEST_RAWOPERATOR_H

#include <QByteArray>
#include <QHostAddress>

#include <string>

// An operator's link on a plain blocking socket, from a chosen source
// address: usable from a thread of its own while the server's event loop
// runs, and able to tell a link the server closed from one it answers.
// Every wait ends after a generous time-out.
class RawOperator
{
public:
    // Connects to the server; a null source lets the system choose.
    RawOperator(const QHostAddress &server, quint16 port, const QHostAddress &source = {});
    ~RawOperator();

    RawOperator(const RawOperator &) = delete;
    RawOperator &operator=(const RawOperator &) = delete;

    bool isConnected() const { return connected; }
    // Sends a request and returns the body of its response; empty when the
    // link ended or no response came. Requests queued before go in the same
    // write, behind it: the server has more to do in the pass that answers.
    QByteArray call(const std::string &body);
    void queueBehind(const std::string &body);
    // Whether the server closed the link without sending a byte.
    bool closedUnanswered();

    // A socket address for address and port, and its length; 0 when the
    // address is neither IPv4 nor IPv6.
    static unsigned socketAddress(const QHostAddress &address, quint16 port, void *storage);

private:
    bool readExactly(char *data, qint64 size);

    QByteArray queued;
    int socket = -1;
    bool connected = false;
    qint32 nextId = 1;
};

#endif // TARVO_TEST_RAWOPERATOR_H
