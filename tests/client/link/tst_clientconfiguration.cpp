/*
 * Small XML documents are written into a temporary directory, ClientConfiguration reads them by
 * path, and the tests check its return value, the fields it filled and the messages caught by a
 * MessageRecorder. Bodies for the settings element go through readSettings(), which wraps them and
 * calls readFile(); whole documents go to readFile() directly. The directory is shared by the
 * whole run, while the configuration objects are created anew, so fields start from their
 * defaults. Where reading stops at a bad element, what was read before it stays and what follows
 * is not read, so the tests place known values on both sides.
 */
#include "clientconfiguration.h"
#include "messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// The configuration reader on files written by the tests.
class TestClientConfiguration : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself: it fills the table of rows for the slot of the same name without the suffix,
    // which then runs once for each row.
    void emptySettings();
    void refusedFiles_data();
    void refusedFiles();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void serverPort_data();
    void serverPort();
    void serverAddress_data();
    void serverAddress();
    void datagramPort_data();
    void datagramPort();
    void widgetOptions_data();
    void widgetOptions();
    void sizes_data();
    void sizes();
    void largeSizesAreBounded_data();
    void largeSizesAreBounded();
    void textPersistence_data();
    void textPersistence();
    void gridPlaces_data();
    void gridPlaces();
    void invalidDeviceIdKeepsEarlierDevices();
    void duplicateDeviceIdKeepsFirst();
    void invalidServerNodeStopsReading();
    void skippedElements();
    void logLimits();
    void xmlErrorAfterRoot();
    void sounds();

private:
    // Reads "<settings version=\"1\">" + inner + "</settings>".
    bool readSettings(ClientConfiguration &configuration, const QByteArray &inner);
    // Writes content byte for byte and returns the reader's verdict. False also comes back when
    // the file cannot be opened for writing; refusedFiles() tells the two apart by asking for the
    // reader's message as well.
    bool readFile(ClientConfiguration &configuration, const QByteArray &content);

    // Lives as long as the test object and is removed with it. What one test leaves here is still
    // there for the next, so a name that must not exist yet can be used just once.
    QTemporaryDir dir;
};

bool TestClientConfiguration::readFile(ClientConfiguration &configuration,
                                       const QByteArray &content)
{
    // The path is the same for all calls: the file holds the latest document only, and a test that
    // reads twice has to finish with the first document before it writes the second.
    const QString path = dir.filePath(QStringLiteral("TarvoManClt.xml"));
    QFile file(path);
    // Opening empties the file, so a short document is not followed by the tail of a longer one
    // from an earlier test.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content);
    // QFile buffers its writes. Closing puts the bytes on disk before read() opens the same path
    // through a handle of its own.
    file.close();
    return configuration.read(path);
}

bool TestClientConfiguration::readSettings(ClientConfiguration &configuration,
                                           const QByteArray &inner)
{
    return readFile(configuration, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<settings version=\"1\">"
                                       + inner + "</settings>\n");
}

void TestClientConfiguration::emptySettings()
{
    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration, ""));
    QCOMPARE(configuration.serverAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(configuration.serverPort, 7000);
    QCOMPARE(configuration.datagramPort, quint16(0));
    QCOMPARE(configuration.logMaxSize, 512);
    QCOMPARE(configuration.logMaxFiles, 25);
    QVERIFY(configuration.devices.isEmpty());
    // The value 3 is also what widgetOptions() expects after an unreadable attribute on the
    // devices element.
    QCOMPARE(configuration.defaultOptions.widgetOptions, 3u);
    QCOMPARE(configuration.defaultOptions.textPersistence, QStringLiteral("none"));
}

