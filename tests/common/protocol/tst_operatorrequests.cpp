/*
 * Takes operator requests apart into typed structs and builds them again, checking that the bytes
 * come back unchanged. In the round trip, parsed() turns wire text into a CommandMessage,
 * rebuilt() picks the request class by target, operation and action and runs its read() and
 * body(), and wire() gives the bytes to compare. The other tests look at the halves more closely:
 * how codec numbers, device targets, unknown keys and absent fields are read, and how text is
 * escaped on its way out and back. The test functions share no state, so their order does not
 * matter.
 */
#include "codecmode.h"
#include "commandkeywords.h"
#include "commandmessage.h"
#include "connectionenums.h"
#include "devicegetrequest.h"
#include "devicelistrequest.h"
#include "devicerequest.h"
#include "devicesetrequest.h"
#include "directorylistrequest.h"
#include "generalgetrequest.h"
#include "generallistrequest.h"
#include "generalsetrequest.h"
#include "hangupcallrequest.h"
#include "historylistrequest.h"
#include "rebootdevicerequest.h"
#include "requestcallsrequest.h"
#include "setupcallrequest.h"

#include <QtTest>

using namespace CommandKeywords;

namespace {

// The view carries an explicit length, so a NUL byte inside the text would not cut it short.
CommandMessage parsed(const QByteArray &text)
{
    return CommandMessage(std::string_view(text.constData(), std::size_t(text.size())));
}

QByteArray wire(const CommandMessage &body)
{
    return QByteArray::fromStdString(body.toString());
}

// Covers the device targets for rebuilt(): PARAM messages are told apart by their operation, the
// others by their action field.
CommandMessage rebuiltDeviceRequest(const CommandMessage &request)
{
    // A target that names no device falls back to id 0 and is built again as device.0, so the
    // comparison in roundTrip() fails instead of an empty optional being read.
    const quint32 id = DeviceRequest::deviceId(request).value_or(0);
    if (request.kind == CommandMessage::ParamKind) {
        switch (request.operation()) {
        case CommandMessage::GetOperation:
            return DeviceGetRequest::read(request).body(id);
        case CommandMessage::ListOperation:
            return DeviceListRequest::read(request).body(id);
        // A PARAM with fields but no GET or LIST item lands here, as
        // "PARAM;defaultNetwork:eth.1;target:device.7;" does.
        default:
            return DeviceSetRequest::read(request).body(id);
        }
    }
    const std::string_view action = request.value(KeyAction);
    if (action == ActionRequestCalls)
        return RequestCallsRequest::read(request).body(id);
    if (action == ActionSetupCall)
        return SetupCallRequest::read(request).body(id);
    if (action == ActionHangupCall)
        return HangupCallRequest::read(request).body(id);
    if (action == ActionRebootDevice)
        return RebootDeviceRequest::read(request).body(id);
    // An action without a branch above gives an empty message, which cannot match the row's text,
    // so a new action needs a branch here before its row can pass.
    return CommandMessage();
}

// What the server reads from a request, built again by the client's side.
CommandMessage rebuilt(const CommandMessage &request)
{
    // The target is looked at first because the operation alone is ambiguous: LIST:device goes to
    // general, LIST:bookEntry to the directory and LIST:codec to a device.
    const std::string_view target = request.value(KeyTarget);
    if (target == TargetGeneral) {
        switch (request.operation()) {
        case CommandMessage::GetOperation:
            return GeneralGetRequest::read(request).body();
        case CommandMessage::ListOperation:
            return GeneralListRequest::read(request).body();
        default:
            return GeneralSetRequest::read(request).body();
        }
    }
    // Directory and history have just a list class here, so the operation is not asked; a GET on
    // either target would be read as a list too.
    if (target == TargetDirectory)
        return DirectoryListRequest::read(request).body();
    if (target == TargetHistory)
        return HistoryListRequest::read(request).body();
    // What is none of the three named targets counts as a device, including a missing or misspelt
    // target.
    return rebuiltDeviceRequest(request);
}

} // namespace

// The requests an operator client sends its server, built and read by the
// one vocabulary both programs share.
class TestOperatorRequests : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void codecField_data();
    void codecField();
    void deviceTarget_data();
    void deviceTarget();
    void setReading();
    void setupCallReading();
    void otherReading();
    void textFieldValue_data();
    void textFieldValue();
};

