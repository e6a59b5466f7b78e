/*
 * Writes small XML documents into a temporary directory, has a TarvoServer read them, and compares
 * the resulting options, port, devices and presets with expected values. The table-driven tests
 * wrap a fragment from their _data function in a valid document, so a row shows just the elements
 * that matter. Valid, rejected, repeated and misplaced settings are covered, partly through the
 * messages a MessageRecorder collects. The text-field tests go the other way as well: one server
 * writes its file and a second one, given the same devices beforehand, reads it back.
 */
#include "log.h"
#include "messagerecorder.h"
#include "serveroptions.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The server's configuration file and its text-field file.
class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingFileKeepsDefaults();
    void rootAndVersion_data();
    void rootAndVersion();
    void options_data();
    void options();
    void memoryBudget_data();
    void memoryBudget();
    void devices_data();
    void devices();
    void deviceChildren();
    void presets_data();
    void presets();
    void malformedDocumentKeepsWhatWasRead();
    void textFieldsRoundTrip();
    void textFieldsIgnoreUnknownDevices();
    void textFieldsUnwritablePath();

private:
    // Returns the full path of the written file, or a null string if it could not be opened. A
    // second call with the same name in one test replaces the first content, so a test that needs
    // two files passes a name.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("c.xml"));
    // "knownDevices" as "id@address:port/datagramPort" records, in id order.
    static QStringList deviceList(const TarvoServer &server);

    // Owns the directory for one test run. Replacing the pointer destroys the previous
    // QTemporaryDir, which removes its files with it.
    std::unique_ptr<QTemporaryDir> dir;
};

// Qt Test calls this before each test function and again before each data row, so no row finds a
// file left by an earlier one.
void TestConfiguration::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

QString TestConfiguration::write(const QByteArray &content, const QString &name)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    // The QFile goes out of scope here, which flushes and closes it; a reader opening the returned
    // path therefore sees the complete content.
    return path;
}

QStringList TestConfiguration::deviceList(const TarvoServer &server)
{
    // The order of the records comes from iterating the container, not from sorting here. Tests
    // that list devices out of order rely on this.
    QStringList list;
    for (const TarvoDevice *device : server.devices) {
        list << QStringLiteral("%1@%2:%3/%4")
                    .arg(device->id)
                    .arg(device->address())
                    .arg(device->port())
                    .arg(device->datagramPort());
    }
    return list;
}

void TestConfiguration::missingFileKeepsDefaults()
{
    MessageRecorder log;
    TarvoServer server;
    ServerOptions options;
    const QString path = dir->filePath(QStringLiteral("none.xml"));
    // A file that cannot be opened still gives 0, so the return value does not tell this case from
    // a successful read; the log line does.
    QCOMPARE(server.readConfiguration(path, options), 0);
    QCOMPARE(log.lines.size(), 1);
    // The prefix begins with a quotation mark because the recorded line holds the message in
    // quoted form. The error text after it varies by system, so just the fixed part is compared.
    const QString prefix =
        QStringLiteral("\"Server::readConfiguration(%1) failed to open file with error ").arg(path);
    QVERIFY2(log.lines.first().startsWith(prefix), qPrintable(log.lines.first()));
    // The file system's error text fills the last place.
    QVERIFY(log.lines.first().size() > prefix.size() + 2);
    // These defaults reappear in the expected strings of options_data() as 512/25/100/0/7000/.
    // Changing one means changing those rows too.
    QCOMPARE(options.logMaxSize, 512);
    QCOMPARE(options.logMaxFiles, 25);
    QCOMPARE(options.maxCapacity, 100);
    QCOMPARE(options.monitorFileChanges, false);
    QCOMPARE(server.listeningPort, quint16(7000));
}

void TestConfiguration::rootAndVersion_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<bool>("logged");
    // A settings root with a wrong or absent version is refused with a message, while a root of
    // another name is refused silently.
    QTest::newRow("version 2") << QByteArray("<settings version=\"2\">") << true;
    QTest::newRow("no version") << QByteArray("<settings>") << true;
    QTest::newRow("other root") << QByteArray("<config version=\"1\">") << false;
}

