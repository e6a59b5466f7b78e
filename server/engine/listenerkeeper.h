#ifndef TARVO_LISTENERKEEPER_H
#define TARVO_LISTENERKEEPER_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class TarvoListener;

// Keeps the operators' listener listening. It opens the listener on the
// configured address and port and, while that fails (the port taken by
// another program, an address the machine does not have yet), tries again
// every retry interval, so that operators can connect as soon as the cause
// has gone; the codec links run on meanwhile. The failure is logged once,
// and once more when the listener is up again. An address that is not
// numeric can never work and is not tried again.
class ListenerKeeper : public QObject
{
    Q_OBJECT

public:
    enum State {
        Closed,    // not opened, or closed
        Listening, // operators can connect
        Retrying,  // operators cannot connect; tried again every retry interval
        Unusable,  // the configured address is not numeric; not tried again
    };
    Q_ENUM(State)

    static constexpr int defaultRetryMilliseconds = 5000;

    explicit ListenerKeeper(TarvoListener &listener, QObject *parent = nullptr);

    // Listens on address (numeric; empty: every address of the machine,
    // IPv4 and IPv6, or IPv4 alone where the system has no IPv6) and port,
    // now and, while that fails, again every retry interval.
    void open(const QString &address, quint16 port);
    // Stops trying and closes the listener.
    void close();

    State state() const { return current; }
    // Why operators cannot connect (Retrying, Unusable); empty otherwise.
    QString reason() const { return why; }
    // The port operators connect to: the one listened on, else the
    // configured one.
    quint16 port() const;
    // Whether operators can connect, or why not and what is done about it:
    // one line in English, for a service manager's status.
    QString description() const;

    // Tries made since the listener was opened, successful or not.
    quint64 attempts() const { return tries; }

    int retryMilliseconds() const { return retryTimer.interval(); }
    void setRetryMilliseconds(int milliseconds) { retryTimer.setInterval(milliseconds); }

signals:
    // The state or its reason changed.
    void stateChanged();

private:
    void attempt();
    // One try; on failure the reason, and whether the configured address
    // is missing from the machine.
    bool listen(QString *reason, bool *addressMissing);
    QString addressReason() const;
    void setState(State state, const QString &reason);
    QString retryText() const;

    TarvoListener &listener;
    QTimer retryTimer;
    QElapsedTimer failingFor;
    QString address;
    quint16 configuredPort = 0;
    State current = Closed;
    QString why;
    quint64 tries = 0;
};

#endif // TARVO_LISTENERKEEPER_H
