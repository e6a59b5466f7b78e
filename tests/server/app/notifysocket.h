#ifndef TARVO_TEST_NOTIFYSOCKET_H
#define TARVO_TEST_NOTIFYSOCKET_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A service manager's notification socket, as NOTIFY_SOCKET names one: a
// Unix datagram socket in a directory of the caller's that keeps every
// notification it receives.
class NotifySocket : public QObject
{
    Q_OBJECT

public:
    // Binds "notify" in directory; isOpen() tells whether it worked.
    explicit NotifySocket(const QString &directory);
    ~NotifySocket() override;

    bool isOpen() const { return descriptor >= 0; }
    QString path() const { return socketPath; }
    // Every notification so far, in order.
    QList<QByteArray> messages() const { return received; }
    // The first notification with this assignment ("READY=1"); empty if none.
    QByteArray first(const QByteArray &assignment) const;
    // Waits until a notification with the assignment has come.
    bool waitFor(const QByteArray &assignment, int timeoutMs = 20000);

signals:
    void messageReceived(const QByteArray &message);

private:
    void readAll();

    QString socketPath;
    int descriptor = -1;
    QSocketNotifier *notifier = nullptr;
    QList<QByteArray> received;
};

#endif // TARVO_TEST_NOTIFYSOCKET_H