// The text of a row is both the input and the expected result, so a row has to be written exactly
// as the builder puts it out; a field out of order fails even if it reads correctly.
void TestOperatorRequests::roundTrip_data()
{
    QTest::addColumn<QByteArray>("wire");
    // Fields go out in the byte order of their keys, then the GET and LIST
    // items in the order asked; values are escaped.
    QTest::newRow("device information")
        << QByteArray("PARAM;target:device.7;GET:connectionState;GET:deviceState;GET:deviceModel;"
                      "GET:deviceVersion;GET:deviceOptions;GET:deviceAddress;GET:devicePort;");
    QTest::newRow("codecs and networks") << QByteArray("PARAM;target:device.7;LIST:codec;LIST:defaultNetwork;");
    QTest::newRow("text fields") << QByteArray("PARAM;target:device.7;LIST:textField;");
    QTest::newRow("network configuration")
        << QByteArray("PARAM;target:device.7;GET:defaultNetwork;GET:codecMode;GET:dstreamMode;"
                      "GET:secondaryNetwork;");
    // Here codec.1 and codec.2 are items asked for, not the codec field that picks one codec for
    // the whole request, as in the row "a codec's items".
    QTest::newRow("codings") << QByteArray("PARAM;target:device.7;GET:codec.1;GET:codec.2;");
    QTest::newRow("networks") << QByteArray("PARAM;target:device.7;LIST:defaultNetwork;");
    QTest::newRow("calls") << QByteArray("DO;action:requestCalls;target:device.7;");
    // The codecMode field only narrows the list. The LIST item makes this a list request; the same
    // field without an item, in the row "double mode", makes a SET.
    QTest::newRow("single presets") << QByteArray("PARAM;codecMode:single;target:device.7;LIST:codingPresets;");
    QTest::newRow("double presets") << QByteArray("PARAM;codecMode:double;target:device.7;LIST:codingPresets;");
    QTest::newRow("sip account 2")
        << QByteArray("PARAM;sipAccount:2;target:device.7;GET:sipRegistration;GET:sipRegistrationError;");
    QTest::newRow("sip account 1") << QByteArray("PARAM;sipAccount:1;target:device.7;GET:sipRegistration;");
    // The id is the largest signed 32-bit number, 2^31 - 1, and must pass through the unsigned id
    // without loss.
    QTest::newRow("a codec's items")
        << QByteArray("PARAM;codec:codec.2;target:device.2147483647;GET:name;GET:textField;");
    QTest::newRow("default network") << QByteArray("PARAM;defaultNetwork:eth.1;target:device.7;");
    QTest::newRow("double mode") << QByteArray("PARAM;codecMode:double;target:device.7;");
    // Without the C++ escapes the wire holds a\;b\\c, which stands for the value a;b\c. An
    // unescaped semicolon would end the field after the a.
    QTest::newRow("preset codec 2") << QByteArray("PARAM;codec.2:a\\;b\\\\c;target:device.7;");
    // Shows the key order at its closest: codec.2 goes before codecMode because '.' sorts below
    // 'M'. The id 0 is a real device number here, not the fallback.
    QTest::newRow("every setting")
        << QByteArray("PARAM;codec.1:G722/mono;codec.2:PCMA;codecMode:single;defaultNetwork:isdn.1;"
                      "target:device.0;");
    // The hex escape ends before the t only because t is no hex digit; a second word starting with
    // a to f would be swallowed into it.
    QTest::newRow("text field") << QByteArray("PARAM;codec:codec.1;target:device.7;textField:one\x1Ftwo;");
    // Two layers at once: the comma parts the numbers, the backslash guards characters inside the
    // field. The list read is "12;3" and "sip\x", and building must join first and escape the same
    // characters again.
    QTest::newRow("dial short form")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;numbers:12\\;3,sip\\\\x;target:device.7;");
    QTest::newRow("dial long form")
        << QByteArray("DO;action:setupCall;codec:codec.2;commLink:audio;network:isdn.1;numbers:55,66;"
                      "target:device.7;txCodec:G722/mono/48000;");
    // The long form with empty values differs from the short form, which has no network or txCodec
    // field at all. Reading has to keep "given but empty" apart from "not given", or these two
    // fields would vanish when built again.
    QTest::newRow("dial long form, nothing known")
        << QByteArray("DO;action:setupCall;codec:codec.1;commLink:audio;network:;numbers:5;target:device.7;"
                      "txCodec:;");
    QTest::newRow("data link") << QByteArray("DO;action:setupCall;codec:codec.2;commLink:data;numbers:1;"
                                             "target:device.7;");
    QTest::newRow("hang up") << QByteArray("DO;action:hangupCall;codec:codec.2;id:42;target:device.7;");
    QTest::newRow("restart") << QByteArray("DO;action:rebootDevice;password:pw\\;1\\\\x;target:device.7;");
    // An empty password is still written as a field.
    QTest::newRow("restart, empty password") << QByteArray("DO;action:rebootDevice;password:;target:device.7;");
    QTest::newRow("datagram port") << QByteArray("PARAM;datagramPort:3001;target:general;");
    // Port 0 is a value of its own and must not be dropped as if no port had been given.
    QTest::newRow("no datagrams") << QByteArray("PARAM;datagramPort:0;target:general;");
    QTest::newRow("device list") << QByteArray("PARAM;target:general;LIST:device;");
    QTest::newRow("heartbeat") << QByteArray("PARAM;target:general;GET:heartbeat;");
    QTest::newRow("contacts") << QByteArray("PARAM;target:directory;LIST:bookEntry;");
    QTest::newRow("contacts of a type") << QByteArray("PARAM;target:directory;type:isdn;LIST:bookEntry;");
    // A contact is picked by its name, and the space in it travels unescaped.
    QTest::newRow("a contact's numbers") << QByteArray("PARAM;name:Studio A;target:directory;LIST:numbers;");
    QTest::newRow("history") << QByteArray("PARAM;target:history;LIST:callEntry;");
    QTest::newRow("history of a device")
        << QByteArray("PARAM;device:10.0.0.5;target:history;type:isdn;LIST:callEntry;");
}

