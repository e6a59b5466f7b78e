#ifndef TARVO_SERVICENOTIFIER_H
#define TARVO_SERVICENOTIFIER_H

#include <QObject>
#include <QString>
#include <QTimer>

// Tells the service manager that started the server (systemd, through the
// socket NOTIFY_SOCKET names) how the server is: ready once the engine has
// started and tried to listen, a status line that "systemctl status" shows,
// and, when the manager asks for them (WATCHDOG_USEC), watchdog pings sent
// from the event loop, so that a loop that hangs gets the service killed and
// restarted. Without NOTIFY_SOCKET nothing is sent.
class ServiceNotifier : public QObject
{
    Q_OBJECT

public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    // A service manager takes the notifications.
    static bool isWanted();
    // Between two watchdog pings, in ms; 0 when the manager asks for none.
    int pingInterval() const { return watchdog.isActive() ? watchdog.interval() : 0; }

    // Start-up is done; status says how the server is.
    void ready(const QString &status);
    void setStatus(const QString &status);
    // The server is stopping in order; said once.
    void stopping();

private:
    void send(const QByteArray &assignments);

    QTimer watchdog;
    QString lastStatus;
    bool stopped = false;
};

#endif // TARVO_SERVICENOTIFIER_H