// The second column is a part of the expected message, not the whole of it. XML errors name a
// line, while a well-formed document with the wrong root or version is refused with a text of its
// own.
void TestClientConfiguration::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("report");

    // Every refusal is reported: a client that cannot read its
    // configuration must not sit unconnected without a word.
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("XML error at line 1: ");
    // The line number is left open here; the rows around it name the line they expect.
    QTest::newRow("not XML") << QByteArray("server=1\n") << QStringLiteral("XML error at line ");
    QTest::newRow("cut in the root") << QByteArray("<settings vers")
                                     << QStringLiteral("XML error at line 1: ");
    QTest::newRow("undeclared Latin-1 byte")
        << QByteArray("<?xml version=\"1.0\"?>\n<settings version=\"1\" x=\"caf\xe9\">")
        << QStringLiteral("XML error at line 2: ");
    QTest::newRow("undeclared Latin-1 byte on line 5")
        << QByteArray("<?xml version=\"1.0\"?>\n<settings version=\"1\">\n<client/>\n<devices>\n"
                      "<device id=\"1\" name=\"caf\xe9\"/>\n</devices>\n</settings>\n")
        << QStringLiteral("XML error at line 5: ");
    QTest::newRow("other root") << QByteArray("<config version=\"1\"/>")
                                << QStringLiteral("no settings element");
    QTest::newRow("no version") << QByteArray("<settings/>") << QStringLiteral("wrong version number");
    QTest::newRow("version 2") << QByteArray("<settings version=\"2\"/>")
                               << QStringLiteral("wrong version number");
    // The version has to be written as 1: the text 1.0 is refused although it is the same number.
    QTest::newRow("version 1.0") << QByteArray("<settings version=\"1.0\"/>")
                                 << QStringLiteral("wrong version number");
}

// A refusal needs both signs, a false return and exactly one message that contains the row's text.
// A second message for the same file would fail the count.
void TestClientConfiguration::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, report);

    // Declared before the read, because the recorder has to be in place when the message is
    // logged.
    MessageRecorder log;
    ClientConfiguration configuration;
    QVERIFY(!readFile(configuration, content));
    const QStringList reports = log.matching(QStringLiteral("Server::readConfiguration("));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(report), qPrintable(reports.first()));
}

// Opening a FIFO for reading normally waits until some process opens it for writing. A reader that
// opens the path before it looks at the file type would hang on the second row.
void TestClientConfiguration::onlyRegularFiles_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("directory") << false;
    QTest::newRow("FIFO without a writer") << true;
}

// The read runs on a second thread, so that a reader that blocks makes the test fail instead of
// stopping the whole run.
void TestClientConfiguration::onlyRegularFiles()
{
    QFETCH(bool, fifo);

    // The two names differ from each other and from the one readFile() uses: the directory
    // outlives the rows, and neither a FIFO nor a subdirectory could be overwritten as a plain
    // file.
    const QString path = dir.filePath(fifo ? QStringLiteral("pipe.xml") : QStringLiteral("sub.xml"));
    // Mode 0600 lets the user running the test open the FIFO, so a refusal comes from its type and
    // not from its permissions.
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.xml")));

    MessageRecorder log;
    ClientConfiguration configuration;
    // The lambda holds references to path and configuration, so both must outlive the thread. They
    // do, being declared earlier: the future is destroyed first, and the destructor of a future
    // from std::async waits for its thread.
    auto reading = std::async(std::launch::async, [&] { return configuration.read(path); });
    // The wait ends as soon as the read returns, so the 20 seconds are spent only when the read is
    // stuck.
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer that comes and goes ends a blocked open or read.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open for
        // reading, so there may be no descriptor to close.
        if (writer >= 0)
            ::close(writer);
        // The thread has to be finished before QFAIL returns from the function. Otherwise the
        // future's destructor would wait for a blocked read and the failure would not be reported.
        reading.wait();
        QFAIL("reading the configuration blocked");
    }
    // get() hands the result over once and leaves the future empty, so the value is used right
    // here.
    QVERIFY(!reading.get());
    const QStringList reports = log.matching(QStringLiteral("Server::readConfiguration("));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(QLatin1String("failed to open file with error not a "
                                                    "regular file")),
             qPrintable(reports.first()));
}