void TestOperatorRequests::roundTrip()
{
    QFETCH(QByteArray, wire);
    const CommandMessage request = parsed(wire);
    // Stops a row of another kind here, as rebuilt() would otherwise take it for a DO request and
    // look for its action.
    QVERIFY(request.kind == CommandMessage::ParamKind || request.kind == CommandMessage::DoKind);
    // The fetched variable hides the helper of the same name, so the function has to be called as
    // ::wire.
    QCOMPARE(::wire(rebuilt(request)), wire);
}

// The fields text is appended to several kinds of request. Only the exact texts codec.1 and
// codec.2 give a number; an absent field gives NoCodec, and the other spellings in the rows give
// OtherCodec.
void TestOperatorRequests::codecField_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("codec");
    QTest::newRow("codec 1") << QByteArray("codec:codec.1;") << 1;
    QTest::newRow("codec 2") << QByteArray("codec:codec.2;") << 2;
    QTest::newRow("none") << QByteArray() << int(DeviceRequest::NoCodec);
    QTest::newRow("codec 3") << QByteArray("codec:codec.3;") << int(DeviceRequest::OtherCodec);
    // A field that is there but empty is not the same as no field, which the row above expects as
    // NoCodec.
    QTest::newRow("empty") << QByteArray("codec:;") << int(DeviceRequest::OtherCodec);
    QTest::newRow("prefix alone") << QByteArray("codec:codec.;") << int(DeviceRequest::OtherCodec);
    // As long as the prefix "codec." plus a digit: code that skipped six characters without
    // comparing them would read codec 1.
    QTest::newRow("any six characters") << QByteArray("codec:xxxxxx1;") << int(DeviceRequest::OtherCodec);
    // A number parser would turn 01 into 1 and, in the next row, +2 into 2. Both must be refused,
    // so the text after the prefix counts, not its numeric value.
    QTest::newRow("leading zero") << QByteArray("codec:codec.01;") << int(DeviceRequest::OtherCodec);
    QTest::newRow("sign") << QByteArray("codec:codec.+2;") << int(DeviceRequest::OtherCodec);
    QTest::newRow("more after") << QByteArray("codec:codec.1.5;") << int(DeviceRequest::OtherCodec);
    QTest::newRow("other case") << QByteArray("codec:Codec.1;") << int(DeviceRequest::OtherCodec);
}

