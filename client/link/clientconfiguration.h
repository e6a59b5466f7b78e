#ifndef TARVO_CLIENT_CLIENTCONFIGURATION_H
#define TARVO_CLIENT_CLIENTCONFIGURATION_H

#include "devicewidgetoptions.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class QXmlStreamAttributes;
class QXmlStreamReader;

// The operator client's configuration file: the server to connect to, the
// log limits and one entry per device panel with its place in the grid.
// Reading never changes a value it does not accept; complaints go to the
// log at error level as "Server::readConfiguration(<path>) ...".
class ClientConfiguration
{
public:
    struct Device
    {
        unsigned id = 0;
        DeviceWidgetOptions options;
        QString incomingCallSound;
        QString hangupCallSound;
        int row = 0;
        int column = 0;
    };

    // True when the settings element was read to its end, or until an XML
    // error after it (logged). False, with a report, when the path is not a
    // regular file or cannot be opened, its root is not settings with
    // version "1", or at the first invalid server node or device id: what
    // was read before stays, devices included.
    bool read(const QString &path);

    int logMaxSize = 512;
    int logMaxFiles = 25;
    int serverPort = 7000;
    QString serverAddress = QStringLiteral("127.0.0.1");
    quint16 datagramPort = 0;
    DeviceWidgetOptions defaultOptions;
    // In document order.
    QList<Device> devices;

private:
    bool readServer(const QXmlStreamAttributes &attributes);
    void readDevicesOptions(const QXmlStreamAttributes &attributes, int &columnCount);
    bool readDevice(const QXmlStreamAttributes &attributes, int index, int columnCount);
    void report(const QString &text) const;
    void reportXmlError(const QXmlStreamReader &xml) const;

    QString path;
};

#endif // TARVO_CLIENT_CLIENTCONFIGURATION_H