// Zero can stand for a refusal in the expected column because port 0 is itself refused, so no
// accepted row needs it.
void TestClientConfiguration::serverPort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<int>("expected"); // 0: refused

    QTest::newRow("7000") << QByteArray("7000") << 7000;
    QTest::newRow("1") << QByteArray("1") << 1;
    // This is the first value beyond a signed 16-bit number; kept in such a type it would turn
    // into -32768.
    QTest::newRow("32768, a valid TCP port") << QByteArray("32768") << 32768;
    QTest::newRow("40000") << QByteArray("40000") << 40000;
    QTest::newRow("65535") << QByteArray("65535") << 65535;
    // Cut to 16 bits, 65536 would become 0 and 65543 would become 65543 - 65536 = 7, a port that
    // looks valid. The range has to be checked before the number is narrowed.
    QTest::newRow("65536 is not folded to 0") << QByteArray("65536") << 0;
    QTest::newRow("65543 is not folded to 7") << QByteArray("65543") << 0;
    QTest::newRow("0") << QByteArray("0") << 0;
    QTest::newRow("-1") << QByteArray("-1") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("abc") << QByteArray("abc") << 0;
    // Read as hexadecimal this would be 7000, but the port takes decimal digits only, unlike
    // widgetOptions. As 7000 is also the default, the port field could not show the difference;
    // the return value and the address do.
    QTest::newRow("0x1b58") << QByteArray("0x1b58") << 0;
}

// Address and datagram port are valid in all rows and differ from the defaults, so the port alone
// decides, and a node that was taken in part would show. The device behind the server element
// tells whether reading went on.
void TestClientConfiguration::serverPort()
{
    QFETCH(QByteArray, port);
    QFETCH(int, expected);

    MessageRecorder log;
    ClientConfiguration configuration;
    const bool read = readSettings(
        configuration, "<server address=\"10.0.0.5\" port=\"" + port + "\" datagramPort=\"3100\"/>"
                       "<devices><device id=\"1\"/></devices>");
    QCOMPARE(read, expected != 0);
    if (expected == 0) {
        // Nothing of the node is taken, and reading stops there.
        QCOMPARE(configuration.serverPort, 7000);
        QCOMPARE(configuration.serverAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(configuration.datagramPort, quint16(0));
        QVERIFY(configuration.devices.isEmpty());
        // One message for the node, even though reading also ends there.
        QCOMPARE(log.matching(QStringLiteral("invalid server node")).size(), 1);
    } else {
        QCOMPARE(configuration.serverPort, expected);
        QCOMPARE(configuration.serverAddress, QStringLiteral("10.0.0.5"));
        QCOMPARE(configuration.datagramPort, quint16(3100));
        QCOMPARE(configuration.devices.size(), 1);
    }
}

// The expected column holds the address as it is stored. A row without one expects the reader to
// refuse the node.
void TestClientConfiguration::serverAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("IPv4") << QByteArray("192.168.1.10") << "192.168.1.10";
    QTest::newRow("IPv6 loopback") << QByteArray("::1") << "::1";
    // The stored text is formed anew from the parsed address: letters become lower case and the
    // run of zero groups shrinks to a double colon. Comparing it with the attribute as written
    // would fail here.
    QTest::newRow("IPv6, canonical") << QByteArray("2001:DB8:0:0::1") << "2001:db8::1";
    // Names are not looked up; the attribute must be a numeric address, even for localhost.
    QTest::newRow("host name") << QByteArray("localhost") << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
    // The parser reads the short form as inet_aton does.
    QTest::newRow("short form") << QByteArray("10.0.0") << "10.0.0.0";
    QTest::newRow("trailing text") << QByteArray("10.0.0.1x") << QString();
}

// Port 7100 differs from the default 7000, so a refused address also shows that the port beside it
// was not taken. The port stands first in the element, which must not matter.
void TestClientConfiguration::serverAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, expected);

    ClientConfiguration configuration;
    const bool read =
        readSettings(configuration, "<server port=\"7100\" address=\"" + address + "\"/>");
    QCOMPARE(read, !expected.isEmpty());
    QCOMPARE(configuration.serverAddress,
             expected.isEmpty() ? QStringLiteral("127.0.0.1") : expected);
    QCOMPARE(configuration.serverPort, expected.isEmpty() ? 7000 : 7100);
}