void TestConfiguration::rootAndVersion()
{
    QFETCH(QByteArray, root);
    QFETCH(bool, logged);
    // Builds the end tag from the start tag. In <settings version="2"> the space is at index 9, so
    // 8 characters from index 1 give "settings"; <settings> has no space and size 10, so 10 - 2
    // again gives 8. Without a matching end tag the document would be malformed and the row would
    // test something else.
    const QByteArray end = "</" + root.mid(1, root.indexOf(' ') > 0 ? root.indexOf(' ') - 1
                                                                      : root.size() - 2)
        + ">";
    // The port and the device are valid by themselves, so if neither is taken over, the root
    // element is the reason.
    const QString path = write("<?xml version=\"1.0\"?>" + root
                               + "<server listeningPort=\"8000\"/><knownDevices><device id=\"1\" "
                                 "address=\"127.0.0.1\" port=\"7001\"/></knownDevices>"
                               + end);
    MessageRecorder log;
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(path, options);
    QVERIFY(server.devices.isEmpty());
    QCOMPARE(server.listeningPort, quint16(7000));
    // Comparing the whole list also proves that nothing else was logged, for instance about the
    // elements below the refused root.
    if (logged)
        QCOMPARE(log.lines,
                 QStringList{Log::quoted(
                     QStringLiteral("Server::readConfiguration(%1) wrong version number").arg(path))});
    else
        QVERIFY(log.lines.isEmpty());
}

// Each expected string joins six values, so a row also checks that the settings it does not
// mention keep their defaults. A trailing slash means an empty password.
void TestConfiguration::options_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // size/files/capacity/monitor/port/password

    QTest::newRow("empty") << QByteArray() << "512/25/100/0/7000/";
    // A negative logMaxFiles is taken over as it stands, not refused or clamped.
    QTest::newRow("server") << QByteArray("<server password=\"s3\" listeningPort=\"7100\" "
                                          "logMaxSize=\"64\" logMaxFiles=\"-1\"/>")
                            << "64/-1/100/0/7100/s3";
    // The server and logger elements set the same two options. They apply in document order,
    // whichever element comes last, as this row and the next show. A size of 0 counts as a real
    // value and replaces 64.
    QTest::newRow("later logger wins")
        << QByteArray("<server logMaxSize=\"64\"/><applicationOptions><logger logMaxSize=\"0\" "
                      "logMaxFiles=\"3\"/></applicationOptions>")
        << "0/3/100/0/7000/";
    QTest::newRow("later server wins")
        << QByteArray("<applicationOptions><logger logMaxSize=\"0\"/></applicationOptions>"
                      "<server logMaxSize=\"9\"/>")
        << "9/25/100/0/7000/";
    // The password differs from the numeric options: a server element without the attribute clears
    // the earlier "x", whereas a missing logMaxSize leaves the old value alone.
    QTest::newRow("password absent empties it")
        << QByteArray("<server password=\"x\"/><server listeningPort=\"7200\"/>")
        << "512/25/100/0/7200/";
    QTest::newRow("port 0 and text")
        << QByteArray("<server listeningPort=\"0\"/><server listeningPort=\"seven\"/>")
        << "512/25/100/0/7000/";
    // 65536 is one more than 16 bits can hold. It must be refused as a whole, because cutting it
    // to 16 bits would give 0 instead of keeping 7000.
    QTest::newRow("port 65536") << QByteArray("<server listeningPort=\"65536\"/>")
                                << "512/25/100/0/7000/";
    QTest::newRow("monitor yes") << QByteArray("<applicationOptions><phoneBook "
                                               "monitorFileChanges=\"yes\"/></applicationOptions>")
                                 << "512/25/100/1/7000/";
    // The comparison is case-sensitive, and any other text means false rather than "unchanged":
    // the second phoneBook switches off what the first switched on.
    QTest::newRow("monitor Yes")
        << QByteArray("<applicationOptions><phoneBook monitorFileChanges=\"yes\"/><phoneBook "
                      "monitorFileChanges=\"Yes\"/></applicationOptions>")
        << "512/25/100/0/7000/";
    QTest::newRow("monitor true") << QByteArray("<applicationOptions><phoneBook "
                                                "monitorFileChanges=\"true\"/></applicationOptions>")
                                  << "512/25/100/0/7000/";
    // Text that is not a number keeps the value read before it, here 7, and does not go back to
    // the default of 100.
    QTest::newRow("capacity") << QByteArray("<applicationOptions><callHistory maxCapacity=\"7\"/>"
                                            "<callHistory maxCapacity=\"many\"/>"
                                            "</applicationOptions>")
                              << "512/25/7/0/7000/";
    // Known elements count only in their proper place. The server inside extra, the logger inside
    // other and the server nested in a server are skipped with their parents, so logMaxFiles is 4
    // and not 5, and the port stays 7000.
    QTest::newRow("unknown elements and attributes skipped")
        << QByteArray("<extra><server listeningPort=\"7300\"/></extra>"
                      "<applicationOptions><other><logger logMaxSize=\"1\"/></other>"
                      "</applicationOptions><server colour=\"red\" logMaxFiles=\"4\">text"
                      "<server logMaxFiles=\"5\"/></server>")
        << "512/4/100/0/7000/";
}

