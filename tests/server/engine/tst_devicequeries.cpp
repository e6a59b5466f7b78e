/*
 * Checks the exact reply bytes for PARAM requests that carry GET and LIST items. Each data row
 * pairs a raw request with its expected reply; the test method fills the device, sends the request
 * through ask() and compares. init() builds a new server holding device 1 before every row and
 * cleanup() tears it down, so no value set for one row reaches the next. The expected replies list
 * their fields in alphabetical order, whatever the order of the items in the request.
 */
#include "codingparameters.h"
#include "codingpreset.h"
#include "messagerecorder.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QtTest>

#include <memory>

namespace {

// The constructor takes only the parameters, so the name is assigned afterwards. Both texts are
// read as Latin-1.
CodingPreset preset(const char *name, const char *coding)
{
    CodingPreset result(CodingParameters::fromText(QString::fromLatin1(coding)));
    result.name = QString::fromLatin1(name);
    return result;
}

} // namespace

// GET and LIST on a device, answered from the server's model: no codec is
// linked, which is the point: the answers never wait for one.
class TestDeviceQueries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getDevice_data();
    void getDevice();
    void getCodec_data();
    void getCodec();
    void list_data();
    void list();

private:
    void populate();
    QByteArray ask(const QByteArray &request);

    // Created before the server and destroyed after it, so it exists for the server's whole life.
    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<TarvoServer> server;
    // Set anew by init() and left unchanged by cleanup(), so use it only between the two.
    TarvoDevice *device = nullptr;
};

void TestDeviceQueries::init()
{
    log = std::make_unique<MessageRecorder>();
    server = std::make_unique<TarvoServer>();
    device = new TarvoDevice(1, server.get());
    // The key is the number by which requests address the device: target:device.1.
    server->devices.insert(1, device);
}

void TestDeviceQueries::cleanup()
{
    server.reset();
    // Carries out pending deleteLater() deletions now, for all receivers because the first
    // argument is null, while the recorder still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.reset();
}

// An identified double-codec device with both SIP accounts.
void TestDeviceQueries::populate()
{
    // The state is set by hand without opening a link, which is why an identified device still
    // answers connectionState:disconnected.
    device->deviceState = TarvoDevice::Ready;
    device->setModelText(QStringLiteral("Tarvo 6"));
    device->setVersionText(QStringLiteral("4.2.1"));
    device->setBuildDate(QDate(2020, 1, 15));
    // The reply writes this number in hexadecimal without a prefix, in lower case: 0x2C becomes
    // 2c.
    device->setDeviceOptions(0x2C);
    device->setAddress(QStringLiteral("127.0.0.9"));
    device->setPort(7010);
    device->defaultNetwork = QStringLiteral("eth.1");
    device->secondaryNetwork = QStringLiteral("isdn.1");
    device->codecMode = CodecMode::Double;
    device->dstreamMode = 1;
    device->codec1.coding = CodingParameters::fromText(QStringLiteral("G722/16000/mono/64000"));
    device->codec2.coding = CodingParameters::fromText(QStringLiteral("PCMA"));
    // The two accounts differ in both state and error text, so a reply shows which of them was
    // read.
    device->sipRegistration1.set(false, QStringLiteral("138-account not accepted"));
    device->sipRegistration2.set(true, QString());
}

// Wraps the bytes in a request with id 5 and returns the body of the finished call. An unfinished
// call gives a marker text that equals no expected reply, so the comparison fails at once instead
// of waiting.
QByteArray TestDeviceQueries::ask(const QByteArray &request)
{
    const RpcAsyncCall call = server->handleRequest(
        nullptr, RpcMessage::createRequest(5, CommandMessage(std::string_view(request.data(),
                                                                              request.size()))));
    // Nothing to wait for: the model answers inside the router.
    if (!call.isCompleted())
        return "(not completed)";
    const std::string text = RpcMessage::fromAsyncCall(call).body.toString();
    return QByteArray(text.data(), qsizetype(text.size()));
}

