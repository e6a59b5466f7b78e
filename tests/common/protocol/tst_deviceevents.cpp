/*
 * Checks the event types that translate between a CommandMessage and typed values. The main path
 * takes the text of an event, parses it, lets the matching type read it, builds a new message from
 * what was read, and expects the same text back. Anything a type fails to read or write shows up
 * as a difference. The other tests cover what has no way back: unknown or missing values, the link
 * chosen from several fields, and the device number taken from the source field.
 */
#include "audiolevelsevent.h"
#include "availablenetworksevent.h"
#include "codecmode.h"
#include "commandkeywords.h"
#include "commandmessage.h"
#include "commstatusevent.h"
#include "defaultcodecevent.h"
#include "deviceevent.h"
#include "devicestatusevent.h"
#include "networkevent.h"
#include "sipregistrationevent.h"
#include "textfieldevent.h"

#include <QtTest>

#include <string>

using namespace CommandKeywords;

namespace {

CommandMessage parsed(const QByteArray &text)
{
    return CommandMessage(std::string_view(text.constData(), std::size_t(text.size())));
}

// What the client reads from an event, built again by the server's side.
CommandMessage rebuilt(const CommandMessage &event, quint32 deviceId)
{
    // The event type alone decides who reads the message, so each row has to carry an eventType
    // that has a branch below.
    const std::string_view type = DeviceEvent::type(event);
    // The device number is not part of what is read; body() gets it from the caller and writes it
    // into the source field.
    if (type == EventClientAudioLevels)
        return AudioLevelsEvent::read(event).body(deviceId);
    if (type == EventClientDeviceStatus)
        return DeviceStatusEvent::read(event).body(deviceId);
    if (type == EventClientCommStatus)
        return CommStatusEvent::read(event).body(deviceId);
    if (type == EventClientTextField)
        return TextFieldEvent::read(event).body(deviceId);
    // Default and secondary network share one set of values and differ only in their type, so the
    // type has to be handed on to body().
    if (type == EventClientDefaultNetwork || type == EventClientSecondaryNetwork)
        return NetworkEvent::read(event).body(deviceId, type);
    if (type == EventClientAvailableNetworks) {
        // The records arrive as one text with separators, while building takes a list of strings,
        // so the text is split here. The size is passed along because a view need not end in a
        // NUL.
        const QString records = QString::fromLatin1(AvailableNetworksEvent::records(event).data(),
                                                    qsizetype(AvailableNetworksEvent::records(event).size()));
        return AvailableNetworksEvent{records.split(QChar(recordSeparator))}.body(deviceId);
    }
    if (type == EventClientSipRegistration)
        return SipRegistrationEvent::read(event).body(deviceId);
    if (type == EventClientDefaultCodec)
        return DefaultCodecEvent::read(event).body(deviceId);
    // An event type without a branch gives a message of no kind, which cannot match a row. A new
    // event type needs a branch here before its row can pass.
    return CommandMessage();
}

} // namespace

// The events the server sends its clients, read and built by the one
// vocabulary both programs share.
class TestDeviceEvents : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void commStatusLinks_data();
    void commStatusLinks();
    void lenientReading();
    void deviceId_data();
    void deviceId();
};