void TestConfiguration::options()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = write("<?xml version=\"1.0\"?><settings version=\"1\">" + content
                               + "</settings>");
    TarvoServer server;
    ServerOptions options;
    QCOMPARE(server.readConfiguration(path, options), 0);
    QCOMPARE(QStringLiteral("%1/%2/%3/%4/%5/%6")
                 .arg(options.logMaxSize)
                 .arg(options.logMaxFiles)
                 .arg(options.maxCapacity)
                 .arg(int(options.monitorFileChanges))
                 .arg(server.listeningPort)
                 .arg(server.password),
             expected);
}

// The rows give the budget in MiB, as the attribute does. Refused values keep 256 and are logged,
// while an absent attribute keeps it without a message.
void TestConfiguration::memoryBudget_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("mebibytes");
    QTest::addColumn<bool>("logged");

    QTest::newRow("absent") << QByteArray("<server listeningPort=\"7100\"/>") << qint64(256)
                            << false;
    QTest::newRow("set") << QByteArray("<server memoryBudget=\"64\"/>") << qint64(64) << false;
    QTest::newRow("later server wins")
        << QByteArray("<server memoryBudget=\"64\"/><server memoryBudget=\"32\"/>") << qint64(32)
        << false;
    QTest::newRow("zero keeps") << QByteArray("<server memoryBudget=\"0\"/>") << qint64(256)
                                << true;
    QTest::newRow("text keeps") << QByteArray("<server memoryBudget=\"lots\"/>") << qint64(256)
                                << true;
}

void TestConfiguration::memoryBudget()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, mebibytes);
    QFETCH(bool, logged);
    const QString path = write("<?xml version=\"1.0\"?><settings version=\"1\">" + content
                               + "</settings>");
    MessageRecorder log;
    TarvoServer server;
    ServerOptions options;
    QCOMPARE(server.readConfiguration(path, options), 0);
    // The server holds the budget in bytes: 64 in the file becomes 64 * 1024 * 1024 = 67108864.
    // The product is computed in 64 bits because mebibytes is a qint64.
    QCOMPARE(server.memoryBudget, mebibytes * 1024 * 1024);
    QCOMPARE(log.count(QStringLiteral("memoryBudget")), logged ? 1 : 0);
    // It takes effect when the server starts.
    QCOMPARE(server.linkMemory.budget(), qint64(0));
    // Port 0 lets the system pick a free port. This must come after reading the configuration,
    // since the first row sets 7100, and before start(), which opens the listener.
    server.listeningPort = 0;
    server.start();
    QCOMPARE(server.linkMemory.budget(), mebibytes * 1024 * 1024);
    server.stop();
}