// Unlike the server port, this attribute is optional and a bad value does not refuse the node: it
// counts as 0, the same as no attribute. Folding 70000 to 16 bits would give 4464, a port nobody
// configured.
void TestClientConfiguration::datagramPort_data()
{
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<int>("expected");

    QTest::newRow("absent") << QByteArray() << 0;
    QTest::newRow("3100") << QByteArray("datagramPort=\"3100\"") << 3100;
    QTest::newRow("65535") << QByteArray("datagramPort=\"65535\"") << 65535;
    QTest::newRow("not a number") << QByteArray("datagramPort=\"udp\"") << 0;
    QTest::newRow("beyond 65535: none, not folded") << QByteArray("datagramPort=\"70000\"") << 0;
    QTest::newRow("negative: none") << QByteArray("datagramPort=\"-1\"") << 0;
}

// The server element is otherwise valid, so reading must succeed in all rows, including those
// whose datagram port is dropped.
void TestClientConfiguration::datagramPort()
{
    QFETCH(QByteArray, attribute);
    QFETCH(int, expected);

    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration,
                         "<server port=\"7000\" address=\"127.0.0.1\" " + attribute + "/>"));
    // Widened to int because QCOMPARE wants both sides to have the same type.
    QCOMPARE(int(configuration.datagramPort), expected);
}

// The prefix picks the base: 0x81 is 8 * 16 + 1 = 129, 010 is octal 8 and 017 is 8 + 7 = 15. The u
// suffixes are needed, since the type of a cell must match its column.
void TestClientConfiguration::widgetOptions_data()
{
    QTest::addColumn<QByteArray>("onDevices");
    QTest::addColumn<QByteArray>("onDevice");
    QTest::addColumn<uint>("devicesValue");
    QTest::addColumn<uint>("deviceValue");

    QTest::newRow("hexadecimal") << QByteArray("0x81") << QByteArray("0X10") << 129u << 16u;
    QTest::newRow("octal") << QByteArray("010") << QByteArray("017") << 8u << 15u;
    QTest::newRow("decimal") << QByteArray("12") << QByteArray("255") << 12u << 255u;
    QTest::newRow("a word") << QByteArray("all") << QByteArray("all") << 3u << 3u;
    // An unreadable value on a device falls back to the one of the devices element, here 0x40 =
    // 64, and not to the built-in 3.
    QTest::newRow("a word on the device only") << QByteArray("0x40") << QByteArray("some")
                                               << 64u << 64u;
    QTest::newRow("negative") << QByteArray("-1") << QByteArray("-4") << 3u << 3u;
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, and leaves the default.
    // 0xffffffff is the largest value that fits and is taken.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << QByteArray("0xffffffff")
                                    << 3u << 4294967295u;
    // Qt 6 reads a 0b prefix as binary.
    QTest::newRow("binary") << QByteArray("0b101") << QByteArray("") << 5u << 5u;
}

// Device 4 carries its own attribute and device 5 has none, so device 5 must end up with the value
// of the devices element in all rows.
void TestClientConfiguration::widgetOptions()
{
    QFETCH(QByteArray, onDevices);
    QFETCH(QByteArray, onDevice);
    QFETCH(uint, devicesValue);
    QFETCH(uint, deviceValue);

    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration, "<devices widgetOptions=\"" + onDevices
                                            + "\"><device id=\"4\" widgetOptions=\"" + onDevice
                                            + "\"/><device id=\"5\"/></devices>"));
    QCOMPARE(configuration.defaultOptions.widgetOptions, devicesValue);
    QCOMPARE(configuration.devices.size(), 2);
    QCOMPARE(configuration.devices.at(0).options.widgetOptions, deviceValue);
    QCOMPARE(configuration.devices.at(1).options.widgetOptions, devicesValue);
}

// An unusable value on the devices element gives 0; on a device it gives the value of the devices
// element.
void TestClientConfiguration::sizes_data()
{
    QTest::addColumn<QByteArray>("onDevices");
    QTest::addColumn<QByteArray>("onDevice");
    QTest::addColumn<int>("devicesValue");
    QTest::addColumn<int>("deviceValue");

    QTest::newRow("both given") << QByteArray("10") << QByteArray("14") << 10 << 14;
    QTest::newRow("negative") << QByteArray("-3") << QByteArray("-3") << 0 << 0;
    QTest::newRow("negative on the device") << QByteArray("9") << QByteArray("-3") << 9 << 9;
    // Zero is a value in its own right: it replaces the inherited 9, whereas -3 in the row above
    // does not.
    QTest::newRow("zero on the device") << QByteArray("9") << QByteArray("0") << 9 << 0;
    QTest::newRow("not numbers") << QByteArray("big") << QByteArray("x") << 0 << 0;
}