// Every kind that can name a codec reads it alike.
void TestOperatorRequests::codecField()
{
    QFETCH(QByteArray, fields);
    QFETCH(int, codec);
    QCOMPARE(DeviceRequest::codec(parsed("PARAM;target:device.1;" + fields)), codec);
    // The field comes after the GET item in this text, so it must be found wherever it stands.
    QCOMPARE(DeviceGetRequest::read(parsed("PARAM;target:device.1;GET:name;" + fields)).codec, codec);
    // The extra textField gives the request something to set even in the row where fields is
    // empty.
    QCOMPARE(DeviceSetRequest::read(parsed("PARAM;target:device.1;textField:x;" + fields)).codec, codec);
    QCOMPARE(SetupCallRequest::read(parsed("DO;action:setupCall;target:device.1;" + fields)).codec, codec);
    QCOMPARE(HangupCallRequest::read(parsed("DO;action:hangupCall;target:device.1;" + fields)).codec, codec);
}

// The id column matters only where isDevice is true; the 0 in the other rows is a filler that
// deviceTarget() does not compare.
void TestOperatorRequests::deviceTarget_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("isDevice");
    QTest::addColumn<quint32>("id");
    QTest::newRow("device") << QByteArray("device.7") << true << quint32(7);
    QTest::newRow("device 0") << QByteArray("device.0") << true << quint32(0);
    // Read unsigned: no configured device is found under it.
    QTest::newRow("negative") << QByteArray("device.-1") << true << quint32(0xFFFFFFFFu);
    // The prefix with anything after it makes a device target, so this one counts as a device with
    // id 0, the same id as device.0. The bare prefix in the next row does not.
    QTest::newRow("not a number") << QByteArray("device.seven") << true << quint32(0);
    QTest::newRow("prefix alone") << QByteArray("device.") << false << quint32(0);
    QTest::newRow("other case") << QByteArray("Device.7") << false << quint32(0);
    QTest::newRow("general") << QByteArray("general") << false << quint32(0);
}

void TestOperatorRequests::deviceTarget()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, isDevice);
    QFETCH(quint32, id);
    const CommandMessage request = parsed("PARAM;target:" + target + ";GET:deviceState;");
    QCOMPARE(DeviceRequest::isDeviceTarget(request.value(KeyTarget)), isDevice);
    // Both ways of asking must agree: deviceId() has a value exactly when isDeviceTarget() says
    // yes.
    QCOMPARE(DeviceRequest::deviceId(request).has_value(), isDevice);
    // Reading an empty optional is undefined, so the id is compared only where there is one.
    if (isDevice)
        QCOMPARE(*DeviceRequest::deviceId(request), id);
}

// The server's view of a SET: what it knows, what it refuses.
void TestOperatorRequests::setReading()
{
    // Mixes a mode in the wrong case, two keys the reader does not know and an empty network in
    // one request.
    const DeviceSetRequest set = DeviceSetRequest::read(
        parsed("PARAM;target:device.1;codecMode:Double;pad:1;codec.3:x;defaultNetwork:;"));
    // A mode that was sent but not recognised is Unknown inside a filled optional; an empty
    // optional means that none was sent, as checked at the end.
    QCOMPARE(set.codecMode, std::optional<int>(CodecMode::Unknown));
    // The optional is filled and holds an empty string, so the field survives into the body built
    // below.
    QCOMPARE(set.defaultNetwork, std::optional<QString>(QString()));
    QVERIFY(!set.coding1 && !set.coding2 && !set.textField);
    // The keys come out in byte order, not as sent: pad stood before codec.3 in the text.
    QCOMPARE(set.otherKeys, (std::vector<std::string>{"codec.3", "pad"}));
    // Nothing refused is built again, nor a mode that is neither.
    QCOMPARE(wire(set.body(1)), QByteArray("PARAM;defaultNetwork:;target:device.1;"));

    // The target is no setting, so it must not turn up among the other keys.
    const DeviceSetRequest empty = DeviceSetRequest::read(parsed("PARAM;target:device.1;"));
    QVERIFY(!empty.defaultNetwork && !empty.codecMode && empty.otherKeys.empty());
}