void TestDeviceQueries::getDevice_data()
{
    QTest::addColumn<bool>("identified");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // The unknown item foo at the end shows that an error is written into that item's own field,
    // while the other items are still answered and return stays OK.
    const QByteArray all =
        "PARAM;target:device.1;GET:connectionState;GET:deviceState;GET:deviceModel;"
        "GET:deviceVersion;GET:deviceBuildDate;GET:deviceOptions;GET:deviceAddress;"
        "GET:devicePort;GET:defaultNetwork;GET:secondaryNetwork;GET:codecMode;GET:dstreamMode;"
        "GET:codec.1;GET:codec.2;GET:sipRegistration;GET:sipRegistrationError;GET:foo;";
    // A coding the codec never reported is written as the model writes an
    // unknown algorithm.
    QTest::newRow("never identified")
        << false << all
        << QByteArray("PARAM;codec.1:105-invalid value;codec.2:105-invalid value;codecMode:single;connectionState:disconnected;"
                      "defaultNetwork:;deviceAddress:127.0.0.1;deviceBuildDate:;deviceModel:Unknown;"
                      "deviceOptions:0;devicePort:7001;deviceState:-3;deviceVersion:Unknown;"
                      "dstreamMode:disabled;foo:102-unknown parameter;return:OK;secondaryNetwork:;"
                      "sipRegistration:unregistered;sipRegistrationError:;");
    // Long codings come back shortened: G722/16000/mono/64000 is written as G722. With no
    // sipAccount given, the SIP fields are those of account 1.
    QTest::newRow("identified")
        << true << all
        << QByteArray("PARAM;codec.1:G722;codec.2:PCMA;codecMode:double;"
                      "connectionState:disconnected;defaultNetwork:eth.1;deviceAddress:127.0.0.9;"
                      "deviceBuildDate:2020-01-15;deviceModel:Tarvo 6;deviceOptions:2c;"
                      "devicePort:7010;deviceState:0;deviceVersion:4.2.1;dstreamMode:enabled;"
                      "foo:102-unknown parameter;return:OK;secondaryNetwork:isdn.1;"
                      "sipRegistration:unregistered;sipRegistrationError:138-account not accepted;");
    QTest::newRow("second SIP account")
        << true << QByteArray("PARAM;sipAccount:2;target:device.1;GET:sipRegistration;"
                              "GET:sipRegistrationError;")
        << QByteArray("PARAM;return:OK;sipRegistration:registered;sipRegistrationError:;");
    QTest::newRow("account 3 is account 1")
        << true << QByteArray("PARAM;sipAccount:3;target:device.1;GET:sipRegistration;")
        << QByteArray("PARAM;return:OK;sipRegistration:unregistered;");
    // The account is not read as a number: 02 would then mean account 2, which is registered, but
    // the reply says unregistered.
    QTest::newRow("account 02 is account 1")
        << true << QByteArray("PARAM;sipAccount:02;target:device.1;GET:sipRegistration;")
        << QByteArray("PARAM;return:OK;sipRegistration:unregistered;");
    QTest::newRow("repeated item keeps its first answer")
        << true << QByteArray("PARAM;target:device.1;GET:deviceState;GET:deviceState;")
        << QByteArray("PARAM;deviceState:0;return:OK;");
    // Both items are known only when the request also names a codec, as the rows of
    // getCodec_data() do.
    QTest::newRow("codec item without codec")
        << true << QByteArray("PARAM;target:device.1;GET:name;GET:textField;")
        << QByteArray("PARAM;name:102-unknown parameter;return:OK;"
                      "textField:102-unknown parameter;");
}

void TestDeviceQueries::getDevice()
{
    QFETCH(bool, identified);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    if (identified)
        populate();
    QCOMPARE(ask(request), reply);
}

void TestDeviceQueries::getCodec_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("codec 1")
        << QByteArray("PARAM;codec:codec.1;target:device.1;GET:name;GET:textField;")
        << QByteArray("PARAM;name:Studio A;return:OK;textField:first\x1Fsecond;");
    // Names travel as Latin-1, text fields as UTF-8.
    QTest::newRow("codec 2")
        << QByteArray("PARAM;codec:codec.2;target:device.1;GET:name;GET:textField;")
        << QByteArray("PARAM;name:Zo\xEB ?;return:OK;textField:Zo\xC3\xAB \xE2\x98\x83;");
    // The converse case: once a codec is named, items of the device itself are unknown.
    QTest::newRow("device items in a codec query")
        << QByteArray("PARAM;codec:codec.1;target:device.1;GET:deviceState;GET:codec.1;")
        << QByteArray("PARAM;codec.1:102-unknown parameter;deviceState:102-unknown parameter;"
                      "return:OK;");
}