// Three attributes follow the same rules, so the rows run over all of them, with a new
// configuration for each name so that no value carries over.
void TestClientConfiguration::sizes()
{
    QFETCH(QByteArray, onDevices);
    QFETCH(QByteArray, onDevice);
    QFETCH(int, devicesValue);
    QFETCH(int, deviceValue);

    for (const char *name : {"infoPointSize", "textPointSize", "textLineCount"}) {
        ClientConfiguration configuration;
        QVERIFY(readSettings(configuration, QByteArray("<devices ") + name + "=\"" + onDevices
                                                + "\"><device id=\"1\" " + name + "=\""
                                                + onDevice + "\"/></devices>"));
        const DeviceWidgetOptions &all = configuration.defaultOptions;
        const DeviceWidgetOptions &one = configuration.devices.first().options;
        // As a QByteArray the name is compared by content; comparing the two char pointers would
        // compare addresses.
        const QByteArray which(name);
        const auto pick = [&](const DeviceWidgetOptions &options) {
            return which == "infoPointSize"   ? options.infoPointSize
                   : which == "textPointSize" ? options.textPointSize
                                              : options.textLineCount;
        };
        // Only the attribute under test was set, so pick() has to read the field that belongs to
        // it.
        QCOMPARE(pick(all), devicesValue);
        QCOMPARE(pick(one), deviceValue);
    }
}

// The bounds are 100 for the line count and 144 for both point sizes. The rows take the bound
// itself, the value just above it (145) and values up to the largest int, where later arithmetic
// on an unbounded number could overflow.
void TestClientConfiguration::largeSizesAreBounded_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("line count at the bound") << QByteArray("textLineCount") << QByteArray("100") << 100;
    QTest::newRow("line count beyond") << QByteArray("textLineCount") << QByteArray("200000000") << 100;
    QTest::newRow("line count at int max") << QByteArray("textLineCount") << QByteArray("2147483647") << 100;
    QTest::newRow("text point size") << QByteArray("textPointSize") << QByteArray("200000000") << 144;
    QTest::newRow("info point size") << QByteArray("infoPointSize") << QByteArray("145") << 144;
}

// The panels compute their sizes from these: a huge configured value is
// taken as the largest they allow, on the devices and on a device.
void TestClientConfiguration::largeSizesAreBounded()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    ClientConfiguration configuration;
    // Device 1 inherits the value and device 2 sets it again, so the bound is checked on both ways
    // a device gets its size.
    QVERIFY(readSettings(configuration, "<devices " + name + "=\"" + value + "\"><device id=\"1\"/><device id=\"2\" "
                                            + name + "=\"" + value + "\"/></devices>"));
    for (const DeviceWidgetOptions &options :
         {configuration.defaultOptions, configuration.devices.at(0).options, configuration.devices.at(1).options}) {
        const int read = name == "textLineCount"   ? options.textLineCount
                         : name == "textPointSize" ? options.textPointSize
                                                   : options.infoPointSize;
        QCOMPARE(read, expected);
    }
}

// The words count only in lower case as written here; other spellings give none instead of an
// error.
void TestClientConfiguration::textPersistence_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("local") << QByteArray("local") << "local";
    QTest::newRow("server") << QByteArray("server") << "server";
    QTest::newRow("none") << QByteArray("none") << "none";
    QTest::newRow("Local") << QByteArray("Local") << "none";
    QTest::newRow("LOCAL") << QByteArray("LOCAL") << "none";
    QTest::newRow("empty") << QByteArray("") << "none";
}

// The device has no attribute of its own and must show the same word as the devices element, the
// fallback included.
void TestClientConfiguration::textPersistence()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration, "<devices textPersistence=\"" + value
                                            + "\"><device id=\"2\"/></devices>"));
    QCOMPARE(configuration.defaultOptions.textPersistence, expected);
    QCOMPARE(configuration.devices.first().options.textPersistence, expected);
}