void TestConfiguration::devices_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first id wins")
        << QByteArray("<device id=\"2\" address=\"10.0.0.2\" port=\"7001\" datagramPort=\"3001\"/>"
                      "<device id=\"2\" address=\"10.0.0.3\" port=\"7002\"/>"
                      "<device id=\"1\" address=\"10.0.0.1\" port=\"65535\" datagramPort=\"3000\"/>")
        << QStringList{"1@10.0.0.1:65535/3000", "2@10.0.0.2:7001/3001"};
    QTest::newRow("bad ids") << QByteArray("<device id=\"0\" address=\"10.0.0.1\" port=\"7001\"/>"
                                           "<device id=\"x\" address=\"10.0.0.1\" port=\"7001\"/>"
                                           "<device address=\"10.0.0.1\" port=\"7001\"/>")
                             << QStringList();
    // A zero, missing or too large port drops the device itself, not just the port. 40000 passes,
    // which would fail if ports were read as signed 16-bit numbers. The missing datagramPort
    // becomes 0.
    QTest::newRow("bad ports")
        << QByteArray("<device id=\"1\" address=\"10.0.0.1\" port=\"0\"/>"
                      "<device id=\"2\" address=\"10.0.0.1\"/>"
                      "<device id=\"3\" address=\"10.0.0.1\" port=\"65536\"/>"
                      "<device id=\"4\" address=\"10.0.0.1\" port=\"40000\"/>")
        << QStringList{"4@10.0.0.1:40000/0"};
    // Addresses must be numeric: a host name is not looked up, and the device is left out just as
    // it is without an address.
    QTest::newRow("host name") << QByteArray("<device id=\"1\" address=\"localhost\" port=\"7001\"/>"
                                             "<device id=\"2\" port=\"7001\"/>")
                               << QStringList();
    // The address is stored in its short form, so the long spelling comes back as ::1. An
    // unreadable datagramPort gives 0 and does not cost the device its place.
    QTest::newRow("ipv6 normalised")
        << QByteArray("<device id=\"1\" address=\"0:0:0:0:0:0:0:1\" port=\"7001\" "
                      "datagramPort=\"none\"/>")
        << QStringList{"1@::1:7001/0"};
    // The datagram port is cut to 16 bits instead of being refused like the main port: 65537 -
    // 65536 = 1.
    QTest::newRow("datagram port low 16 bits")
        << QByteArray("<device id=\"1\" address=\"127.0.0.1\" port=\"7001\" "
                      "datagramPort=\"65537\"/>")
        << QStringList{"1@127.0.0.1:7001/1"};
    // Devices count only as direct children of knownDevices, so 5 below another element and 7
    // inside device 6 are not read.
    QTest::newRow("other children skipped")
        << QByteArray("<other><device id=\"5\" address=\"10.0.0.5\" port=\"7001\"/></other>"
                      "<device id=\"6\" address=\"10.0.0.6\" port=\"7001\"><device id=\"7\" "
                      "address=\"10.0.0.7\" port=\"7001\"/></device>")
        << QStringList{"6@10.0.0.6:7001/0"};
}

void TestConfiguration::devices()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, expected);
    const QString path = write("<?xml version=\"1.0\"?><settings version=\"1\"><knownDevices>"
                               + devices + "</knownDevices></settings>");
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(path, options);
    QCOMPARE(deviceList(server), expected);
    // Each device must be a QObject child of the server, which ties its lifetime to the server's.
    // Reading the file must not open a connection either, so the state is still NotConnected.
    for (const TarvoDevice *device : server.devices) {
        QCOMPARE(device->server(), &server);
        QCOMPARE(device->parent(), &server);
        QCOMPARE(device->deviceState, int(TarvoDevice::NotConnected));
    }
}

void TestConfiguration::deviceChildren()
{
    // Device 1 lists its codecs out of order, with an index 3 that matches neither codec and an
    // empty name for index 1. Names must therefore go by index, not by position.
    const QString path = write(
        "<?xml version=\"1.0\"?><settings version=\"1\"><knownDevices>"
        "<device id=\"1\" address=\"127.0.0.1\" port=\"7001\">"
        "<codec index=\"2\" name=\"Studio B\"/><codec index=\"3\" name=\"C\"/>"
        "<codec index=\"1\" name=\"\"/><isdnPrefixRules incomingCall=\"auto\"/></device>"
        "<device id=\"2\" address=\"127.0.0.1\" port=\"7002\">"
        "<codec index=\"1\" name=\"Studio A\"/>"
        "<isdnPrefixRules incomingCall=\"-2\" outgoingCall=\"0\"/></device>"
        "<device id=\"3\" address=\"127.0.0.1\" port=\"7003\"/>"
        "</knownDevices></settings>");
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(path, options);
    // Guards the lookups below: value() gives a null pointer for an absent id, and a failed
    // QCOMPARE leaves the function before one is dereferenced.
    QCOMPARE(server.devices.size(), 3);
    const TarvoDevice *one = server.devices.value(1);
    // An empty name attribute is replaced by the placeholder text.
    QCOMPARE(one->codec1.name, QStringLiteral("NO NAME"));
    QCOMPARE(one->codec2.name, QStringLiteral("Studio B"));
    QCOMPARE(one->incomingCallRule(), QStringLiteral("auto"));
    // An isdnPrefixRules element without the attribute gives an empty rule. That differs from
    // device 3, which has no such element and keeps "none".
    QCOMPARE(one->outgoingCallRule(), QString());
    const TarvoDevice *two = server.devices.value(2);
    QCOMPARE(two->codec1.name, QStringLiteral("Studio A"));
    // Rules are kept as text, so "-2" and "0" come back exactly as written.
    QCOMPARE(two->incomingCallRule(), QStringLiteral("-2"));
    QCOMPARE(two->outgoingCallRule(), QStringLiteral("0"));
    const TarvoDevice *three = server.devices.value(3);
    QCOMPARE(three->incomingCallRule(), QStringLiteral("none"));
    QCOMPARE(three->outgoingCallRule(), QStringLiteral("none"));
}

