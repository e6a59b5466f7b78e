/*
 * Turns a refusal into a log line or a count held per address. It is logged at once when its
 * address has no entry or the last line is a minute old; otherwise it is counted, and a later
 * refusal or the timer's flush writes the count. The timer stops when no entries are left.
 */
#include "refusallog.h"

#include "log.h"

RefusalLog::RefusalLog()
{
    clock.start();
    // A tenth of the interval: a count waits at most that long past its minute.
    flushTimer.setInterval(int(intervalMs / 10));
    QObject::connect(&flushTimer, &QTimer::timeout, &flushTimer,
                     [this] { flush(clock.elapsed()); });
}

void RefusalLog::refused(const QHostAddress &peer)
{
    refused(peer, clock.elapsed());
}

void RefusalLog::refused(const QHostAddress &peer, qint64 nowMs)
{
    QHostAddress key = peer;
    // At the bound a new address falls back on the null key, which may add one entry itself: at
    // most 4097 in all.
    if (!entries.contains(key) && entries.size() >= maxAddresses)
        key = QHostAddress();
    const auto found = entries.find(key);
    if (found != entries.end() && nowMs - found->loggedAt < intervalMs) {
        ++found->unlogged;
    } else {
        write(key, (found != entries.end() ? found->unlogged : 0) + 1);
        entries.insert(key, Entry{nowMs, 0});
    }
    if (!flushTimer.isActive())
        flushTimer.start();
}

void RefusalLog::flush(qint64 nowMs)
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (nowMs - it->loggedAt < intervalMs) {
            ++it;
        } else if (it->unlogged > 0) {
            write(it.key(), it->unlogged);
            // The entry stays for another minute, so a refusal soon after this line is counted,
            // not logged.
            it->loggedAt = nowMs;
            it->unlogged = 0;
            ++it;
        } else {
            it = entries.erase(it);
        }
    }
    if (entries.isEmpty())
        flushTimer.stop();
}

void RefusalLog::write(const QHostAddress &peer, quint64 count)
{
    const QString from = peer.isNull() ? QStringLiteral("other addresses") : peer.toString();
    Log::info(QStringLiteral("Server::acceptClient(address=%1) not an allowed operator: %2 "
                             "link(s) refused and closed unread since the last such line")
                  .arg(from)
                  .arg(count));
}
