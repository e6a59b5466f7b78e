/*
 * Walks the settings document once, top to bottom, and writes what it finds straight into the
 * server and the options. The root and version are checked first, then each section goes to its
 * own method. A method that is handed the XML reader must leave it at the end of its element, or
 * the calling loop loses its place. A number that cannot be read leaves the value already there,
 * and a device or preset that lacks what it needs is dropped while the reading goes on.
 */
#include "serverconfigurationreader.h"

#include "codingparameters.h"
#include "log.h"
#include "operatorallowlist.h"
#include "serveroptions.h"
#include "tarvoalgorithm.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QFile>
#include <QHostAddress>
#include <QXmlStreamReader>

namespace {

// A decimal integer attribute; false when absent or not a number.
bool decimalAttribute(const QXmlStreamAttributes &attributes, QLatin1String name, int &value)
{
    bool ok = false;
    const int number = attributes.value(name).toInt(&ok, 10);
    // Written only on success, so a caller can preset a default and ignore the result: an absent
    // attribute or "12x" changes nothing.
    if (ok)
        value = number;
    return ok;
}

} // namespace

ServerConfigurationReader::ServerConfigurationReader(TarvoServer &readInto,
                                                     ServerOptions &optionsInto)
    : server(readInto)
    , options(optionsInto)
{
}

void ServerConfigurationReader::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::error(QStringLiteral("Server::%1(%2) failed to open file with error %3")
                       .arg(QStringLiteral("readConfiguration"), fileName, file.errorString()));
        return;
    }
    QXmlStreamReader xml(&file);
    // Another root element ends the reading without a log line; a wrong version is logged.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings"))
        return;
    if (xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        Log::error(QStringLiteral("Server::%1(%2) wrong version number")
                       .arg(QStringLiteral("readConfiguration"), fileName));
        return;
    }
    // False at the end of the root element and also on malformed XML, so both end the loop. Each
    // branch must consume its whole element, or its children would be taken for sections.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("server")) {
            readServer(xml.attributes());
            xml.skipCurrentElement();
        } else if (name == QLatin1String("applicationOptions")) {
            readApplicationOptions(xml);
        } else if (name == QLatin1String("knownDevices")) {
            readEach(xml, QLatin1String("device"), &ServerConfigurationReader::readDevice);
        } else if (name == QLatin1String("codingPresets")) {
            readEach(xml, QLatin1String("preset"), &ServerConfigurationReader::readPreset);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void ServerConfigurationReader::readEach(QXmlStreamReader &xml, QLatin1String element,
                                         ReadElement readElement)
{
    // The method called has to consume the element just as the skip does; the loop then ends at
    // the parent's end tag.
    while (xml.readNextStartElement()) {
        if (xml.name() == element)
            (this->*readElement)(xml);
        else
            xml.skipCurrentElement();
    }
}

void ServerConfigurationReader::readServer(const QXmlStreamAttributes &attributes)
{
    server.password = attributes.value(QLatin1String("password")).toString();
    int port = 0;
    // The range is checked on the int, before the cast: 65537 would otherwise wrap to port 1. A
    // port out of range keeps the earlier one.
    if (decimalAttribute(attributes, QLatin1String("listeningPort"), port) && port >= 1
        && port <= 65535)
        server.listeningPort = quint16(port);
    readLogLimits(attributes);
    readMemoryBudget(attributes);
    readOperatorAccess(attributes);
}

void ServerConfigurationReader::readApplicationOptions(QXmlStreamReader &xml)
{
    while (xml.readNextStartElement()) {
        const QStringView option = xml.name();
        const QXmlStreamAttributes values = xml.attributes();
        if (option == QLatin1String("logger")) {
            readLogLimits(values);
        } else if (option == QLatin1String("phoneBook")) {
            // Only the exact text "yes" turns this on; any other value, or a missing attribute,
            // turns it off.
            options.monitorFileChanges =
                values.value(QLatin1String("monitorFileChanges")) == QLatin1String("yes");
        } else if (option == QLatin1String("callHistory")) {
            decimalAttribute(values, QLatin1String("maxCapacity"), options.maxCapacity);
        }
        xml.skipCurrentElement();
    }
}

void ServerConfigurationReader::readLogLimits(const QXmlStreamAttributes &attributes)
{
    // Reached from both the server and the logger elements, so whichever stands later in the
    // document decides, separately for each limit.
    decimalAttribute(attributes, QLatin1String("logMaxSize"), options.logMaxSize);
    decimalAttribute(attributes, QLatin1String("logMaxFiles"), options.logMaxFiles);
}

void ServerConfigurationReader::readMemoryBudget(const QXmlStreamAttributes &attributes)
{
    // In MiB; a value that is no positive number keeps the default.
    int mebibytes = 0;
    // Absence is tested apart from a bad value, so that only a value actually given and unusable
    // is reported.
    if (!attributes.hasAttribute(QLatin1String("memoryBudget")))
        return;
    if (decimalAttribute(attributes, QLatin1String("memoryBudget"), mebibytes) && mebibytes >= 1) {
        // Widened before multiplying, because 2048 MiB is already 2147483648 bytes, one more than
        // a 32-bit int holds.
        server.memoryBudget = qint64(mebibytes) * 1024 * 1024;
        return;
    }
    // The figure logged is the budget in force, which an earlier server element may have set.
    Log::error(QStringLiteral("Server::readConfiguration() memoryBudget \"%1\" is not a number of "
                              "MiB; %2 MiB kept")
                   .arg(attributes.value(QLatin1String("memoryBudget")))
                   .arg(server.memoryBudget / (1024 * 1024)));
}

void ServerConfigurationReader::readOperatorAccess(const QXmlStreamAttributes &attributes)
{
    // Each takes effect only where it is given: a later <server> without
    // them never widens what an earlier one narrowed.
    if (attributes.hasAttribute(QLatin1String("listeningAddress")))
        server.listeningAddress =
            attributes.value(QLatin1String("listeningAddress")).toString().trimmed();
    if (!attributes.hasAttribute(QLatin1String("allowedOperators")))
        return;
    QStringList malformed;
    // The list is handed over even if some entries were malformed; those are then logged one by
    // one.
    server.listener.setAllowList(OperatorAllowList::parse(
        attributes.value(QLatin1String("allowedOperators")).toString(), &malformed));
    for (const QString &entry : std::as_const(malformed)) {
        Log::error(QStringLiteral("Server::readConfiguration() allowedOperators entry \"%1\" is "
                                  "not a numeric address or network; ignored")
                       .arg(entry));
    }
}

void ServerConfigurationReader::readDevice(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    int id = 0;
    int port = 0;
    // The id and port are both required. The id is tested for being positive before the cast,
    // which would turn a negative number into a large valid-looking one. A repeated id is skipped,
    // so the first device with it stands.
    if (!decimalAttribute(attributes, QLatin1String("id"), id) || id < 1
        || server.devices.contains(quint32(id))
        || !decimalAttribute(attributes, QLatin1String("port"), port) || port < 1
        || port > 65535) {
        xml.skipCurrentElement();
        return;
    }
    // Optional: it stays 0 when the attribute is missing or not a number.
    int datagramPort = 0;
    decimalAttribute(attributes, QLatin1String("datagramPort"), datagramPort);
    const QString addressText = attributes.value(QLatin1String("address")).toString();
    QHostAddress address;
    // Numeric addresses only: a name lookup would block the server.
    if (!address.setAddress(addressText)) {
        xml.skipCurrentElement();
        return;
    }
    const QString normalised = address.toString();
    // The device gets the normalised spelling, so the log shows when it differs from the file:
    // "FD00::1" is read as "fd00::1".
    if (normalised != addressText) {
        Log::info(QStringLiteral("Server::readConfiguration(device=%1) address %2 read as %3")
                      .arg(id)
                      .arg(addressText, normalised));
    }
    const quint16 localPort = quint16(datagramPort);
    // Ports 0 and 1 are not compared, so several devices may have them without a warning. A shared
    // higher port is only warned about; the device is still added.
    if (localPort > 1) {
        for (const TarvoDevice *other : std::as_const(server.devices)) {
            if (other->datagramPort() == localPort) {
                Log::warning(QStringLiteral("Server::readConfiguration(device=%1) datagram port %2 "
                                            "already used by device %3")
                                 .arg(id)
                                 .arg(localPort)
                                 .arg(other->id));
            }
        }
    }

    auto *device = new TarvoDevice(id, &server);
    device->setMemoryBudget(&server.linkMemory);
    device->setAddress(normalised);
    device->setPort(quint16(port));
    device->setDatagramPort(localPort);
    // Entered before its child elements are read, so a document that breaks off inside them still
    // leaves the device, with the settings read so far.
    server.devices.insert(quint32(id), device);

    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes values = xml.attributes();
        if (xml.name() == QLatin1String("codec")) {
            int index = 0;
            const QString name = values.value(QLatin1String("name")).toString();
            // Codecs are numbered 1 and 2; another index or an empty name leaves the device's
            // codec name as it was.
            if (decimalAttribute(values, QLatin1String("index"), index)
                && (index == 1 || index == 2) && !name.isEmpty())
                device->setCodecName(index, name);
        } else if (xml.name() == QLatin1String("isdnPrefixRules")) {
            // Both rules are set together: an attribute that is missing gives an empty rule, and a
            // second such element replaces both.
            device->setIncomingCallRule(values.value(QLatin1String("incomingCall")).toString());
            device->setOutgoingCallRule(values.value(QLatin1String("outgoingCall")).toString());
        }
        xml.skipCurrentElement();
    }
}

