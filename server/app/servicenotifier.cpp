#include "servicenotifier.h"

#include <systemd/sd-daemon.h>

#include <QtGlobal>

#include <climits>

namespace {

// One line: a status is a single assignment.
QByteArray statusAssignment(const QString &status)
{
    QString line = status;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return "STATUS=" + line.toUtf8();
}

} // namespace

ServiceNotifier::ServiceNotifier(QObject *parent)
    : QObject(parent)
{
    uint64_t microseconds = 0;
    // Only for this process: WATCHDOG_PID names it, or is not set.
    if (isWanted() && sd_watchdog_enabled(0, &microseconds) > 0 && microseconds > 0) {
        // Twice per period, as the manager recommends; at least every ms.
        const uint64_t half = microseconds / 2000;
        watchdog.setInterval(int(qBound<uint64_t>(1, half, uint64_t(INT_MAX))));
        connect(&watchdog, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
        watchdog.start();
    }
}

bool ServiceNotifier::isWanted()
{
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

void ServiceNotifier::ready(const QString &status)
{
    lastStatus = status;
    send("READY=1\n" + statusAssignment(status));
}

void ServiceNotifier::setStatus(const QString &status)
{
    if (status == lastStatus || stopped)
        return;
    lastStatus = status;
    send(statusAssignment(status));
}

void ServiceNotifier::stopping()
{
    if (stopped)
        return;
    stopped = true;
    send("STOPPING=1\nSTATUS=Stopping");
}

void ServiceNotifier::send(const QByteArray &assignments)
{
    if (isWanted())
        sd_notify(0, assignments.constData());
}
