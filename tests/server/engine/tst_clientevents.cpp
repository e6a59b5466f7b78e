/*
 * Checks the events a TarvoServer pushes, at two levels. goldenBodies() calls the builders in
 * TarvoClientEvents directly and compares whole bodies, while the other tests mostly change a
 * ProbeDevice and watch what reaches an OperatorLink or a UDP socket. init() starts a server on a
 * free port and adds the device afterwards; cleanup() destroys both. To show that something was
 * not sent, a test sends a recognisable event or datagram after it and checks that this one comes
 * next. The text field tests also read the server's file back into a second server.
 */
#include "commandmessage.h"
#include "connectionenums.h"
#include "filesizelimit.h"
#include "messagerecorder.h"
#include "numbertype.h"
#include "operatorlink.h"
#include "probedevice.h"
#include "phonebookcallinfo.h"
#include "phonebookentry.h"
#include "tarvoaudioconnection.h"
#include "tarvoclient.h"
#include "tarvoclientevents.h"
#include "tarvodataconnection.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

CommandMessage message(const char *text)
{
    return CommandMessage(std::string_view(text));
}

QByteArray bodyText(const RpcMessage &event)
{
    // The body only; goldenBodies() checks the header's type, id and error code by themselves.
    return QByteArray::fromStdString(event.body.toString());
}

QByteArray levelsFrame(const char *body, RpcMessage::MessageType type = RpcMessage::SignalMessage)
{
    RpcMessage frame = RpcMessage::createSignal(7, message(body));
    // Lets a row send the same body as a request, which differs from a proper signal in nothing
    // but the type.
    frame.type = type;
    return frame.toByteArray();
}

// The four levels all differ, so values written to the wrong field would show in a comparison.
const char levels[] = "EVENT;event_type:audio_levels;rxL:-20;rxR:-21;txL:-10;txR:-11;";

} // namespace

// The events the server pushes to operators: their exact bodies, the party
// of a call resolved once, the relay of the codec's audio levels and the
// text fields.
class TestClientEvents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goldenBodies_data();
    void goldenBodies();
    void partyResolvedOncePerConnection();
    void unchangedValuesSendNothing();
    void textFieldRoundTrip();
    void textFieldWriteRetriedAfterFullDisk();
    void audioLevelsRelayedFromCodecOnly_data();
    void audioLevelsRelayedFromCodecOnly();

private:
    // Declared before the server and therefore destroyed after it, so the directory outlasts
    // whatever uses the file in it.
    QTemporaryDir dir;
    std::unique_ptr<TarvoServer> server;
    // Not owned here: cleanup() destroys the server and only clears this pointer.
    ProbeDevice *device = nullptr;
};

void TestClientEvents::init()
{
    QVERIFY(dir.isValid());
    server = std::make_unique<TarvoServer>();
    // The system chooses the port; the tests read it back from the listener when they connect.
    server->listeningPort = 0;
    server->textFieldsFile = dir.filePath(QStringLiteral("textfields.xml"));
    // The directory is shared by all test functions, so each one has to begin without the text
    // fields of the one before.
    QFile::remove(server->textFieldsFile);
    // Started before the device is known, so that it does not link.
    server->start();
    device = new ProbeDevice(1, server.get());
    server->devices.insert(1, device);
}

