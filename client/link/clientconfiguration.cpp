#include "clientconfiguration.h"

#include "invalidutf8.h"
#include "log.h"

#include <QFile>
#include <QHostAddress>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opens the file only when it is a regular one. The open itself does not
// wait: a FIFO or a device given as the configuration would otherwise hold
// the start-up for ever.
bool openRegularFile(QFile &file, const QString &fileName, QString &error)
{
    const QByteArray native = QFile::encodeName(fileName);
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        error = QStringLiteral("not a regular file");
        return false;
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        error = file.errorString();
        return false;
    }
    return true;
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

// The number of the first line that is not UTF-8; 0 when every line is.
qint64 firstUndecodableLine(QIODevice *device)
{
    // A configuration is a few kilobytes; the look stops well beyond.
    constexpr qint64 maxBytes = 16 * 1024 * 1024;
    if (!device || !device->seek(0))
        return 0;
    const QByteArray bytes = device->read(maxBytes);
    const qsizetype invalid = InvalidUtf8::firstOffset(bytes);
    return invalid < 0 ? 0 : bytes.left(invalid).count('\n') + 1;
}

} // namespace

bool ClientConfiguration::read(const QString &fileName)
{
    path = fileName;
    devices.clear();
    QFile file;
    QString error;
    if (!openRegularFile(file, fileName, error)) {
        report(QStringLiteral("failed to open file with error %1").arg(error));
        return false;
    }
    QXmlStreamReader xml(&file);
    // An empty, cut or foreign file is a configuration not read: said so,
    // or the client would sit unconnected without a word.
    if (!xml.readNextStartElement()) {
        reportXmlError(xml);
        return false;
    }
    if (xml.name() != QLatin1String("settings")) {
        report(QStringLiteral("no settings element"));
        return false;
    }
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
                    const int before = int(devices.size());
                    if (!readDevice(xml.attributes(), index, columnCount)) {
                        report(QStringLiteral("invalid device id"));
                        return false;
                    }
                    // A skipped duplicate leaves no hole in the grid.
                    if (devices.size() > before)
                        ++index;
                }
                xml.skipCurrentElement();
            }
            continue;
        }
        xml.skipCurrentElement();
    }
    // What was read before a damaged part stays in force, but the damage is
    // not passed over in silence.
    if (xml.hasError())
        reportXmlError(xml);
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
    defaultOptions.widgetOptions = bitSet(attributes, "widgetOptions", DeviceWidgetOptions().widgetOptions);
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
    // A second panel for one device would never be served: the first wins.
    for (const Device &known : std::as_const(devices)) {
        if (known.id == unsigned(id)) {
            Log::warning(QStringLiteral("Client::readConfiguration(%1) duplicate device id %2 ignored")
                             .arg(path)
                             .arg(id));
            return true;
        }
    }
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

void ClientConfiguration::reportXmlError(const QXmlStreamReader &xml) const
{
    qint64 line = xml.lineNumber();
    // The reader decodes ahead of where it parses: a byte that is not UTF-8
    // is reported at the line being parsed then, not at its own.
    if (InvalidUtf8::stoppedReader(xml)) {
        if (const qint64 undecodable = firstUndecodableLine(xml.device()))
            line = undecodable;
    }
    report(QStringLiteral("XML error at line %1: %2").arg(line).arg(xml.errorString()));
}

void ClientConfiguration::report(const QString &text) const
{
    Log::error(QStringLiteral("Server::%1(%2) %3")
                   .arg(QLatin1String("readConfiguration"), path, text));
}
