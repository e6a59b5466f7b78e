#ifndef TARVO_RPCLOGLINE_H
#define TARVO_RPCLOGLINE_H

#include <QString>

// The log lines of a link: "<className>::<operation>(address=<address>:<port><details>)".
class RpcLogLine
{
public:
    // Log texts of the traffic are built only when debug output is wanted:
    // they serialise bodies and would otherwise cost more than the exchange
    // itself.
    static bool debugWanted();
    static QString text(const char *className, const char *operation, const QString &address,
                        quint16 port, const QString &details);
};

#endif // TARVO_RPCLOGLINE_H
