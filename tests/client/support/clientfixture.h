#ifndef TARVO_TEST_CLIENTFIXTURE_H
#define TARVO_TEST_CLIENTFIXTURE_H

#include "fakeserver.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TarvoManClt;

// A scratch program directory with a configuration that points at a fake
// server, and the client window made on it.
class ClientFixture
{
public:
    ClientFixture();
    ~ClientFixture();

    // Writes the configuration: the fake server's address and port, the
    // datagram port, and inside <devices> the given elements.
    QString writeConfiguration(const QByteArray &devices, quint16 datagramPort = 0,
                               const QByteArray &more = QByteArray());
    // A window on the configuration last written.
    std::unique_ptr<TarvoManClt> makeWindow();
    // A window that has registered and received the device list; the list
    // answer is set before the window is made.
    std::unique_ptr<TarvoManClt> makeSupervisedWindow(const QByteArray &devices,
                                                      const QByteArray &listed);

    // Waits until every configured panel of the window is built.
    static bool waitForPanels(TarvoManClt &window, int timeoutMs = 60000);

    // Configures devices 1 to count, all of them in the server's list.
    void configureListedDevices(int count);

    static QByteArray deviceRecords(const QList<int> &ids);
    // How often the panel of the device has started its initialisation, as
    // the fake server saw the first request of it.
    int initialisations(unsigned id) const;

    // Written into the <devices> element, e.g. " columnCount=\"6\"".
    QByteArray devicesAttributes;
    QTemporaryDir dir;
    FakeServer server;
    QString configPath;
};

#endif // TARVO_TEST_CLIENTFIXTURE_H