void TestDeviceEvents::roundTrip_data()
{
    QTest::addColumn<QByteArray>("wire");
    // Fields are written in key order; every row is an event as it travels.
    QTest::newRow("levels") << QByteArray("EVENT;eventType:audioLevels;rxL:12;rxR:;source:device.7;"
                                          "txL:3;txR:50;");
    QTest::newRow("device status")
        << QByteArray("EVENT;connectionState:connected;deviceAddress:10.0.0.5;deviceModel:Model X;"
                      "deviceState:2;deviceVersion:1.2.3;eventType:deviceStatus;source:device.7;");
    // Address, model and version are empty but present, and the state is negative, so it has to
    // survive as a signed number.
    QTest::newRow("device gone")
        << QByteArray("EVENT;connectionState:disconnected;deviceAddress:;deviceModel:;deviceState:-3;"
                      "deviceVersion:;eventType:deviceStatus;source:device.7;");
    // A data link carries no call fields. They must be left out and not written empty, or the text
    // would differ.
    QTest::newRow("data link") << QByteArray("EVENT;commLink:data;commStatus:connected;eventType:commStatus;"
                                             "id:4;network:mobile.0;source:device.7;");
    // The second codec's link is one value in memory but two fields in the text: commLink:audio
    // together with codec:codec.2.
    QTest::newRow("incoming call")
        << QByteArray("EVENT;callStatus:ringing;callerName:Studio 2;codec:codec.2;commLink:audio;"
                      "commSource:incoming;commStatus:connecting;eventType:commStatus;id:17;network:eth.1;"
                      "numbers:0301234,0305678;source:device.7;");
    // This call has no callerName and no numbers, and both have to stay absent after the trip.
    QTest::newRow("established call")
        << QByteArray("EVENT;callStatus:established;codec:codec.1;codecRx:G722;codecTx:G722;commLink:audio;"
                      "commSource:outgoing;commStatus:connected;eventType:commStatus;id:3;network:eth.1;"
                      "source:device.7;");
    QTest::newRow("coordination line ended")
        << QByteArray("EVENT;callStatus:released;commLink:coord;commSource:outgoing;commStatus:disconnected;"
                      "eventCause:107-remote hang up;eventType:commStatus;id:9;network:isdn.0;source:device.7;");
    // The literal is split because the c of caf is a hex digit and would join the escape \x1F. The
    // last two bytes are one character in UTF-8.
    QTest::newRow("text field") << QByteArray("EVENT;codec:codec.2;eventType:textField;source:device.7;"
                                              "textField:Line one\x1F" "caf\xC3\xA9;");
    QTest::newRow("default network")
        << QByteArray("EVENT;eventType:defaultNetwork;network:eth.1;source:device.7;type:ip;");
    // An unknown network type is written as an empty field here, while the defaultCodec event
    // leaves out its networkType.
    QTest::newRow("secondary network")
        << QByteArray("EVENT;eventType:secondaryNetwork;network:mobile.0;source:device.7;type:;");
    QTest::newRow("available networks")
        << QByteArray("EVENT;availableNetworks:eth.0\x1D" "eth.1\x1D" "isdn.0;eventType:availableNetworks;"
                      "source:device.7;");
    QTest::newRow("sip registered")
        << QByteArray("EVENT;eventType:sipRegistration;sipAccount:2;sipRegistration:registered;"
                      "source:device.7;");
    // The error field appears only in this row; for a registered account it must not be written at
    // all.
    QTest::newRow("sip refused")
        << QByteArray("EVENT;eventType:sipRegistration;sipAccount:1;sipRegistration:unregistered;"
                      "sipRegistrationError:403 forbidden;source:device.7;");
    // In byte order the dot comes before M, which puts codec.1 ahead of codecMode.
    QTest::newRow("single codec on ip")
        << QByteArray("EVENT;codec.1:OPUS;codecMode:single;dstreamMode:disabled;eventType:defaultCodec;"
                      "networkType:ip;source:device.7;");
    QTest::newRow("double codec")
        << QByteArray("EVENT;codec.1:G722;codec.2:PCMA;codecMode:double;eventType:defaultCodec;"
                      "networkType:isdn;source:device.7;");
    QTest::newRow("codec without network type")
        << QByteArray("EVENT;codec.1:G722;codecMode:single;eventType:defaultCodec;source:device.7;");
}

void TestDeviceEvents::roundTrip()
{
    QFETCH(QByteArray, wire);
    const CommandMessage event = parsed(wire);
    QCOMPARE(event.kind, CommandMessage::EventKind);
    // The number 7 must match the device.7 in the source field of every row.
    QCOMPARE(QByteArray::fromStdString(rebuilt(event, 7).toString()), wire);
}

void TestDeviceEvents::commStatusLinks_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("commLink");
    QTest::newRow("codec 1") << QByteArray("commLink:audio;codec:codec.1;") << int(CommLink::Audio);
    QTest::newRow("codec 2") << QByteArray("commLink:audio;codec:codec.2;") << int(CommLink::Audio2);
    // Any codec but the second is the first, as when the codec is not named.
    QTest::newRow("codec 3") << QByteArray("commLink:audio;codec:codec.3;") << int(CommLink::Audio);
    QTest::newRow("no codec") << QByteArray("commLink:audio;") << int(CommLink::Audio);
    QTest::newRow("coordination") << QByteArray("commLink:coord;") << int(CommLink::CoordLine);
    // The codec matters only for audio: a data link stays a data link even with codec.2 beside it.
    QTest::newRow("data") << QByteArray("commLink:data;codec:codec.2;") << int(CommLink::Data);
    // The second codec has no link name of its own in the text, so audio2 is as unknown as a
    // missing commLink.
    QTest::newRow("codec's own spelling") << QByteArray("commLink:audio2;") << CommStatusEvent::UnknownLink;
    QTest::newRow("none") << QByteArray() << CommStatusEvent::UnknownLink;
}