void ServerConfigurationReader::readPreset(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    // Done once the attributes are copied out and before any check, so that the early return below
    // also leaves the reader at the element's end. Child elements of a preset are ignored.
    xml.skipCurrentElement();
    const QString name = attributes.value(QLatin1String("name")).toString();
    const QString token = attributes.value(QLatin1String("algorithm")).toString();
    const int algorithm = TarvoAlgorithm::algorithmFromToken(token);
    if (name.isEmpty() || token.isEmpty() || algorithm == CodingAlgorithm::Invalid)
        return;
    CodingParameters coding;
    coding.algorithm = algorithm;
    coding.audioMode =
        TarvoAlgorithm::audioModeFromToken(attributes.value(QLatin1String("audioMode")).toString());
    // Shared by the three reads below. A failed read stops its condition before the number is
    // used, so a bit rate cannot be carried over into the error correction.
    int value = 0;
    if (decimalAttribute(attributes, QLatin1String("sampleRate"), value) && value >= 1)
        coding.sampleRate = value;
    if (decimalAttribute(attributes, QLatin1String("bitRate"), value) && value >= 1)
        coding.bitRate = value;
    // Zero is accepted here, unlike for the two rates, which must be at least 1.
    if (decimalAttribute(attributes, QLatin1String("errorCorrection"), value) && value >= 0)
        coding.errorCorrection = value;
    // Comes after the reads so that it works on the preset's own values, not on the defaults.
    coding.adjustBitRate();
    server.codingPresets.insert(name, coding);
}