// The places are row,column pairs for five devices in the order of the file. The device at index i
// gets row i / columns and column i % columns: with 3 columns the fourth device, index 3, lands on
// 1,0. Counts that are absent, not positive or not numbers mean 2 columns.
void TestClientConfiguration::gridPlaces_data()
{
    QTest::addColumn<QByteArray>("columnCount");
    QTest::addColumn<QString>("places");

    QTest::newRow("absent") << QByteArray() << "0,0 0,1 1,0 1,1 2,0";
    QTest::newRow("0") << QByteArray("columnCount=\"0\"") << "0,0 0,1 1,0 1,1 2,0";
    QTest::newRow("-2") << QByteArray("columnCount=\"-2\"") << "0,0 0,1 1,0 1,1 2,0";
    QTest::newRow("two") << QByteArray("columnCount=\"two\"") << "0,0 0,1 1,0 1,1 2,0";
    QTest::newRow("1") << QByteArray("columnCount=\"1\"") << "0,0 1,0 2,0 3,0 4,0";
    QTest::newRow("3") << QByteArray("columnCount=\"3\"") << "0,0 0,1 0,2 1,0 1,1";
}

// The ids are shuffled on purpose: were the devices sorted by id, the places would look the same
// and only the id list would show it.
void TestClientConfiguration::gridPlaces()
{
    QFETCH(QByteArray, columnCount);
    QFETCH(QString, places);

    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration, "<devices " + columnCount
                                            + "><device id=\"5\"/><device id=\"1\"/>"
                                              "<device id=\"3\"/><device id=\"2\"/>"
                                              "<device id=\"4\"/></devices>"));
    QStringList found;
    QList<unsigned> ids;
    for (const ClientConfiguration::Device &device : configuration.devices) {
        found.append(QStringLiteral("%1,%2").arg(device.row).arg(device.column));
        ids.append(device.id);
    }
    QCOMPARE(found.join(QLatin1Char(' ')), places);
    // Document order, not id order.
    QCOMPARE(ids, (QList<unsigned>{5, 1, 3, 2, 4}));
}

// An id that is not a positive whole number ends the reading with false. Devices 7 and 8 stay,
// device 9 is not added, and the client element behind the list is not reached, so logMaxFiles
// keeps its default.
void TestClientConfiguration::invalidDeviceIdKeepsEarlierDevices()
{
    const QList<QByteArray> bad = {"0", "-1", "", "one", "1.5"};
    for (const QByteArray &id : bad) {
        // Recorder and configuration are new for each id, so the single message and the two
        // devices belong to this id alone.
        MessageRecorder log;
        ClientConfiguration configuration;
        QVERIFY(!readSettings(configuration, "<devices><device id=\"7\"/><device id=\"8\"/>"
                                             "<device id=\"" + id + "\"/><device id=\"9\"/>"
                                             "</devices><client logMaxFiles=\"3\"/>"));
        QCOMPARE(configuration.devices.size(), 2);
        QCOMPARE(configuration.devices.at(1).id, 8u);
        QCOMPARE(configuration.logMaxFiles, 25);
        QCOMPARE(log.matching(QStringLiteral("invalid device id")).size(), 1);
    }
}

// A device listed twice would get a second panel that no reply ever
// reaches: only its first element counts, and the grid has no hole.
void TestClientConfiguration::duplicateDeviceIdKeepsFirst()
{
    ClientConfiguration configuration;
    MessageRecorder log;
    QVERIFY(readSettings(configuration, "<devices><device id=\"7\" widgetOptions=\"1\"/><device id=\"8\"/>"
                                        "<device id=\"7\" widgetOptions=\"2\"/><device id=\"9\"/>"
                                        "</devices><client logMaxFiles=\"3\"/>"));
    QStringList found;
    for (const ClientConfiguration::Device &device : configuration.devices)
        found.append(QStringLiteral("%1@%2,%3").arg(device.id).arg(device.row).arg(device.column));
    // Places are counted over the devices that are kept. Device 9 is the third of them, index 2,
    // which gives row 1, column 0; had the duplicate used up a place, it would be at 1,1.
    QCOMPARE(found, (QStringList{"7@0,0", "8@0,1", "9@1,0"}));
    QCOMPARE(configuration.devices.first().options.widgetOptions, 1u);
    // Reading goes on behind a duplicate, unlike behind an invalid id, so the client element is
    // still taken.
    QCOMPARE(configuration.logMaxFiles, 3);
    // The two counts look at the two ends of the message: its level and prefix here, the ignored
    // id below.
    QCOMPARE(log.logged(QStringLiteral(" warn  \"Client::readConfiguration(")).size(), 1);
    QCOMPARE(log.logged(QStringLiteral("duplicate device id 7 ignored\" ")).size(), 1);
}

