#include "clientconfiguration.h"

#include "log.h"

#include <QFile>
#include <QHostAddress>
#include <QXmlStreamReader>

namespace {

QString attribute(const QXmlStreamAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)).toString();
}

// A decimal integer; ok tells whether the text was one.
int decimal(const QXmlStreamAttributes &attributes, const char *name, bool *ok)
{
    return attribute(attributes, name).toInt(ok, 10);
}

// A decimal integer of at least minimum, else fallback.
int atLeast(const QXmlStreamAttributes &attributes, const char *name, int minimum, int fallback)
{
    bool ok = false;
    const int value = decimal(attributes, name, &ok);
    return ok && value >= minimum ? value : fallback;
}

// An unsigned 32-bit value: 0x... hexadecimal, 0... octal, else decimal.
quint32 bitSet(const QXmlStreamAttributes &attributes, const char *name, quint32 fallback)
{
    bool ok = false;
    const uint value = attribute(attributes, name).toUInt(&ok, 0);
    return ok ? quint32(value) : fallback;
}

// A point size or a line count of at least 0, else fallback; a larger value
// than the panels allow is taken as their maximum, since they compute sizes
// from it.
int bounded(const QXmlStreamAttributes &attributes, const char *name, int maximum, int fallback)
{
    return qMin(atLeast(attributes, name, 0, fallback), maximum);
}

int pointSize(const QXmlStreamAttributes &attributes, const char *name, int fallback)
{
    return bounded(attributes, name, DeviceWidgetOptions::maxPointSize, fallback);
}

int lineCount(const QXmlStreamAttributes &attributes, int fallback)
{
    return bounded(attributes, "textLineCount", DeviceWidgetOptions::maxTextLineCount, fallback);
}

} // namespace

bool ClientConfiguration::read(const QString &fileName)
{
    path = fileName;
    devices.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("failed to open file with error %1").arg(file.errorString()));
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings"))
        return false;
    if (xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        report(QStringLiteral("wrong version number"));
        return false;
    }

    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("client")) {
            bool ok = false;
            const int size = decimal(attributes, "logMaxSize", &ok);
            if (ok)
                logMaxSize = size;
            const int files = decimal(attributes, "logMaxFiles", &ok);
            if (ok)
                logMaxFiles = files;
        } else if (xml.name() == QLatin1String("server")) {
            if (!readServer(attributes)) {
                report(QStringLiteral("invalid server node"));
                return false;
            }
        } else if (xml.name() == QLatin1String("devices")) {
            int columnCount = 2;
            readDevicesOptions(attributes, columnCount);
            int index = 0;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("device")) {
                    if (!readDevice(xml.attributes(), index++, columnCount)) {
                        report(QStringLiteral("invalid device id"));
                        return false;
                    }
                }
                xml.skipCurrentElement();
            }
            continue;
        }
        xml.skipCurrentElement();
    }
    // What was read before a damaged part stays in force, but the damage is
    // not passed over in silence.
    if (xml.hasError()) {
        report(QStringLiteral("XML error at line %1: %2")
                   .arg(xml.lineNumber())
                   .arg(xml.errorString()));
    }
    return true;
}

bool ClientConfiguration::readServer(const QXmlStreamAttributes &attributes)
{
    // Any TCP port; larger numbers are refused rather than folded onto a
    // small port.
    bool ok = false;
    const int portValue = decimal(attributes, "port", &ok);
    if (!ok || portValue < 1 || portValue > 65535)
        return false;
    const int datagramValue = decimal(attributes, "datagramPort", &ok);
    const quint16 datagram = ok && datagramValue >= 0 && datagramValue <= 65535
                                 ? quint16(datagramValue)
                                 : quint16(0);
    // Numeric only: a name lookup would block the window.
    QHostAddress host;
    if (!host.setAddress(attribute(attributes, "address")))
        return false;
    serverPort = portValue;
    serverAddress = host.toString();
    datagramPort = datagram;
    return true;
}

void ClientConfiguration::readDevicesOptions(const QXmlStreamAttributes &attributes,
                                             int &columnCount)
{
    columnCount = atLeast(attributes, "columnCount", 1, 2);
    defaultOptions.widgetOptions = bitSet(attributes, "widgetOptions", 3);
    defaultOptions.infoPointSize = pointSize(attributes, "infoPointSize", 0);
    defaultOptions.textPointSize = pointSize(attributes, "textPointSize", 0);
    defaultOptions.textLineCount = lineCount(attributes, 0);
    const QString persistence = attribute(attributes, "textPersistence");
    defaultOptions.textPersistence = persistence == QLatin1String("local")
                                             || persistence == QLatin1String("server")
                                         ? persistence
                                         : QStringLiteral("none");
}

bool ClientConfiguration::readDevice(const QXmlStreamAttributes &attributes, int index,
                                     int columnCount)
{
    bool ok = false;
    const int id = decimal(attributes, "id", &ok);
    if (!ok || id < 1)
        return false;
    Device device;
    device.id = unsigned(id);
    device.options = defaultOptions;
    DeviceWidgetOptions &options = device.options;
    options.widgetOptions = bitSet(attributes, "widgetOptions", options.widgetOptions);
    options.infoPointSize = pointSize(attributes, "infoPointSize", options.infoPointSize);
    options.textPointSize = pointSize(attributes, "textPointSize", options.textPointSize);
    options.textLineCount = lineCount(attributes, options.textLineCount);
    device.incomingCallSound = attribute(attributes, "incomingCallSound");
    device.hangupCallSound = attribute(attributes, "hangupCallSound");
    device.row = index / columnCount;
    device.column = index % columnCount;
    devices.append(device);
    return true;
}

void ClientConfiguration::report(const QString &text) const
{
    Log::error(QStringLiteral("Server::%1(%2) %3")
                   .arg(QLatin1String("readConfiguration"), path, text));
}
