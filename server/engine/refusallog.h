#ifndef TARVO_REFUSALLOG_H
#define TARVO_REFUSALLOG_H

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTimer>

// Logs refused operator links without letting a flood fill the log: at most
// one line per address a minute, each with the number of links refused since
// the address's last line. Counts that no later refusal brings out are
// logged once their minute is over. Past a bound of addresses the rest share
// one line, so that a flood from many addresses costs bounded memory too.
class RefusalLog
{
public:
    static constexpr qint64 intervalMs = 60 * 1000;
    static constexpr int maxAddresses = 4096;

    RefusalLog();

    // A link from peer was refused; nowMs on a monotonic clock (the log's
    // own clock by default).
    void refused(const QHostAddress &peer);
    void refused(const QHostAddress &peer, qint64 nowMs);
    // Logs the counts whose minute is over and forgets quiet addresses.
    void flush(qint64 nowMs);

    // Addresses currently tracked.
    int trackedAddresses() const { return int(entries.size()); }

private:
    struct Entry
    {
        qint64 loggedAt = 0;
        quint64 unlogged = 0;
    };

    void write(const QHostAddress &peer, quint64 count);

    QHash<QHostAddress, Entry> entries; // a null address stands for the rest
    QElapsedTimer clock;
    QTimer flushTimer;
};

#endif // TARVO_REFUSALLOG_H
