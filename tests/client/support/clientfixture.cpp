/*
 * Sets up a temporary directory, a configuration file and a fake server, and makes client windows
 * from them. Server answers and devicesAttributes come first, then writeConfiguration(), then
 * makeWindow(), which passes on only the file path and the directory. makeSupervisedWindow() runs
 * these steps itself and waits for the device list to be handled.
 */
#include "clientfixture.h"

#include "tarvomanclt.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

ClientFixture::ClientFixture()
{
    configPath = dir.filePath(QStringLiteral("TarvoManClt.xml"));
}

ClientFixture::~ClientFixture() = default;

QString ClientFixture::writeConfiguration(const QByteArray &devices, quint16 datagramPort,
                                          const QByteArray &more)
{
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("ClientFixture: cannot write the configuration");
    // The texts go in unescaped, so callers pass well-formed XML; devicesAttributes follows the
    // tag name directly and needs its leading space.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
               "  <server address=\"127.0.0.1\" port=\""
               + QByteArray::number(server.port()) + "\" datagramPort=\""
               + QByteArray::number(datagramPort) + "\"/>\n  " + more + "\n  <devices" + devicesAttributes + ">"
               + devices + "</devices>\n</settings>\n");
    return configPath;
}

std::unique_ptr<TarvoManClt> ClientFixture::makeWindow()
{
    return std::make_unique<TarvoManClt>(configPath, dir.path());
}

// Gives nullptr if the list request or the start of the timer takes longer than five seconds.
std::unique_ptr<TarvoManClt> ClientFixture::makeSupervisedWindow(const QByteArray &devices,
                                                                 const QByteArray &listed)
{
    server.reply("LIST:device", "PARAM;device:" + listed + ";return:OK;");
    writeConfiguration(devices);
    std::unique_ptr<TarvoManClt> window = makeWindow();
    // Requests of earlier windows stay recorded on the server, so only an increase counts.
    const int before = server.requests("LIST:device").size();
    if (!QTest::qWaitFor([&] { return server.requests("LIST:device").size() > before; }, 5000))
        return nullptr;
    // The reply has been handled once the heartbeat timer runs.
    if (!QTest::qWaitFor([&] { return window->timer1->isActive(); }, 5000))
        return nullptr;
    return window;
}

void ClientFixture::configureListedDevices(int count)
{
    QByteArray devices;
    QList<int> ids;
    for (int id = 1; id <= count; ++id) {
        devices += "<device id=\"" + QByteArray::number(id) + "\"/>";
        ids.append(id);
    }
    server.reply("LIST:device", "PARAM;device:" + deviceRecords(ids) + ";return:OK;");
    writeConfiguration(devices);
}

bool ClientFixture::waitForPanels(TarvoManClt &window, int timeoutMs)
{
    // A spy sees only signals emitted after it is made, so panels already built would otherwise
    // run into the timeout.
    if (window.panelsAreBuilt())
        return true;
    QSignalSpy built(&window, &TarvoManClt::panelsBuilt);
    return built.wait(timeoutMs);
}

QByteArray ClientFixture::deviceRecords(const QList<int> &ids)
{
    QByteArray records;
    for (int id : ids) {
        if (!records.isEmpty())
            records += '\x1d';
        // The literals are split after \x1e because "d" and "4" are hex digits and would be read
        // as part of the escape.
        records += "device." + QByteArray::number(id) + "\x1e" + "dransel4g\x1e" + "4.2\x1e"
                   + "10.0.0." + QByteArray::number(id);
    }
    return records;
}

int ClientFixture::initialisations(unsigned id) const
{
    // The semicolon after the number keeps device 1 from matching device 12.
    return int(server.requests("target:device." + QByteArray::number(id) + ";GET:connectionState;").size());
}
