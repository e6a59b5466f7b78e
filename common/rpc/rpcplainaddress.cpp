#include "rpcplainaddress.h"

QHostAddress rpcPlainAddress(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    // Only the mapped form: "::" and "::a.b.c.d" are IPv6 addresses of their own.
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0)
            return address;
    }
    if (bytes[10] != 0xff || bytes[11] != 0xff)
        return address;
    return QHostAddress((quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16)
                        | (quint32(bytes[14]) << 8) | quint32(bytes[15]));
}
