#ifndef TARVO_OPERATORALLOWLIST_H
#define TARVO_OPERATORALLOWLIST_H

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The addresses and networks operator links may come from. Without a list
// every address may; with one, only those it names (an empty list names
// none). Entries are numeric: "10.1.2.3", "192.168.10.0/24", "::1",
// "fd00::/64". A copyable value.
class OperatorAllowList
{
public:
    // Every address allowed.
    OperatorAllowList() = default;

    // The comma-separated list of an "allowedOperators" attribute. An entry
    // that is not a numeric address or network is left out and added to
    // malformed, so that a typing error never lets more in. Empty entries
    // (a trailing comma) are passed over.
    static OperatorAllowList parse(const QString &text, QStringList *malformed = nullptr);

    // A strictly numeric IPv4 ("a.b.c.d") or IPv6 address without a scope;
    // false for anything else, names included.
    static bool numericAddress(const QString &text, QHostAddress *address);

    bool isRestricted() const { return restricted; }
    bool allows(const QHostAddress &peer) const;
    // The networks read, normalised, comma-separated: for the log.
    QString text() const;

private:
    bool restricted = false;
    QList<QPair<QHostAddress, int>> networks;
};

#endif // TARVO_OPERATORALLOWLIST_H