void TestDeviceQueries::getCodec()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    populate();
    device->codec1.name = QStringLiteral("Studio A");
    // The letter after "Zo" exists in Latin-1 and becomes the single byte EB, but the snowman does
    // not and becomes a question mark. The text field keeps both characters as UTF-8.
    device->codec2.name = QString::fromUtf8("Zo\xC3\xAB \xE2\x98\x83");
    // The line break between the two lines travels as byte 1F.
    device->restoreTextField(1, QStringLiteral("first\nsecond"));
    device->restoreTextField(2, QString::fromUtf8("Zo\xC3\xAB \xE2\x98\x83"));
    QCOMPARE(ask(request), reply);
}

void TestDeviceQueries::list_data()
{
    QTest::addColumn<bool>("networks");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // Byte 1E separates a key from its value, 1D separates entries and 1F separates lines within a
    // text. Some literals are split because a hex escape swallows every hex digit that follows: in
    // "\x1Dcodec" the c would join the escape. Codec 2 answers NO NAME because list() names codec
    // 1 only.
    QTest::newRow("codec names and text fields")
        << true << QByteArray("PARAM;target:device.1;LIST:codec;LIST:textField;")
        << QByteArray("PARAM;codec:codec.1\x1EStudio A\x1D" "codec.2\x1ENO NAME;return:OK;"
                      "returnFmt:EXT;textField:codec.1\x1E" "a\x1F" "b\x1D" "codec.2\x1E\xC3\xA9;");
    QTest::newRow("both network items give the same list")
        << true << QByteArray("PARAM;target:device.1;LIST:defaultNetwork;LIST:availableNetworks;")
        << QByteArray("PARAM;availableNetworks:eth.1\x1Disdn.1;defaultNetwork:eth.1\x1Disdn.1;"
                      "return:OK;returnFmt:EXT;");
    QTest::newRow("no networks")
        << false << QByteArray("PARAM;target:device.1;LIST:availableNetworks;")
        << QByteArray("PARAM;availableNetworks:;return:OK;returnFmt:EXT;");
    QTest::newRow("single-mode presets")
        << true << QByteArray("PARAM;codecMode:single;target:device.1;LIST:codingPresets;")
        << QByteArray("PARAM;codingPresets:G722\x1EG722\x1DHQ\x1EMPA2P/48000/stereo/256000;"
                      "return:OK;returnFmt:EXT;");
    // list() adds its presets to codec 1 only, so the double-mode list is empty, which still
    // counts as a successful answer.
    QTest::newRow("double-mode presets, none accepted")
        << true << QByteArray("PARAM;codecMode:double;target:device.1;LIST:codingPresets;")
        << QByteArray("PARAM;codingPresets:;return:OK;returnFmt:EXT;");
    // The mode is compared with case: Single is not single and gets the same error as a missing
    // mode.
    QTest::newRow("mode in capitals")
        << true << QByteArray("PARAM;codecMode:Single;target:device.1;LIST:codingPresets;")
        << QByteArray("PARAM;codingPresets:110-not available;return:OK;returnFmt:EXT;");
    QTest::newRow("no mode")
        << true << QByteArray("PARAM;target:device.1;LIST:codingPresets;LIST:bogus;")
        << QByteArray("PARAM;bogus:102-unknown parameter;codingPresets:110-not available;"
                      "return:OK;returnFmt:EXT;");
    // A list has no codec check and no codec items.
    QTest::newRow("codec 3 is not refused")
        << true << QByteArray("PARAM;codec:codec.3;target:device.1;LIST:codec;")
        << QByteArray("PARAM;codec:codec.1\x1EStudio A\x1D" "codec.2\x1ENO NAME;return:OK;"
                      "returnFmt:EXT;");
}

void TestDeviceQueries::list()
{
    QFETCH(bool, networks);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    populate();
    // Without the flag the list stays as a new device has it, which is empty.
    if (networks)
        device->availableNetworks = QStringList{QStringLiteral("eth.1"), QStringLiteral("isdn.1")};
    device->codec1.name = QStringLiteral("Studio A");
    device->restoreTextField(1, QStringLiteral("a\nb"));
    device->restoreTextField(2, QString::fromUtf8("\xC3\xA9"));
    device->codec1.addCodingPreset(preset("G722", "G722"));
    device->codec1.addCodingPreset(preset("HQ", "MPA2P/48000/stereo/256000"));
    QCOMPARE(ask(request), reply);
}

// The class with Q_OBJECT is declared in a .cpp, so its generated .moc must be included after it.
// No GUI is needed, only a QCoreApplication.
QTEST_GUILESS_MAIN(TestDeviceQueries)
#include "tst_devicequeries.moc"