// The port is fine but the address is a host name, which refuses the node. The two client elements
// set one limit each, so one shows what was read before the node and the other what was not read
// after it.
void TestClientConfiguration::invalidServerNodeStopsReading()
{
    ClientConfiguration configuration;
    QVERIFY(!readSettings(configuration, "<client logMaxSize=\"64\"/>"
                                         "<devices><device id=\"1\"/></devices>"
                                         "<server port=\"7000\" address=\"server.example\"/>"
                                         "<client logMaxFiles=\"3\"/>"));
    // What came before stays.
    QCOMPARE(configuration.logMaxSize, 64);
    QCOMPARE(configuration.devices.size(), 1);
    QCOMPARE(configuration.logMaxFiles, 25);
}

// An element counts only under its proper parent. Devices 99, 98 and 97 stand directly in the
// root, in an unknown group and inside another device, and none is added. The servers inside other
// elements leave the port at 7001, and skipping them must not end the reading of what follows.
void TestClientConfiguration::skippedElements()
{
    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration,
                         "<device id=\"99\"/>"
                         "<other><server port=\"1\" address=\"1.2.3.4\"/></other>"
                         "<devices><group><device id=\"98\"/></group>"
                         "<device id=\"6\"><device id=\"97\"/><server port=\"2\"/></device>"
                         "</devices>"
                         "<server port=\"7001\" address=\"10.1.1.1\"><server port=\"3\"/></server>"));
    QCOMPARE(configuration.devices.size(), 1);
    QCOMPARE(configuration.devices.first().id, 6u);
    QCOMPARE(configuration.serverPort, 7001);
}

// The reader sets no bounds here: negative and zero limits arrive as written, so the code that
// uses them has to cope with them. A value that is not a number leaves the default.
void TestClientConfiguration::logLimits()
{
    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration, "<client logMaxSize=\"-5\" logMaxFiles=\"0\"/>"));
    QCOMPARE(configuration.logMaxSize, -5);
    QCOMPARE(configuration.logMaxFiles, 0);
    // A new object is needed, since the first one no longer holds its defaults.
    ClientConfiguration unread;
    QVERIFY(readSettings(unread, "<client logMaxSize=\"big\"/>"));
    QCOMPARE(unread.logMaxSize, 512);
    QCOMPARE(unread.logMaxFiles, 25);
}

void TestClientConfiguration::xmlErrorAfterRoot()
{
    MessageRecorder log;
    ClientConfiguration configuration;
    QVERIFY(readFile(configuration, "<settings version=\"1\">\n"
                                    "<devices><device id=\"1\"/>\n"
                                    "<device id=\"2\"/></devicez>\n"
                                    "<device id=\"3\"/></devices></settings>"));
    QCOMPARE(configuration.devices.size(), 2);
    const QStringList reports = log.matching(QStringLiteral("XML error at line 3"));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().startsWith(QLatin1String("\"Server::readConfiguration(")));
}

// The sound path must come back exactly as it stands in the file.
void TestClientConfiguration::sounds()
{
    ClientConfiguration configuration;
    QVERIFY(readSettings(configuration, "<devices><device id=\"1\" incomingCallSound=\"/a/ring.wav\""
                                        " hangupCallSound=\"\"/></devices>"));
    QCOMPARE(configuration.devices.first().incomingCallSound, QStringLiteral("/a/ring.wav"));
    QCOMPARE(configuration.devices.first().hangupCallSound, QString());
}

// The class with Q_OBJECT is defined in this source file, not in a header, so the code moc
// generates for it has to be included below.
QTEST_MAIN(TestClientConfiguration)
#include "tst_clientconfiguration.moc"
