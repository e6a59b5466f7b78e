/*
 * Opens the operators' listener and, while that fails, drives the repeated tries from a
 * single-shot timer. open() resets everything and calls attempt(), which leaves the object
 * Listening, Retrying with the timer armed, or Unusable with no timer. The state held from the
 * previous try decides what is logged, so attempt() calls setState() only after logging. Changes
 * of state or reason reach observers through stateChanged().
 */
#include "listenerkeeper.h"

#include "log.h"
#include "operatorallowlist.h"
#include "tarvolistener.h"

#include <QHostAddress>

ListenerKeeper::ListenerKeeper(TarvoListener &listener, QObject *parent)
    : QObject(parent)
    , listener(listener)
{
    // Single-shot because attempt() arms it again after each failure; a success or an unusable
    // address simply leaves it stopped.
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(defaultRetryMilliseconds);
    connect(&retryTimer, &QTimer::timeout, this, &ListenerKeeper::attempt);
}

void ListenerKeeper::open(const QString &listeningAddress, quint16 listeningPort)
{
    // Cancels a pending retry for the old address and returns the state to Closed, so the first
    // failure with the new settings is logged again.
    close();
    address = listeningAddress;
    configuredPort = listeningPort;
    tries = 0;
    attempt();
}

void ListenerKeeper::close()
{
    retryTimer.stop();
    listener.shut();
    setState(Closed, QString());
}

quint16 ListenerKeeper::port() const
{
    // The listener is asked because a configured port of 0 lets the system choose the real one.
    return current == Listening ? listener.serverPort() : configuredPort;
}

QString ListenerKeeper::retryText() const
{
    // 5000 gives "5 s", while 1500 is no whole number of seconds and gives "1500 ms".
    const int interval = retryTimer.interval();
    return interval % 1000 == 0 ? QStringLiteral("trying again every %1 s").arg(interval / 1000)
                                : QStringLiteral("trying again every %1 ms").arg(interval);
}

QString ListenerKeeper::description() const
{
    switch (current) {
    case Listening:
        return address.isEmpty()
                   ? QStringLiteral("Operators can connect on port %1").arg(port())
                   : QStringLiteral("Operators can connect on %1 port %2").arg(address).arg(port());
    case Retrying:
        // The two texts are filled in by one arg() call, so a percent sign inside the reason is
        // not taken for a placeholder.
        return QStringLiteral("Operators cannot connect on port %1: %2; %3")
            .arg(port())
            .arg(why, retryText());
    case Unusable:
        return QStringLiteral("Operators cannot connect: %1").arg(why);
    case Closed:
        break;
    }
    return QStringLiteral("Not listening for operators");
}

QString ListenerKeeper::addressReason() const
{
    return QStringLiteral("listeningAddress \"%1\" is not a numeric address of this machine")
        .arg(address);
}

// Expects attempt() to have checked that a non-empty address is numeric. The reason is written
// only on failure.
bool ListenerKeeper::listen(QString *reason, bool *addressMissing)
{
    *addressMissing = false;
    if (address.isEmpty()) {
        if (listener.open(QHostAddress::Any, configuredPort))
            return true;
        // A port already in use is reported as such instead of settling for IPv4 alone; any other
        // failure gets the IPv4 try, and the error text is then that of the second try.
        if (listener.serverError() != QAbstractSocket::AddressInUseError
            && listener.open(QHostAddress::AnyIPv4, configuredPort))
            return true;
        *reason = listener.errorString();
        return false;
    }
    QHostAddress chosen;
    OperatorAllowList::numericAddress(address, &chosen);
    if (listener.open(chosen, configuredPort))
        return true;
    // An address the machine may have later: an interface still coming up.
    *addressMissing = listener.serverError() == QAbstractSocket::SocketAddressNotAvailableError;
    *reason = *addressMissing ? addressReason() : listener.errorString();
    return false;
}

void ListenerKeeper::attempt()
{
    ++tries;
    QHostAddress chosen;
    if (!address.isEmpty() && !OperatorAllowList::numericAddress(address, &chosen)) {
        // A configuration error, not a passing one: said once, plainly.
        Log::error(QStringLiteral("Server::start(port=%1) %2; not listening for operators")
                       .arg(configuredPort)
                       .arg(addressReason()));
        setState(Unusable, addressReason());
        return;
    }
    QString reason;
    bool addressMissing = false;
    if (listen(&reason, &addressMissing)) {
        const QString where = address.isEmpty() ? QStringLiteral("every address") : address;
        // Still the state before this try: Retrying means a failure was logged earlier, so the
        // recovery is logged with its duration, 12400 ms as 12 s.
        if (current == Retrying) {
            // Worth the terminal too: the failure went there.
            Log::warning(QStringLiteral("Server::listen(port=%1) listening for operators on %2 "
                                        "again after %3 s")
                             .arg(listener.serverPort())
                             .arg(where)
                             .arg(failingFor.elapsed() / 1000));
        } else {
            Log::info(QStringLiteral("Server::start(port=%1) listening for operators on %2")
                          .arg(listener.serverPort())
                          .arg(where));
        }
        setState(Listening, QString());
        return;
    }
    // Armed before setState() emits, so that a slot which calls close() or open() in response also
    // stops this timer.
    retryTimer.start();
    // Only the first failure of a series is logged and starts the clock. Later ones pass silently,
    // though a changed reason still reaches observers.
    if (current != Retrying) {
        failingFor.start();
        Log::error(addressMissing
                       ? QStringLiteral("Server::start(port=%1) %2; not listening for operators, %3")
                             .arg(configuredPort)
                             .arg(reason, retryText())
                       : QStringLiteral("Server::start(port=%1) failed to listen: %2; %3")
                             .arg(configuredPort)
                             .arg(reason, retryText()));
    }
    setState(Retrying, reason);
}

// The fields are set before the signal, so slots read the new values. A retry failing for the same
// reason emits nothing.
void ListenerKeeper::setState(State state, const QString &reason)
{
    if (state == current && reason == why)
        return;
    current = state;
    why = reason;
    emit stateChanged();
}
