/*
 * Decides which operator addresses may connect, from a comma-separated list of numeric addresses
 * and networks. parse() turns each entry into an address and prefix length through parseEntry()
 * and numericAddress(), and allows() tests a peer against them. Both sides go through
 * rpcPlainAddress(), so that IPv4 and its mapped IPv6 form meet as one.
 */
#include "operatorallowlist.h"

#include "rpcplainaddress.h"

#include <QRegularExpression>

namespace {

bool parseEntry(const QString &entry, QPair<QHostAddress, int> &network)
{
    static const QRegularExpression prefixDigits(QStringLiteral("^[0-9]{1,3}$"));
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    QHostAddress address;
    if (!OperatorAllowList::numericAddress(slash < 0 ? entry : entry.left(slash), &address))
        return false;
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int bits = ipv6 ? 128 : 32;
    int prefix = bits;
    if (slash >= 0) {
        const QString prefixText = entry.mid(slash + 1);
        if (!prefixDigits.match(prefixText).hasMatch())
            return false;
        prefix = prefixText.toInt();
        if (prefix > bits)
            return false;
    }
    // An IPv4 network written in its mapped IPv6 form is an IPv4 network:
    // operators are compared in their IPv4 form.
    const QHostAddress plain = rpcPlainAddress(address);
    if (plain.protocol() != address.protocol() && prefix >= 96) {
        address = plain;
        prefix -= 96;
    }
    network = qMakePair(address, prefix);
    return true;
}

} // namespace

bool OperatorAllowList::numericAddress(const QString &text, QHostAddress *address)
{
    // Qt alone would also take "10" or "127.1", which read as something else
    // than their writer may have meant. A scope names an interface, not a
    // network.
    static const QRegularExpression dottedQuad(
        QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    const bool ipv6 = text.contains(QLatin1Char(':'));
    if (text.contains(QLatin1Char('%')) || (!ipv6 && !dottedQuad.match(text).hasMatch()))
        return false;
    QHostAddress parsed;
    if (!parsed.setAddress(text))
        return false;
    *address = parsed;
    return true;
}

OperatorAllowList OperatorAllowList::parse(const QString &text, QStringList *malformed)
{
    OperatorAllowList list;
    // Set even if no entry proves valid: such a list admits nobody, so a mistyped setting does not
    // open access to all.
    list.restricted = true;
    const QStringList entries = text.split(QLatin1Char(','));
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        QPair<QHostAddress, int> network;
        if (parseEntry(entry, network))
            list.networks.append(network);
        else if (malformed)
            malformed->append(entry);
    }
    return list;
}

bool OperatorAllowList::allows(const QHostAddress &peer) const
{
    if (!restricted)
        return true;
    const QHostAddress plain = rpcPlainAddress(peer);
    for (const auto &network : networks) {
        if (plain.isInSubnet(network.first, network.second))
            return true;
    }
    return false;
}

QString OperatorAllowList::text() const
{
    QStringList parts;
    for (const auto &network : networks) {
        const int bits = network.first.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
        QString part = network.first.toString();
        if (network.second != bits)
            part += QLatin1Char('/') + QString::number(network.second);
        parts.append(part);
    }
    return parts.join(QLatin1String(", "));
}