void TestConfiguration::presets_data()
{
    QTest::addColumn<QByteArray>("presets");
    QTest::addColumn<QStringList>("expected"); // name=wire text, in name order

    // The expected text goes through fromText() and toText() too, so the row compares parameters
    // in one normal form. The slash-separated text puts the sample rate before the mode, while the
    // XML attributes are matched by name.
    QTest::newRow("full") << QByteArray("<preset name=\"MPEG 128\" algorithm=\"MPA2P\" "
                                        "audioMode=\"stereo\" sampleRate=\"48000\" "
                                        "bitRate=\"128000\" errorCorrection=\"0\"/>")
                          << QStringList{"MPEG 128=" + CodingParameters::fromText(
                                                           "MPA2P/48000/stereo/128000/0")
                                                           .toText()};
    // Three elements leave two presets: the second "b" replaces G722 with PCMU. As with options,
    // and unlike devices, the last one wins.
    QTest::newRow("later same name wins, name order")
        << QByteArray("<preset name=\"b\" algorithm=\"G722\"/><preset name=\"a\" "
                      "algorithm=\"PCMA\"/><preset name=\"b\" algorithm=\"PCMU\"/>")
        << QStringList{"a=" + CodingParameters::fromText("PCMA").toText(),
                       "b=" + CodingParameters::fromText("PCMU").toText()};
    // A preset needs a non-empty name and a known algorithm. Algorithm names are case-sensitive,
    // so "g722" is dropped although "G722" is valid.
    QTest::newRow("ignored") << QByteArray("<preset name=\"\" algorithm=\"G722\"/>"
                                           "<preset name=\"x\"/>"
                                           "<preset name=\"y\" algorithm=\"g722\"/>"
                                           "<preset name=\"z\" algorithm=\"G7\"/>")
                             << QStringList();
}

void TestConfiguration::presets()
{
    QFETCH(QByteArray, presets);
    QFETCH(QStringList, expected);
    // The extra element after the presets is part of each row, so an unknown sibling must not
    // disturb the ones already read.
    const QString path = write("<?xml version=\"1.0\"?><settings version=\"1\"><codingPresets>"
                               + presets + "<other/></codingPresets></settings>");
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(path, options);
    QStringList actual;
    for (auto it = server.codingPresets.cbegin(); it != server.codingPresets.cend(); ++it)
        actual << it.key() + QLatin1Char('=') + it.value().toText();
    QCOMPARE(actual, expected);
}

void TestConfiguration::malformedDocumentKeepsWhatWasRead()
{
    // Device 2 is never closed, so the knownDevices end tag is the first error. Settings before
    // that point stay in force, there is no rollback, and the later port 7500 is not reached.
    // Whether device 2 itself is kept is left open by the checks.
    const QString path = write(
        "<?xml version=\"1.0\"?><settings version=\"1\"><server listeningPort=\"7400\"/>"
        "<knownDevices><device id=\"1\" address=\"127.0.0.1\" port=\"7001\"/><device id=\"2\" "
        "address=\"127.0.0.1\" port=\"7002\"></knownDevices><server listeningPort=\"7500\"/>");
    TarvoServer server;
    ServerOptions options;
    server.readConfiguration(path, options);
    QCOMPARE(server.listeningPort, quint16(7400));
    QVERIFY(server.devices.contains(1));
}