void TestDeviceEvents::commStatusLinks()
{
    QFETCH(QByteArray, fields);
    QFETCH(int, commLink);
    // The constant part makes a plausible event, and the row adds only the fields that decide the
    // link.
    const CommandMessage event =
        parsed("EVENT;eventType:commStatus;source:device.1;id:5;network:eth.1;commStatus:connected;" + fields);
    QCOMPARE(CommStatusEvent::read(event).commLink, commLink);
}

// What a peer may send that the server never does reads as "not given".
void TestDeviceEvents::lenientReading()
{
    const CommStatusEvent call =
        CommStatusEvent::read(parsed("EVENT;eventType:commStatus;id:07;numbers:;commSource:sideways;"));
    // The number is read as a value, so the leading zero is accepted; an empty numbers field
    // counts as not given.
    QCOMPARE(call.id, 7);
    QVERIFY(!call.numbers);
    // An unknown word and a missing field end up alike: commSource has a word nobody knows,
    // commStatus is not there, and both read as Invalid.
    QCOMPARE(call.direction, int(CallDirection::Invalid));
    QCOMPARE(call.commStatus, int(CommStatus::Invalid));

    const DeviceStatusEvent status =
        DeviceStatusEvent::read(parsed("EVENT;eventType:deviceStatus;connectionState:Connected;"));
    // The comparison is case-sensitive, so Connected with a capital does not count as connected.
    QVERIFY(!status.connected);
    QVERIFY(!status.deviceState);

    const TextFieldEvent text =
        TextFieldEvent::read(parsed("EVENT;eventType:textField;codec:codec.3;textField:ignored;"));
    // With codec.3 no codec is recognised, and the text is dropped too, although the field is
    // there.
    QCOMPARE(text.codec, 0);
    QVERIFY(text.text.isEmpty());

    // An account number outside the known ones falls back to the first account and not to 0.
    QCOMPARE(SipRegistrationEvent::read(parsed("EVENT;eventType:sipRegistration;sipAccount:7;")).account, 1);

    const DefaultCodecEvent codec = DefaultCodecEvent::read(
        parsed("EVENT;eventType:defaultCodec;codecMode:triple;dstreamMode:maybe;"));
    QCOMPARE(codec.codecMode, int(CodecMode::Unknown));
    QVERIFY(!codec.dstreamMode);

    // A missing eventType gives an empty type and no error, so a caller can compare it directly.
    QVERIFY(DeviceEvent::type(parsed("EVENT;source:device.1;")).empty());
}

void TestDeviceEvents::deviceId_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("id");
    QTest::newRow("device") << QByteArray("source:device.7;") << 7;
    // The number stops at the largest int instead of wrapping to a negative one.
    QTest::newRow("large number") << QByteArray("source:device.4000000000;") << 2147483647;
    QTest::newRow("prefix alone") << QByteArray("source:device.;") << 0;
    QTest::newRow("no dot") << QByteArray("source:device7;") << 0;
    QTest::newRow("other case") << QByteArray("source:Device.7;") << 0;
    // The number 0 means no device: missing digits, letters, a different prefix and a missing
    // field all lead to it.
    QTest::newRow("not a number") << QByteArray("source:device.seven;") << 0;
    QTest::newRow("other target") << QByteArray("source:codec.7;") << 0;
    QTest::newRow("no source") << QByteArray() << 0;
}

void TestDeviceEvents::deviceId()
{
    QFETCH(QByteArray, source);
    QFETCH(int, id);
    // With an empty source the event has no source field at all, which tests the missing field.
    QCOMPARE(DeviceEvent::deviceId(parsed("EVENT;eventType:commStatus;" + source)), id);
    // What the server builds, the client routes back to the same device.
    if (id > 0)
        QCOMPARE(DeviceEvent::deviceId(DeviceEvent::body(quint32(id), EventClientCommStatus)), id);
}

// Runs the slots with a core application object but without any GUI.
QTEST_GUILESS_MAIN(TestDeviceEvents)
#include "tst_deviceevents.moc"
