#ifndef TARVO_SERVERCONFIGURATIONREADER_H
#define TARVO_SERVERCONFIGURATIONREADER_H

#include <QLatin1String>
#include <QString>

class QXmlStreamAttributes;
class QXmlStreamReader;
class ServerOptions;
class TarvoServer;

// Reads the server's configuration file into the server (port, listening
// address, allowed operators, memory budget, restart password, devices,
// coding presets) and into the application options. Each element takes
// effect where it stands: for single values the last one wins, devices and
// presets accumulate. A malformed document ends the reading; what was read
// before stays.
class ServerConfigurationReader
{
public:
    ServerConfigurationReader(TarvoServer &server, ServerOptions &options);

    void read(const QString &fileName);

private:
    // Reads every child element of that name with readElement and skips
    // the others.
    using ReadElement = void (ServerConfigurationReader::*)(QXmlStreamReader &);
    void readEach(QXmlStreamReader &xml, QLatin1String element, ReadElement readElement);
    void readServer(const QXmlStreamAttributes &attributes);
    void readApplicationOptions(QXmlStreamReader &xml);
    void readLogLimits(const QXmlStreamAttributes &attributes);
    void readMemoryBudget(const QXmlStreamAttributes &attributes);
    void readOperatorAccess(const QXmlStreamAttributes &attributes);
    void readDevice(QXmlStreamReader &xml);
    void readPreset(QXmlStreamReader &xml);

    TarvoServer &server;
    ServerOptions &options;
};

#endif // TARVO_SERVERCONFIGURATIONREADER_H