void TestClientEvents::cleanup()
{
    server.reset();
    device = nullptr;
    // Carries out the deletions posted by deleteLater(), so that no object of this server lingers
    // into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestClientEvents::goldenBodies_data()
{
    using Build = std::function<RpcMessage(TarvoDevice &)>;
    // A row carries a function rather than a finished event, because the device exists only once
    // init() has run. Each function may change the device freely, as every row gets a new one.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("body");

    // In all the bodies below the fields stand in byte order of their names, whatever order they
    // were set in. That puts codec.1 and codec.2 before codecMode, as a full stop sorts before a
    // capital letter.
    QTest::newRow("audioLevels")
        << Build([](TarvoDevice &d) {
               return TarvoClientEvents::buildAudioLevelsEvent(d, message(levels));
           })
        << QByteArray("EVENT;eventType:audioLevels;rxL:-20;rxR:-21;source:device.1;txL:-10;"
                      "txR:-11;");
    // Levels the codec did not name are sent as empty fields, not left out.
    QTest::newRow("audioLevels, levels missing")
        << Build([](TarvoDevice &d) {
               return TarvoClientEvents::buildAudioLevelsEvent(
                   d, message("EVENT;event_type:audio_levels;txR:-3;"));
           })
        << QByteArray("EVENT;eventType:audioLevels;rxL:;rxR:;source:device.1;txL:;txR:-3;");
    QTest::newRow("deviceStatus")
        << Build([](TarvoDevice &d) {
               d.setModelText(QStringLiteral("tarvo6"));
               d.setVersionText(QStringLiteral("4.2.1"));
               // The qualified name calls the base class's version itself, past any override in a
               // derived class. SimLocked appears in the body as 5.
               d.TarvoAbstractDevice::setDeviceState(TarvoDevice::SimLocked);
               return TarvoClientEvents::buildDeviceStatusEvent(d);
           })
        << QByteArray("EVENT;connectionState:disconnected;deviceAddress:127.0.0.1;"
                      "deviceModel:tarvo6;deviceState:5;deviceVersion:4.2.1;"
                      "eventType:deviceStatus;source:device.1;");
    // A data connection has no codec, direction, call status or party to report, so those fields
    // are missing from the body.
    QTest::newRow("commStatus, data: six fields")
        << Build([](TarvoDevice &d) {
               TarvoDataConnection data;
               data.setup(12, QStringLiteral("mobile.1"), CommStatus::Connected);
               return TarvoClientEvents::buildCommStatusEvent(d, data);
           })
        << QByteArray("EVENT;commLink:data;commStatus:connected;eventType:commStatus;id:12;"
                      "network:mobile.1;source:device.1;");
    QTest::newRow("commStatus, codec 2, every optional field")
        << Build([](TarvoDevice &d) {
               // The index counts from 0 and the event from 1, so this call is announced as
               // codec.2.
               TarvoAudioConnection call(1);
               call.startCall(CallDirection::Incoming, 7, QStringLiteral("eth.1"), 0);
               call.setRemoteAddresses(QStringLiteral("1234,5678"));
               call.txCoding = CodingParameters::fromText(QStringLiteral("G722"));
               call.rxCoding = CodingParameters::fromText(QStringLiteral("PCMA"));
               call.cause = QStringLiteral("016-no signal");
               // The call ends with its codings, cause and party still set, so the event for a
               // released call can carry all of them.
               call.setStatus(CommStatus::Disconnected, CallStatus::Released);
               return TarvoClientEvents::buildCommStatusEvent(d, call);
           })
        << QByteArray("EVENT;callStatus:released;codec:codec.2;codecRx:PCMA;codecTx:G722;"
                      "commLink:audio;commSource:incoming;commStatus:disconnected;"
                      "eventCause:016-no signal;eventType:commStatus;id:7;network:eth.1;"
                      "numbers:1234,5678;source:device.1;");
    QTest::newRow("commStatus, coordination line, no remote address")
        << Build([](TarvoDevice &d) {
               // Index 2 is the coordination line: commLink is coord and there is no codec field.
               TarvoAudioConnection call(2);
               call.startCall(CallDirection::Outgoing, 3, QStringLiteral("isdn.1"), 0);
               // Empty codings drop codecTx and codecRx from the event, and as no remote address
               // was set, numbers is missing too.
               call.txCoding = CodingParameters();
               call.rxCoding = CodingParameters();
               call.setStatus(CommStatus::Connecting, CallStatus::Proceeding);
               return TarvoClientEvents::buildCommStatusEvent(d, call);
           })
        << QByteArray("EVENT;callStatus:proceeding;commLink:coord;commSource:outgoing;"
                      "commStatus:connecting;eventType:commStatus;id:3;network:isdn.1;"
                      "source:device.1;");
    // The line break travels as the byte 0x1f and the rest as UTF-8: the umlaut is c3 b6 and the
    // check mark e2 9c 93. When changing the expected text, mind that a hexadecimal escape takes
    // in every hex digit after it, so a following letter from a to f would become part of it.
    QTest::newRow("textField, two lines beyond Latin-1")
        << Build([](TarvoDevice &d) {
               d.restoreTextField(2, QStringLiteral("Studio K\u00f6ln\nLine 2 \u2713"));
               return TarvoClientEvents::buildTextFieldEvent(d, 2);
           })
        << QByteArray("EVENT;codec:codec.2;eventType:textField;source:device.1;"
                      "textField:Studio K\xc3\xb6ln\x1fLine 2 \xe2\x9c\x93;");
    QTest::newRow("defaultNetwork")
        << Build([](TarvoDevice &d) {
               return TarvoClientEvents::buildDefaultNetworkEvent(
                   d, message("EVENT;event_type:default_network;network:eth.2;type:ip;"));
           })
        << QByteArray("EVENT;eventType:defaultNetwork;network:eth.2;source:device.1;type:ip;");
    // A type the codec did not send becomes an empty field.
    QTest::newRow("secondaryNetwork, no type")
        << Build([](TarvoDevice &d) {
               return TarvoClientEvents::buildSecondaryNetworkEvent(
                   d, message("EVENT;event_type:secondary_network;network:wifi.1;"));
           })
        << QByteArray("EVENT;eventType:secondaryNetwork;network:wifi.1;source:device.1;type:;");
    QTest::newRow("availableNetworks")
        << Build([](TarvoDevice &d) {
               // The names are joined with the byte 0x1d in the event.
               d.availableNetworks = QStringList{QStringLiteral("eth.1"),
                                                 QStringLiteral("mobile.1")};
               return TarvoClientEvents::buildAvailableNetworksEvent(d);
           })
        << QByteArray("EVENT;availableNetworks:eth.1\x1dmobile.1;eventType:availableNetworks;"
                      "source:device.1;");
    QTest::newRow("sipRegistration with error")
        << Build([](TarvoDevice &d) {
               // The account number 2 in the event comes from the registration object passed in,
               // not from a separate argument.
               d.sipRegistration2.set(false, QStringLiteral("123-not registered"));
               return TarvoClientEvents::buildSipRegistrationEvent(d, d.sipRegistration2);
           })
        << QByteArray("EVENT;eventType:sipRegistration;sipAccount:2;"
                      "sipRegistration:unregistered;sipRegistrationError:123-not registered;"
                      "source:device.1;");
    QTest::newRow("sipRegistration without error")
        << Build([](TarvoDevice &d) {
               // An empty error text leaves sipRegistrationError out altogether, whereas a missing
               // network type above is sent as an empty field.
               d.sipRegistration1.set(true, QString());
               return TarvoClientEvents::buildSipRegistrationEvent(d, d.sipRegistration1);
           })
        << QByteArray("EVENT;eventType:sipRegistration;sipAccount:1;"
                      "sipRegistration:registered;source:device.1;");
    QTest::newRow("defaultCodec, single on ip")
        << Build([](TarvoDevice &d) {
               // In single mode codec.2 stays out of the event although the second codec has a
               // coding. A dstreamMode of 1 reads as enabled.
               d.codecMode = CodecMode::Single;
               d.dstreamMode = 1;
               d.codec1.coding = CodingParameters::fromText(QStringLiteral("G722"));
               d.codec2.coding = CodingParameters::fromText(QStringLiteral("PCMA"));
               return TarvoClientEvents::buildDefaultCodecEvent(
                   d, message("EVENT;event_type:default_codec;type:ip;"));
           })
        << QByteArray("EVENT;codec.1:G722;codecMode:single;dstreamMode:enabled;"
                      "eventType:defaultCodec;networkType:ip;source:device.1;");
    QTest::newRow("defaultCodec, double on isdn")
        << Build([](TarvoDevice &d) {
               // Double mode names the codings of both codecs, and this event on isdn has no
               // dstreamMode field.
               d.codecMode = CodecMode::Double;
               d.codec1.coding = CodingParameters::fromText(QStringLiteral("G722"));
               d.codec2.coding = CodingParameters::fromText(QStringLiteral("PCMA"));
               return TarvoClientEvents::buildDefaultCodecEvent(
                   d, message("EVENT;event_type:default_codec;type:isdn;"));
           })
        << QByteArray("EVENT;codec.1:G722;codec.2:PCMA;codecMode:double;"
                      "eventType:defaultCodec;networkType:isdn;source:device.1;");
}

void TestClientEvents::goldenBodies()
{
    using Build = std::function<RpcMessage(TarvoDevice &)>;
    QFETCH(Build, build);
    QFETCH(QByteArray, body);

    const RpcMessage event = build(*device);
    QCOMPARE(event.type, RpcMessage::SignalMessage);
    // An event answers no request, which the id -1 expresses.
    QCOMPARE(event.id, -1);
    QCOMPARE(event.errorCode, 0);
    QCOMPARE(bodyText(event), body);
}

void TestClientEvents::partyResolvedOncePerConnection()
{
    PhoneBookEntry contact;
    contact.setName(QStringLiteral("Radio Nord"));
    PhoneBookCallInfo isdn(NumberType::Isdn);
    // Stored with leading zeros, while the codec will report plain 12345: the look-up has to match
    // the two, and the event has to show the longer form.
    isdn.setNumbers({QStringLiteral("0000012345")});
    QVERIFY(contact.setCallInfo(isdn));
    server->phoneBook.entries.insert(contact.name, contact);
    device->setIncomingCallRule(QStringLiteral("auto"));

    TarvoAudioConnection call(0);
    call.startCall(CallDirection::Incoming, 8, QStringLiteral("isdn.1"), 0);
    call.setStatus(CommStatus::Connecting, CallStatus::Ringing);
    // Nothing to resolve before the codec names the remote party.
    QVERIFY(!bodyText(TarvoClientEvents::buildCommStatusEvent(*device, call)).contains("numbers"));
    // The result must stay open here. If an empty party were recorded now, the caller's name would
    // not appear once the number is known.
    QVERIFY(!call.partyResolved.isValid());

    call.setRemoteAddresses(QStringLiteral("12345"));
    const QByteArray first = bodyText(TarvoClientEvents::buildCommStatusEvent(*device, call));
    QVERIFY2(first.contains("callerName:Radio Nord;"), first.constData());
    QVERIFY2(first.contains("numbers:0000012345;"), first.constData());

    // Later records carry the same party without a second look-up or rule.
    server->phoneBook.entries.clear();
    device->setIncomingCallRule(QStringLiteral("-2"));
    // With the contact gone and the rule changed, a new look-up would give another body. An
    // identical one shows that the party was kept with the call.
    QCOMPARE(bodyText(TarvoClientEvents::buildCommStatusEvent(*device, call)), first);
}

void TestClientEvents::unchangedValuesSendNothing()
{
    OperatorLink operatorLink(server->listener.serverPort());
    // The client can be connected before the server has listed it. An event sent in that gap would
    // not reach it, so the test waits for the server's side.
    QTRY_COMPARE(server->clients.size(), 1);
    // Announcements need a state of 0 or above, as the second half of this test shows.
    device->TarvoAbstractDevice::setDeviceState(TarvoDevice::Ready);
    const QStringList networks{QStringLiteral("eth.1"), QStringLiteral("isdn.1")};

    device->setAvailableNetworks(networks);
    device->setSipRegistration(2, false, QStringLiteral("123-not registered"));
    // The same values again. Were they announced, the repeat would arrive ahead of the text field
    // event below.
    device->setAvailableNetworks(networks);
    device->setSipRegistration(2, false, QStringLiteral("123-not registered"));
    device->setTextField(1, QStringLiteral("on air"));
    // Messages keep their order on the link, so a repeated availableNetworks event would stand at
    // index 2, where textField is expected.
    QTRY_COMPARE(operatorLink.signalMessages.size(), 3);
    QCOMPARE(operatorLink.signalMessages.at(0).body.value("eventType"), "availableNetworks");
    QCOMPARE(operatorLink.signalMessages.at(1).body.value("eventType"), "sipRegistration");
    QCOMPARE(operatorLink.signalMessages.at(2).body.value("eventType"), "textField");

    // Below state 0 a change is stored but not announced.
    device->TarvoAbstractDevice::setDeviceState(TarvoDevice::Identifying);
    device->setAvailableNetworks({QStringLiteral("eth.1")});
    device->setSipRegistration(1, true, QString());
    // A text field is announced even in this state, which makes it fit to mark the end. Had either
    // change above been announced, it would stand at index 3 instead.
    device->setTextField(2, QStringLiteral("marker"));
    QTRY_COMPARE(operatorLink.signalMessages.size(), 4);
    QCOMPARE(operatorLink.signalMessages.at(3).body.value("eventType"), "textField");
    QCOMPARE(device->availableNetworks, QStringList{QStringLiteral("eth.1")});
}

void TestClientEvents::textFieldRoundTrip()
{
    OperatorLink operatorLink(server->listener.serverPort());
    QTRY_COMPARE(server->clients.size(), 1);
    const QString text = QStringLiteral("Studio K\u00f6ln\nLine 2 \u2713");

    device->setTextField(2, text);
    QTRY_COMPARE(operatorLink.signalMessages.size(), 1);
    const RpcMessage event = operatorLink.signalMessages.first();
    QCOMPARE(event.body.value("codec"), "codec.2");
    const std::string_view wire = event.body.value("textField");
    QString received = QString::fromUtf8(wire.data(), qsizetype(wire.size()));
    // On the wire the line break is replaced by lineSeparator, so a client has to put it back to
    // get the original text.
    received.replace(QChar(lineSeparator), QLatin1Char('\n'));
    QCOMPARE(received, text);

    // The file restores the text into another server's device.
    TarvoServer restored;
    // The device has to be in the table before the file is read, so that there is something to
    // restore the text into.
    auto *copy = new TarvoDevice(1, &restored);
    restored.devices.insert(1, copy);
    QCOMPARE(restored.readTextFields(server->textFieldsFile), 0);
    QCOMPARE(copy->textField(2), text);

    // The same text again: no event, no file write.
    QVERIFY(QFile::remove(server->textFieldsFile));
    device->setTextField(2, text);
    // The marker belongs to the other codec, so a repeated event for codec 2 would be noticed at
    // index 1.
    device->setTextField(1, QStringLiteral("marker"));
    QTRY_COMPARE(operatorLink.signalMessages.size(), 2);
    QCOMPARE(operatorLink.signalMessages.at(1).body.value("codec"), "codec.1");
    // Any index but 2 is codec 1's field.
    device->setTextField(0, QStringLiteral("zero"));
    QCOMPARE(device->textField(1), QStringLiteral("zero"));
}

void TestClientEvents::textFieldWriteRetriedAfterFullDisk()
{
    // The file is read straight after this call, with no event loop in between, so the write has
    // to happen within setTextField().
    device->setTextField(1, QStringLiteral("old"));
    QFile file(server->textFieldsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    MessageRecorder log;
    const QString later = QStringLiteral("a text longer than the old file");
    {
        // Files may grow no larger than the one just written, so saving the longer text fails. The
        // limit has to end with this block, or the retry below could not succeed.
        FileSizeLimit full(quint64(before.size()));
        QVERIFY(full.isActive());
        device->setTextField(1, later);
        // A second change meanwhile waits for the next try: the full disk is
        // not asked again at once.
        device->setTextField(2, QStringLiteral("second"));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A failed write must leave the previous file whole, not emptied or half written.
    QCOMPARE(file.readAll(), before);
    file.close();
    QVERIFY(server->isTextFieldWriteDue());
    // One entry for two changes: the second one did not start a try of its own.
    QCOMPARE(log.count(QStringLiteral("Server::writeTextFields(%1) failed to write file with error "
                                      "write: File too large")
                           .arg(server->textFieldsFile)),
             1);

    // Room again: the due write lands by itself with both changes.
    QTRY_VERIFY_WITH_TIMEOUT(!server->isTextFieldWriteDue(), 5000);
    TarvoServer restored;
    auto *copy = new TarvoDevice(1, &restored);
    restored.devices.insert(1, copy);
    restored.readTextFields(server->textFieldsFile);
    // Both changes must be in the file, which shows that the retry writes the current texts and
    // not those of the failed try.
    QCOMPARE(copy->textField(1), later);
    QCOMPARE(copy->textField(2), QStringLiteral("second"));
}

void TestClientEvents::audioLevelsRelayedFromCodecOnly_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("foreignSender");

    // The levels are all 9 here, so if this frame were relayed, it could not be mistaken for the
    // expected one.
    QTest::newRow("from a foreign sender")
        << levelsFrame("EVENT;event_type:audio_levels;rxL:9;rxR:9;txL:9;txR:9;") << true;
    // Just a body, with no frame header around it.
    QTest::newRow("garbage") << QByteArray("EVENT;event_type:audio_levels;") << false;
    // The first 30 bytes only, so the frame ends before its body does.
    QTest::newRow("frame cut short") << levelsFrame(levels).left(30) << false;
    QTest::newRow("request, not signal")
        << levelsFrame(levels, RpcMessage::RequestMessage) << false;
    QTest::newRow("INFO body")
        << levelsFrame("INFO;event_type:audio_levels;rxL:-20;rxR:-21;txL:-10;txR:-11;") << false;
    QTest::newRow("other event type")
        << levelsFrame("EVENT;event_type:rebooting;rxL:-20;rxR:-21;txL:-10;txR:-11;") << false;
}

void TestClientEvents::audioLevelsRelayedFromCodecOnly()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, foreignSender);

    // The device has to be told its port before it connects. This socket finds a free one and is
    // closed again so that the device can bind it.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 levelPort = probe.localPort();
    probe.close();
    device->setDatagramPort(levelPort);
    device->connect();
    // The device's socket must be open and known to the relay before a datagram is sent, or the
    // good one would be lost as well.
    QVERIFY(device->datagramSocket() >= 0);
    QVERIFY(device->relaySource() != 0);

    OperatorLink metered(server->listener.serverPort());
    OperatorLink unmetered(server->listener.serverPort());
    QUdpSocket meters;
    // The server is never told of this port, so nothing may arrive here.
    QUdpSocket otherMeters;
    QVERIFY(meters.bind(QHostAddress::LocalHost, 0));
    QVERIFY(otherMeters.bind(QHostAddress::LocalHost, 0));
    // An operator asks for levels by naming its UDP port on its link. Only the first operator does
    // so; the second stays connected without registering.
    const QByteArray registration =
        "PARAM;target:general;datagramPort:" + QByteArray::number(meters.localPort()) + ";";
    QCOMPARE(metered.call(registration.constData()).body.value("return"), "OK");

    QUdpSocket codecSide;
    QVERIFY(codecSide.bind(QHostAddress::LocalHost, 0));
    QUdpSocket foreignSide;
    QVERIFY(foreignSide.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    (foreignSender ? foreignSide : codecSide).writeDatagram(datagram, QHostAddress::LocalHost, levelPort);

    // The codec's own levels, after the dropped datagram, arrive alone.
    codecSide.writeDatagram(levelsFrame(levels), QHostAddress::LocalHost, levelPort);
    QTRY_VERIFY(meters.hasPendingDatagrams());
    const QNetworkDatagram relayed = meters.receiveDatagram();
    const RpcMessage expected = RpcMessage::createSignal(
        message("EVENT;eventType:audioLevels;rxL:-20;rxR:-21;source:device.1;txL:-10;txR:-11;"));
    // Both datagrams went to the same port, so a wrongly relayed one would have come first and
    // failed here.
    QCOMPARE(relayed.data(), expected.toByteArray());

    // An audio-level EVENT on the codec's TCP link takes the same road.
    device->handleEventSignal(message(levels));
    QTRY_VERIFY(meters.hasPendingDatagrams());
    QCOMPARE(meters.receiveDatagram().data(), expected.toByteArray());
    // The comparison above took one datagram for the one event, so anything left would be a
    // duplicate.
    QVERIFY(!meters.hasPendingDatagrams());
    QVERIFY(!otherMeters.hasPendingDatagrams());
    // Levels travel as datagrams, so even the registered operator gets no signal message for them
    // on its link.
    QVERIFY(metered.signalMessages.isEmpty());
}

QTEST_GUILESS_MAIN(TestClientEvents)
#include "tst_clientevents.moc"
