#ifndef TARVO_RPCPLAINADDRESS_H
#define TARVO_RPCPLAINADDRESS_H

#include <QHostAddress>

// A dual-stack socket reports an IPv4 peer as "::ffff:a.b.c.d": such an
// address in its IPv4 form, any other as it is. Logs, lists and address
// checks then name an IPv4 operator one way only.
QHostAddress rpcPlainAddress(const QHostAddress &address);

#endif // TARVO_RPCPLAINADDRESS_H