void TestOperatorRequests::setupCallReading()
{
    const SetupCallRequest call =
        SetupCallRequest::read(parsed("DO;action:setupCall;target:device.1;numbers:,1,,2,;commLink:video;"));
    // A link that is neither audio nor data is still told to the caller, as OtherLink.
    QCOMPARE(call.commLink, SetupCallRequest::OtherLink);
    QCOMPARE(call.codec, int(DeviceRequest::NoCodec));
    QVERIFY(!call.network && !call.txCodec);
    // Joined again, the parts give the text as it came.
    QCOMPARE(call.numbers, (QStringList{"", "1", "", "2", ""}));
    QCOMPARE(call.numbers.join(QLatin1Char(',')), QStringLiteral(",1,,2,"));

    // Without the field the list has no entries. Splitting an empty text at commas would give one
    // empty entry instead, which would look like a number to dial.
    QVERIFY(SetupCallRequest::read(parsed("DO;action:setupCall;target:device.1;")).numbers.isEmpty());
    // This request has no target at all; reading the link does not depend on one.
    QCOMPARE(SetupCallRequest::read(parsed("DO;action:setupCall;commLink:data;")).commLink, int(CommLink::Data));
}

// What a peer may send that no client does reads as "not given".
void TestOperatorRequests::otherReading()
{
    QCOMPARE(DeviceGetRequest::read(parsed("PARAM;target:device.1;sipAccount:3;GET:x;")).sipAccount, 0);
    // Like codec.01, the text 02 is not accepted as 2, and 0 stands for no account.
    QCOMPARE(DeviceGetRequest::read(parsed("PARAM;target:device.1;sipAccount:02;GET:x;")).sipAccount, 0);
    QCOMPARE(DeviceListRequest::read(parsed("PARAM;codecMode:triple;LIST:codingPresets;")).codecMode,
             int(CodecMode::Unknown));
    // QCOMPARE finds a null and an empty QString equal, so this checks for empty text, not for
    // null.
    QCOMPARE(HangupCallRequest::read(parsed("DO;action:hangupCall;target:device.1;")).id, QString());
    // The id is kept as text and need not be a number.
    QCOMPARE(HangupCallRequest::read(parsed("DO;action:hangupCall;id:abc;")).id, QStringLiteral("abc"));

    const GeneralSetRequest set = GeneralSetRequest::read(parsed("PARAM;target:general;datagramPort:-4;x:1;"));
    // Reading does no range check: -4 arrives as sent, and whoever uses the port has to judge it.
    QCOMPARE(set.datagramPort, std::optional<int>(-4));
    QCOMPARE(set.otherKeys, std::vector<std::string>{"x"});
    // A missing port is an empty optional, which keeps it apart from the port 0 of the row "no
    // datagrams".
    QVERIFY(!GeneralSetRequest::read(parsed("PARAM;target:general;")).datagramPort);
}

// The wire column is the escaped value alone, without key and closing semicolon. The readBack
// column differs from text only in the CR LF row.
void TestOperatorRequests::textFieldValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("plain") << "Studio 1" << QByteArray("Studio 1") << "Studio 1";
    QTest::newRow("semicolon and backslash") << "a;b\\c" << QByteArray("a\\;b\\\\c") << "a;b\\c";
    QTest::newRow("line break") << "one\ntwo" << QByteArray("one\x1ftwo") << "one\ntwo";
    // CR LF becomes a single 0x1F and is read back as LF alone, while a lone CR passes through
    // unchanged, so the typed text is not restored byte for byte here.
    QTest::newRow("CR LF") << "one\r\ntwo\rthree" << QByteArray("one\x1ftwo\rthree") << "one\ntwo\rthree";
    QTest::newRow("non-ASCII") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac")
                               << QByteArray("\xc3\xa9t\xc3\xa9 \xe2\x82\xac")
                               << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
}

// A text field travels as UTF-8, and the server reads back what was typed.
void TestOperatorRequests::textFieldValue()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    QFETCH(QString, readBack);
    // Only the codec and the text are filled in, so the body must hold these two and the target
    // and nothing for the empty optionals.
    DeviceSetRequest set;
    set.codec = 2;
    set.textField = text;
    const QByteArray sent = ::wire(set.body(3));
    // The order follows the keys: target goes before textField because a sorts before e.
    QCOMPARE(sent, "PARAM;codec:codec.2;target:device.3;textField:" + wire + ";");
    const DeviceSetRequest read = DeviceSetRequest::read(parsed(sent));
    QCOMPARE(read.codec, 2);
    QCOMPARE(read.textField, std::optional<QString>(readBack));
}

// Runs with a QCoreApplication and no GUI. The class is declared in this source file, so its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestOperatorRequests)
#include "tst_operatorrequests.moc"