void TestConfiguration::textFieldsRoundTrip()
{
    TarvoServer server;
    // The devices are inserted out of order so that the position check on the written file proves
    // ordering by id.
    for (int id : {3, 1, 2}) {
        auto *device = new TarvoDevice(id, &server);
        server.devices.insert(quint32(id), device);
    }
    // The text holds a line break, markup characters and non-ASCII letters, and the next one has
    // outer spaces. They must survive escaping, UTF-8 encoding and reading without being trimmed.
    server.devices.value(1)->restoreTextField(2, QStringLiteral("line one\nline <two> & \u00e9\u20ac"));
    server.devices.value(3)->restoreTextField(1, QStringLiteral("  padded  "));
    const QString path = dir->filePath(QStringLiteral("TarvoManSvr.TextFields.xml"));
    QVERIFY(server.writeTextFields(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Pins the exact layout, with the line break written as it is and the markup characters
    // escaped. The prefix stops before the non-ASCII letters, which the comparison after reading
    // back covers.
    QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<settings version=\"1\">\n  <devices>\n    <device id=\"1\">\n"
                               "      <codec index=\"2\">line one\nline &lt;two&gt; &amp; "));
    // Device 2 has no texts and is left out of the file. The pattern cannot match the codec
    // attribute index="2" by mistake, because that does not contain id="2".
    QVERIFY(!written.contains("id=\"2\""));
    QVERIFY(written.indexOf("id=\"1\"") < written.indexOf("id=\"3\""));

    TarvoServer restarted;
    // The devices must exist before the texts are read, since reading does not create them and
    // drops texts for ids it does not know.
    for (int id : {1, 2, 3})
        restarted.devices.insert(quint32(id), new TarvoDevice(id, &restarted));
    QCOMPARE(restarted.readTextFields(path), 0);
    // Device 2 and the unset fields are compared as well, so a text landing on the wrong device or
    // codec would show.
    for (int id : {1, 2, 3}) {
        QCOMPARE(restarted.devices.value(id)->textField(1), server.devices.value(id)->textField(1));
        QCOMPARE(restarted.devices.value(id)->textField(2), server.devices.value(id)->textField(2));
    }

    // A server without texts writes an empty list.
    TarvoServer empty;
    // Writes to the same path again, so nothing of the earlier, longer file may remain behind the
    // new end.
    QVERIFY(empty.writeTextFields(path));
    // The first readAll() left this handle at the end of the old content. Closing and reopening
    // starts at the beginning of the file that is now at the path.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<settings version=\"1\">\n  <devices/>\n</settings>\n"));
}

void TestConfiguration::textFieldsIgnoreUnknownDevices()
{
    // Device 9 does not exist on the server and index 3 is no text field. Both must be skipped
    // without stopping the read, or "kept" behind them would be lost.
    const QString path = write("<?xml version=\"1.0\"?><settings version=\"1\"><devices>"
                               "<device id=\"9\"><codec index=\"1\">lost</codec></device>"
                               "<device id=\"1\"><codec index=\"3\">no</codec>"
                               "<codec index=\"2\">kept</codec></device></devices>"
                               "<other/></settings>");
    TarvoServer server;
    server.devices.insert(1, new TarvoDevice(1, &server));
    server.readTextFields(path);
    QCOMPARE(server.devices.value(1)->textField(1), QString());
    QCOMPARE(server.devices.value(1)->textField(2), QStringLiteral("kept"));

    const QString wrong = write("<?xml version=\"1.0\"?><settings version=\"2\"><devices>"
                                "<device id=\"1\"><codec index=\"1\">no</codec></device>"
                                "</devices></settings>",
                                QStringLiteral("wrong.xml"));
    // Created after the first read, so the empty log below speaks for the next two calls: a wrong
    // version and a missing file both pass silently here, whereas readConfiguration() logs them.
    MessageRecorder log;
    server.readTextFields(wrong);
    server.readTextFields(dir->filePath(QStringLiteral("missing.xml")));
    QCOMPARE(server.devices.value(1)->textField(1), QString());
    QVERIFY(log.lines.isEmpty());
}

void TestConfiguration::textFieldsUnwritablePath()
{
    // A plain file where the directory should be: nothing can be created below it.
    const QString blocker = write("old", QStringLiteral("blocker"));
    const QString path = blocker + QStringLiteral("/TarvoManSvr.TextFields.xml");
    TarvoServer server;
    server.devices.insert(1, new TarvoDevice(1, &server));
    server.devices.value(1)->restoreTextField(1, QStringLiteral("new"));
    MessageRecorder log;
    // A failed write is reported twice, by the false return value and by a single log line naming
    // the path.
    QVERIFY(!server.writeTextFields(path));
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.first().startsWith(
        QStringLiteral("\"Server::writeTextFields(%1) failed to write file").arg(path)));
    // The failed attempt must not have replaced or emptied the file standing in the way.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConfiguration)

#include "tst_configuration.moc"
