/*
 * Plays codec signals into a running TarvoServer and checks the event texts an operator receives,
 * the device's state and the call history. A fresh server, one device made ready by hand and one
 * connected operator are set up before each test row. The table tests push signal texts straight
 * into that device through play(), which ends with a marker signal so that an expected silence can
 * be told from a late event. The later tests link a second device to a SimulatedCodec over a real
 * connection, so identification, dialling, hang-up and audio levels run through the event loop.
 */
#include "callhistory.h"
#include "callhistoryentry.h"
#include "codecactions.h"
#include "codecprofile.h"
#include "connectionenums.h"
#include "operatorlink.h"
#include "probedevice.h"
#include "simulatedcodec.h"
#include "tarvoaudioconnection.h"
#include "tarvodevice.h"
#include "tarvoserver.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Its event proves that every signal before it has been handled and pushed.
const QByteArray marker = "EVENT;event_type:secondary_network;network:wifi.9;type:marker;";

// Hands the request to the device the moment its identification starts,
// long before the codec is asked for its calls; for as long as scope lives.
void requestWhenIdentifying(const QObject &scope, TarvoServer &server, TarvoDevice *const &device,
                            const std::string &text, RpcAsyncCall &call)
{
    // scope is the context object, so the connection ends when scope is destroyed. device and call
    // are captured by reference and must outlive scope; text is copied.
    QObject::connect(&server, &TarvoServer::deviceChanged, &scope,
                     [&device, text, &call](const TarvoDevice &changed) {
                         // The device pointer is read when the signal arrives, not when the hook
                         // is installed, so a caller may set it later; while it is null no device
                         // matches. A call that already holds data is left alone, so the request
                         // is handed over once even if identification starts again.
                         if (&changed != device || changed.deviceState != TarvoDevice::Identifying
                             || call.data())
                             return;
                         call = device->handleDoRequest(
                             RpcMessage::createRequest(CommandMessage(std::string_view(text))));
                     });
}

// Comparisons are made on the whole text, so field order counts. The expected texts in the tables
// list their fields alphabetically.
QByteArray bodyText(const RpcMessage &message)
{
    return QByteArray::fromStdString(message.body.toString());
}

} // namespace

// The server following its codecs' EVENT and INFO signals: the model and
// the events every operator receives.
class TestCodecEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just once per function, so no
    // row sees the calls, modes or states of the row before.
    void init();
    void cleanup();

    void codecEventGivesClientEvents_data();
    void codecEventGivesClientEvents();
    void codecModes_data();
    void codecModes();
    void networkInfoSetsRegistrationState_data();
    void networkInfoSetsRegistrationState();
    void networkInfoIgnoredUntilInitialised();
    void failedIdentificationStartsAgain_data();
    void failedIdentificationStartsAgain();
    void rebootingWhileIdentifying();
    void releasedCallsBecomeHistory_data();
    void releasedCallsBecomeHistory();
    void refusedDialAttemptIsRecorded();
    void callPlayedAgainstSimulatedCodec();
    void callLiveAcrossRestartIsRecorded();
    void earlyHangUpEndsWithFailedIdentification_data();
    void earlyHangUpEndsWithFailedIdentification();
    void simulatedCodecLevelsReachOperators();

private:
    // The events pushed for the signals, up to the marker's.
    QByteArrayList play(const QByteArrayList &signalTexts);

    // Lives as long as the test object, so its files outlast a single row; init() has to remove
    // the old history itself.
    QTemporaryDir dir;
    // Declared before operatorLink, so that on destruction the link goes first, the same order
    // cleanup() uses.
    std::unique_ptr<TarvoServer> server;
    std::unique_ptr<OperatorLink> operatorLink;
    // Not deleted by the tests; cleanup() only clears the pointer once the server is gone.
    ProbeDevice *device = nullptr;
};

// Leaves device 1 on eth.1, in single mode and Ready, with one operator connected. The expected
// values in the tables count on this starting point.
void TestCodecEvents::init()
{
    QVERIFY(dir.isValid());
    server = std::make_unique<TarvoServer>();
    // Port 0 lets the system choose a free port; the operator link asks the listener for the real
    // one after start().
    server->listeningPort = 0;
    server->callHistory.fileName = dir.filePath(QStringLiteral("history.xml"));
    // A history file left by an earlier row would be mistaken for one written by this row, for
    // example where a test expects that no file exists.
    QFile::remove(server->callHistory.fileName);
    server->start();
    // The number 1 is what appears as source:device.1 in the expected events, and the same number
    // is its key in the server's devices.
    device = new ProbeDevice(1, server.get());
    server->devices.insert(1, device);
    // An initialised codec on Ethernet, as identification leaves it.
    device->TarvoAbstractDevice::setDefaultNetwork(QStringLiteral("eth.1"));
    // Naming the base class in the call switches off virtual dispatch, so the base version runs
    // here even where a derived class overrides the setter.
    device->TarvoAbstractDevice::setCodecMode(CodecMode::Single);
    device->TarvoAbstractDevice::setDeviceState(TarvoDevice::Ready);
    operatorLink = std::make_unique<OperatorLink>(server->listener.serverPort());
    // Waiting runs the event loop, in which the server takes the connection. A signal played
    // before the client is listed would have no operator to go to.
    QTRY_COMPARE(server->clients.size(), 1);
}

// The operator goes before the server it is connected to, and device is cleared because it must
// not be used after the server is gone.
void TestCodecEvents::cleanup()
{
    operatorLink.reset();
    server.reset();
    device = nullptr;
    // Objects given to deleteLater() are destroyed now instead of during the next row, when their
    // server would no longer exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Signals go into the device directly, and the events are read back from the operator's link. An
// empty result means that nothing was pushed, because the marker's event came through and no other
// did.
QByteArrayList TestCodecEvents::play(const QByteArrayList &signalTexts)
{
    // Messages from earlier plays stay in the list, so only those from this index on belong to
    // this call. With 5 messages already there and one new event, the list grows to 7 with the
    // marker, and only index 5 is returned.
    const qsizetype first = operatorLink->signalMessages.size();
    for (const QByteArray &text : signalTexts)
        device->signal(text);
    device->signal(marker);
    QByteArrayList events;
    // Waits in the event loop, up to Qt's default of five seconds. The size check matters on a
    // second play: until something new arrives, the last message is still the previous marker.
    const bool seen = QTest::qWaitFor([&] {
        const QList<RpcMessage> &all = operatorLink->signalMessages;
        return !all.isEmpty() && all.size() > first && all.last().body.value("type") == "marker";
    });
    // This text matches no expected event, so a timeout fails the comparison, even in rows that
    // expect an empty list.
    if (!seen)
        return {"(marker not seen)"};
    const QList<RpcMessage> &all = operatorLink->signalMessages;
    // Stops one short of the end to leave out the marker's own event.
    for (qsizetype i = first; i < all.size() - 1; ++i)
        events.append(bodyText(all.at(i)));
    return events;
}

// Columns: signals played first to prepare the model, the signal under test, the events it must
// give, and the ids of the connections left afterwards.
void TestCodecEvents::codecEventGivesClientEvents_data()
{
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArrayList>("events");
    QTest::addColumn<QList<int>>("connections");

    // A named list gives the value the exact type of the column, which Qt Test checks when a row
    // is filled.
    const QByteArrayList none;
    // Creates outgoing call 9 on eth.1; rows that need a known call play it first.
    const QByteArray proceeding = "EVENT;comm_direction:outgoing;comm_link:audio;"
                                  "event_type:0100-call proceeding;id:9;network:eth.1;";
    const QByteArray dataUp = "EVENT;event_type:data connected;id:13;network:mobile.1;";

    // The device is already on eth.1 from init(), yet the report is still passed on: this event
    // does not depend on a change.
    QTest::newRow("default network, unchanged")
        << none << QByteArray("EVENT;event_type:default_network;network:eth.1;type:ip;")
        << QByteArrayList{"EVENT;eventType:defaultNetwork;network:eth.1;source:device.1;type:ip;"}
        << QList<int>{};
    QTest::newRow("default network, empty")
        << none << QByteArray("EVENT;event_type:default_network;network:;type:ip;") << none
        << QList<int>{};
    QTest::newRow("secondary network")
        << none << QByteArray("EVENT;event_type:secondary_network;network:wifi.1;type:wifi;")
        << QByteArrayList{"EVENT;eventType:secondaryNetwork;network:wifi.1;source:device.1;"
                          "type:wifi;"}
        << QList<int>{};
    // An active call with an unknown id is added to the model instead of being dropped.
    // remote_addr becomes numbers, and the duration is not part of the event.
    QTest::newRow("incoming call active, unknown id")
        << none
        << QByteArray("EVENT;codec_rx:G722;codec_tx:G722;comm_direction:incoming;"
                      "comm_duration:30;comm_link:audio;event_type:1000-call active;id:7;"
                      "network:eth.1;remote_addr:1234;")
        << QByteArrayList{"EVENT;callStatus:established;codec:codec.1;codecRx:G722;codecTx:G722;"
                          "commLink:audio;commSource:incoming;commStatus:connected;"
                          "eventType:commStatus;id:7;network:eth.1;numbers:1234;"
                          "source:device.1;"}
        << QList<int>{7};
    // Without a remote address the numbers field is left out, not sent empty.
    QTest::newRow("outgoing call proceeding, no remote address yet")
        << none << proceeding
        << QByteArrayList{"EVENT;callStatus:proceeding;codec:codec.1;commLink:audio;"
                          "commSource:outgoing;commStatus:connecting;eventType:commStatus;id:9;"
                          "network:eth.1;source:device.1;"}
        << QList<int>{9};
    // The signal carries only id and network; link, codec and direction in the event come from the
    // stored call. The call stays in the model, since disconnecting is not yet the end.
    QTest::newRow("call disconnecting")
        << QByteArrayList{proceeding}
        << QByteArray("EVENT;event_type:1200-call disconnected;id:9;network:eth.1;")
        << QByteArrayList{"EVENT;callStatus:ending;codec:codec.1;commLink:audio;"
                          "commSource:outgoing;commStatus:disconnecting;eventType:commStatus;"
                          "id:9;network:eth.1;source:device.1;"}
        << QList<int>{9};
    // The dsp report alone is enough to create the connection, here with the direction and codings
    // it brings along.
    QTest::newRow("dsp in sync, an incoming call the server did not know")
        << none
        << QByteArray("EVENT;codec_rx:G722;codec_tx:G722;comm_direction:incoming;comm_link:audio;"
                      "event_type:dsp_status;id:5;network:eth.1;state:sync;")
        << QByteArrayList{"EVENT;callStatus:synchronized;codec:codec.1;codecRx:G722;"
                          "codecTx:G722;commLink:audio;commSource:incoming;"
                          "commStatus:connected;eventType:commStatus;id:5;network:eth.1;"
                          "source:device.1;"}
        << QList<int>{5};
    // Losing sync does not end the call: commStatus is connected and id 9 stays in the model.
    QTest::newRow("dsp sync lost")
        << QByteArrayList{proceeding}
        << QByteArray("EVENT;comm_link:audio;event_type:dsp_status;id:9;network:eth.1;"
                      "state:sync lost;")
        << QByteArrayList{"EVENT;callStatus:synclost;codec:codec.1;commLink:audio;"
                          "commSource:outgoing;commStatus:connected;eventType:commStatus;id:9;"
                          "network:eth.1;source:device.1;"}
        << QList<int>{9};
    // The signal names no direction. A redial is reported as outgoing and connecting, and it
    // creates call 4.
    QTest::newRow("auto redial")
        << none
        << QByteArray("EVENT;comm_link:audio;event_type:call auto redial;id:4;network:eth.1;")
        << QByteArrayList{"EVENT;callStatus:callredial;codec:codec.1;commLink:audio;"
                          "commSource:outgoing;commStatus:connecting;eventType:commStatus;id:4;"
                          "network:eth.1;source:device.1;"}
        << QList<int>{4};
    // An error ends the call at once, without waiting for a release: the event says disconnected
    // and the connection is removed. The signal's cause is passed on as eventCause.
    QTest::newRow("call error, never active: no history")
        << QByteArrayList{proceeding}
        << QByteArray("EVENT;cause:120-no connection;event_type:1902-call error;id:9;"
                      "network:eth.1;")
        << QByteArrayList{"EVENT;callStatus:error;codec:codec.1;commLink:audio;"
                          "commSource:outgoing;commStatus:disconnected;"
                          "eventCause:120-no connection;eventType:commStatus;id:9;"
                          "network:eth.1;source:device.1;"}
        << QList<int>{};
    QTest::newRow("call lost")
        << QByteArrayList{proceeding}
        << QByteArray("EVENT;event_type:1901-call lost;id:9;network:eth.1;")
        << QByteArrayList{"EVENT;callStatus:lost;codec:codec.1;commLink:audio;"
                          "commSource:outgoing;commStatus:disconnected;eventType:commStatus;"
                          "id:9;network:eth.1;source:device.1;"}
        << QList<int>{};
    // The coordination line is not followed as a call: the ring gives neither an event nor a
    // connection.
    QTest::newRow("ring on the coordination line")
        << none
        << QByteArray("EVENT;comm_link:coord_line;event_type:call ring;id:8;network:isdn.1;"
                      "remote_addr:12345;")
        << none << QList<int>{};
    // audio2 is split into two fields, codec.2 and the plain link name audio. With no direction in
    // the signal, a received call counts as incoming.
    QTest::newRow("call received on codec 2")
        << none
        << QByteArray("EVENT;comm_link:audio2;event_type:0600-call received;id:10;"
                      "network:isdn.1;")
        << QByteArrayList{"EVENT;callStatus:ringing;codec:codec.2;commLink:audio;"
                          "commSource:incoming;commStatus:connecting;eventType:commStatus;"
                          "id:10;network:isdn.1;source:device.1;"}
        << QList<int>{10};
    // The id is the key of the connection, so a call event without one can neither create nor
    // update anything.
    QTest::newRow("call event without id")
        << none
        << QByteArray("EVENT;comm_direction:outgoing;comm_link:audio;"
                      "event_type:0100-call proceeding;network:eth.1;")
        << none << QList<int>{};
    // Unlike an active call or a dsp report, a release must not create a connection for an id the
    // model does not hold.
    QTest::newRow("release of an unknown id")
        << none << QByteArray("EVENT;event_type:1900-call released;id:99;network:eth.1;")
        << none << QList<int>{};
    // Data connections share the connection table with calls, but their events carry no codec,
    // callStatus or commSource.
    QTest::newRow("data connected")
        << none << dataUp
        << QByteArrayList{"EVENT;commLink:data;commStatus:connected;eventType:commStatus;id:13;"
                          "network:mobile.1;source:device.1;"}
        << QList<int>{13};
    QTest::newRow("data disconnected")
        << QByteArrayList{dataUp}
        << QByteArray("EVENT;event_type:data disconnected;id:13;network:mobile.1;")
        << QByteArrayList{"EVENT;commLink:data;commStatus:disconnected;eventType:commStatus;"
                          "id:13;network:mobile.1;source:device.1;"}
        << QList<int>{};
    QTest::newRow("data connected without id")
        << none << QByteArray("EVENT;event_type:data connected;network:mobile.1;") << none
        << QList<int>{};
    // The signal names without a number stand for account 1; those ending in 2 stand for account
    // 2.
    QTest::newRow("sip 1 unregistered")
        << none
        << QByteArray("INFO;info_type:sip_registration;sip_state:unregistered;"
                      "sip_state_cause:138-account not accepted;")
        << QByteArrayList{"EVENT;eventType:sipRegistration;sipAccount:1;"
                          "sipRegistration:unregistered;"
                          "sipRegistrationError:138-account not accepted;source:device.1;"}
        << QList<int>{};
    QTest::newRow("sip 2 registered, then the same again")
        << none
        << QByteArray("INFO;info_type:sip_registration2;sip_state2:registered;")
        << QByteArrayList{"EVENT;eventType:sipRegistration;sipAccount:2;"
                          "sipRegistration:registered;source:device.1;"}
        << QList<int>{};
    // The first report is played beforehand, so the second changes nothing and no event follows.
    // Registration is reported on change, unlike the default network above.
    QTest::newRow("sip 2 unchanged")
        << QByteArrayList{"INFO;info_type:sip_registration2;sip_state2:registered;"}
        << QByteArray("INFO;info_type:sip_registration2;sip_state2:registered;") << none
        << QList<int>{};
    // The link fields are reported along with the state: a rebooting codec counts as disconnected.
    // Model and version are Unknown because init() does not set them.
    QTest::newRow("rebooting")
        << none << QByteArray("EVENT;event_type:rebooting;")
        << QByteArrayList{"EVENT;connectionState:disconnected;deviceAddress:127.0.0.1;"
                          "deviceModel:Unknown;deviceState:1;deviceVersion:Unknown;"
                          "eventType:deviceStatus;source:device.1;"}
        << QList<int>{};
    // Registration matters on a mobile default network only. Here the default is eth.1, so the
    // report leaves the state alone and gives no event.
    QTest::newRow("network info on Ethernet")
        << none
        << QByteArray("INFO;info_type:network_info;registration_state:122-pin required;")
        << none << QList<int>{};
    // The operator's message link must stay quiet; simulatedCodecLevelsReachOperators() covers the
    // datagram side.
    QTest::newRow("audio levels go by datagram only")
        << none << QByteArray("EVENT;event_type:audio_levels;rxL:-20;rxR:-21;txL:-10;txR:-11;")
        << none << QList<int>{};
    QTest::newRow("empty event type")
        << none << QByteArray("EVENT;event_type:;id:7;network:eth.1;") << none << QList<int>{};
}

void TestCodecEvents::codecEventGivesClientEvents()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArrayList, events);
    QFETCH(QList<int>, connections);

    // The events of the preparing signals are dropped here, so the next comparison sees only what
    // the tested signal caused.
    play(before);
    QCOMPARE(play({signal}), events);
    // play() has already waited for the marker, so the model has settled by now.
    QCOMPARE(device->connections.keys(), connections);
    // Holds for the whole table because no row ends a call that had been active.
    QVERIFY(server->callHistory.entries.isEmpty());
}

// codecMode is 0 for single and 1 for double; dstreamMode is 1 when dual stream is on.
void TestCodecEvents::codecModes_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArrayList>("events");
    QTest::addColumn<int>("codecMode");
    QTest::addColumn<int>("dstreamMode");
    QTest::addColumn<QString>("coding1");
    QTest::addColumn<QString>("coding2");

    // On ip the dual-stream setting counts: it is stored as 1 and appears in the event.
    QTest::newRow("single on ip")
        << QByteArray("EVENT;codec:MPA2P/48000/stereo/128000;codec_mode:cmode_normal;"
                      "dstream_mode:enabled;event_type:default_codec;type:ip;")
        << QByteArrayList{"EVENT;codec.1:MPA2P/48000/stereo/128000;codecMode:single;"
                          "dstreamMode:enabled;eventType:defaultCodec;networkType:ip;"
                          "source:device.1;"}
        << 0 << 1 << "MPA2P/48000/stereo/128000" << "";
    // The same dstream_mode:enabled is ignored on isdn: the stored value stays 0 and the event has
    // no such field.
    QTest::newRow("single on isdn: no dual-stream field")
        << QByteArray("EVENT;codec:G722;codec_mode:cmode_normal;dstream_mode:enabled;"
                      "event_type:default_codec;type:isdn;")
        << QByteArrayList{"EVENT;codec.1:G722;codecMode:single;eventType:defaultCodec;"
                          "networkType:isdn;source:device.1;"}
        << 0 << 0 << "G722" << "";
    // The modes are stored even though the coding is missing; only the event is held back.
    QTest::newRow("single without coding")
        << QByteArray("EVENT;codec_mode:cmode_normal;dstream_mode:enabled;"
                      "event_type:default_codec;type:ip;")
        << QByteArrayList{} << 0 << 1 << "" << "";
    QTest::newRow("double")
        << QByteArray("EVENT;codec_mode:cmode_double;dcodec_1:G722;dcodec_2:PCMA;"
                      "event_type:default_codec;")
        << QByteArrayList{"EVENT;codec.1:G722;codec.2:PCMA;codecMode:double;"
                          "eventType:defaultCodec;source:device.1;"}
        << 1 << 0 << "G722" << "PCMA";
    // Double mode needs both codings for an event. With dcodec_2 absent the mode still changes to
    // 1, but operators are told nothing.
    QTest::newRow("double without second coding")
        << QByteArray("EVENT;codec_mode:cmode_double;dcodec_1:G722;event_type:default_codec;")
        << QByteArrayList{} << 1 << 0 << "" << "";
    // An unknown mode name leaves the device in single mode, and the coding sent with it is not
    // announced.
    QTest::newRow("unknown codec mode")
        << QByteArray("EVENT;codec:G722;codec_mode:cmode_triple;event_type:default_codec;")
        << QByteArrayList{} << 0 << 0 << "" << "";
    // codec_change updates the stored modes as default_codec does, but gives no event of its own.
    QTest::newRow("codec change turns dual stream on")
        << QByteArray("EVENT;codec_mode:cmode_normal;dstream_mode:enabled;"
                      "event_type:codec_change;type:ip;")
        << QByteArrayList{} << 0 << 1 << "" << "";
    QTest::newRow("codec change off ip")
        << QByteArray("EVENT;codec_mode:cmode_normal;dstream_mode:enabled;"
                      "event_type:codec_change;type:isdn;")
        << QByteArrayList{} << 0 << 0 << "" << "";
}

void TestCodecEvents::codecModes()
{
    QFETCH(QByteArray, signal);
    QFETCH(QByteArrayList, events);
    QFETCH(int, codecMode);
    QFETCH(int, dstreamMode);
    QFETCH(QString, coding1);
    QFETCH(QString, coding2);

    QCOMPARE(play({signal}), events);
    QCOMPARE(device->codecMode, codecMode);
    QCOMPARE(device->dstreamMode, dstreamMode);
    // An empty expected coding means that the row makes no claim about it, so the check is
    // skipped.
    if (!coding1.isEmpty())
        QCOMPARE(device->codec1.coding.toText(), coding1);
    if (!coding2.isEmpty())
        QCOMPARE(device->codec2.coding.toText(), coding2);
}

// info is only the tail of the signal; the test puts the common INFO and info_type fields in front
// of it.
void TestCodecEvents::networkInfoSetsRegistrationState_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<int>("state");

    // The device starts each row in state 6, PIN required.
    QTest::newRow("pin required") << QByteArray("registration_state:122-pin required;") << 6;
    QTest::newRow("no registration state") << QByteArray("") << 1;
    QTest::newRow("no signal") << QByteArray("registration_state:016-no signal;") << 1;
    QTest::newRow("sim missing") << QByteArray("registration_state:010-sim missing;") << 4;
    QTest::newRow("sim locked") << QByteArray("registration_state:011-sim locked;") << 5;
    QTest::newRow("puk required") << QByteArray("registration_state:124-puk required;") << 5;
    QTest::newRow("not registered") << QByteArray("registration_state:123-not registered;") << 2;
    QTest::newRow("unknown error") << QByteArray("registration_state:200-unknown error;") << 0;
    // With home and an ordinary operator name, the PIN state is cleared to 0.
    QTest::newRow("home, operator named")
        << QByteArray("operator_long:Carrier;registration_state:home;") << 0;
    // A cause text in the operator field outweighs home: the state becomes 2, as in the plain not
    // registered row.
    QTest::newRow("home, operator gives a cause")
        << QByteArray("operator_long:123-not registered;registration_state:home;") << 2;
    QTest::newRow("own network named")
        << QByteArray("info_source:mobile.1;registration_state:home;") << 0;
    // The report is about mobile.2 while the default network is mobile.1, so it is ignored and the
    // state stays 6.
    QTest::newRow("other network")
        << QByteArray("info_source:mobile.2;registration_state:home;") << 6;
}

void TestCodecEvents::networkInfoSetsRegistrationState()
{
    QFETCH(QByteArray, info);
    QFETCH(int, state);

    // Replaces the eth.1 of init(), on which registration reports would have no effect.
    device->TarvoAbstractDevice::setDefaultNetwork(QStringLiteral("mobile.1"));
    // Moves the device out of Ready first. Otherwise a row expecting 0 could pass without the
    // tested report doing anything.
    device->signal("INFO;info_type:network_info;registration_state:122-pin required;");
    QCOMPARE(device->deviceState, int(TarvoDevice::PinRequired));
    device->signal("INFO;info_type:network_info;" + info);
    // No wait is needed: signal() handles the text before it returns.
    QCOMPARE(device->deviceState, state);
}

void TestCodecEvents::networkInfoIgnoredUntilInitialised()
{
    // A registration report must not make a failed identification look done.
    device->TarvoAbstractDevice::setDefaultNetwork(QStringLiteral("mobile.1"));
    // Negative states belong to a device that is not initialised yet. A home report, which turns
    // state 6 into 0 in the table above, must leave them as they are.
    for (int state : {-3, -2, -1}) {
        device->TarvoAbstractDevice::setDeviceState(state);
        device->signal("INFO;info_type:network_info;registration_state:home;");
        QCOMPARE(device->deviceState, state);
    }
}

// Each of these signals shows that the codec is alive again, which is the cue to retry.
void TestCodecEvents::failedIdentificationStartsAgain_data()
{
    QTest::addColumn<QByteArray>("signal");

    QTest::newRow("default network")
        << QByteArray("EVENT;event_type:default_network;network:eth.2;type:ip;");
    QTest::newRow("default codec, single")
        << QByteArray("EVENT;codec:G722;codec_mode:cmode_normal;event_type:default_codec;");
    QTest::newRow("default codec, double")
        << QByteArray("EVENT;codec_mode:cmode_double;dcodec_1:G722;dcodec_2:PCMA;"
                      "event_type:default_codec;");
}

void TestCodecEvents::failedIdentificationStartsAgain()
{
    QFETCH(QByteArray, signal);

    // Set directly, since no link exists on which identification could really fail.
    device->TarvoAbstractDevice::setDeviceState(TarvoDevice::IdentificationFailed);
    const QByteArrayList events = play({signal});
    // Identification starts again (and fails at once without a link); what
    // the codec reported is learnt by the chain, not taken from the event.
    QVERIFY(!events.isEmpty());
    QVERIFY2(events.first().contains("deviceState:-2;"), events.first().constData());
    // No defaultNetwork or defaultCodec event may slip through, as operators would then see values
    // that identification has not confirmed.
    for (const QByteArray &event : events)
        QVERIFY2(event.contains("eventType:deviceStatus"), event.constData());
    // Neither the eth.1 set by init() nor the eth.2 of the first row may remain.
    QVERIFY(device->defaultNetwork.isEmpty());
    QCOMPARE(device->codecMode, int(CodecMode::Unknown));
}

void TestCodecEvents::rebootingWhileIdentifying()
{
    // Network reports are ignored in such a state, but a reboot must still get through, because it
    // puts an end to the identification under way.
    device->TarvoAbstractDevice::setDeviceState(TarvoDevice::Identifying);
    device->signal("EVENT;event_type:rebooting;");
    QCOMPARE(device->deviceState, int(TarvoDevice::NotReady));
}

// The start signal decides the outcome: the same release makes an entry only if the call had been
// active.
void TestCodecEvents::releasedCallsBecomeHistory_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("entries");

    // Receive and transmit codings differ on purpose, so that an entry with the two swapped would
    // fail.
    QTest::newRow("active call")
        << QByteArray("EVENT;codec_rx:PCMA;codec_tx:G722;comm_direction:incoming;"
                      "comm_duration:30;comm_link:audio2;event_type:1000-call active;id:7;"
                      "network:eth.1;remote_addr:1234;")
        << 1;
    QTest::newRow("ringing call never active")
        << QByteArray("EVENT;comm_link:audio;event_type:call ring;id:7;network:eth.1;"
                      "remote_addr:1234;")
        << 0;
}

void TestCodecEvents::releasedCallsBecomeHistory()
{
    QFETCH(QByteArray, start);
    QFETCH(int, entries);

    play({start});
    // The cast is unchecked and relies on id 7 being an audio call, as it is in both rows. The
    // pointer is tested before the release only, since the release removes the connection.
    const auto *call = static_cast<TarvoAudioConnection *>(device->findConnection(7));
    QVERIFY(call);
    const QByteArrayList events =
        play({"EVENT;cause:016-no signal;event_type:1900-call released;id:7;network:eth.1;"});
    QCOMPARE(events.size(), 1);
    QVERIFY(events.first().contains("callStatus:released;"));
    QVERIFY(events.first().contains("commStatus:disconnected;"));
    QVERIFY(events.first().contains("eventCause:016-no signal;"));
    QVERIFY(device->connections.isEmpty());
    QCOMPARE(server->callHistory.entries.size(), entries);
    // The history is written in the background, so the file can be judged only after the write has
    // finished.
    QTRY_VERIFY(server->callHistory.isWritten());
    // Without an entry no file may appear at all. init() removed the old one, so a file found here
    // comes from this row.
    QCOMPARE(QFile::exists(server->callHistory.fileName), entries > 0);
    if (!entries)
        return;

    const CallHistoryEntry &entry = server->callHistory.entries.first();
    // The entry keeps the device's address, not the device.1 name used in events.
    QCOMPARE(entry.device, QStringLiteral("127.0.0.1"));
    QCOMPARE(entry.direction, int(CallDirection::Incoming));
    QCOMPARE(entry.type, 1);
    QCOMPARE(entry.network, QStringLiteral("eth.1"));
    QCOMPARE(entry.numbers, QStringList{QStringLiteral("1234")});
    QCOMPARE(entry.cause, QStringLiteral("016-no signal"));
    QCOMPARE(entry.txCodec.toText(), QStringLiteral("G722"));
    QCOMPARE(entry.rxCodec.toText(), QStringLiteral("PCMA"));
    // The call had been running 30 seconds when the server first heard of it.
    QVERIFY2(entry.duration >= 30 && entry.duration < 40, QByteArray::number(entry.duration));

    // What the file holds reads back as the same entry.
    CallHistory reread;
    // A second CallHistory shares nothing with the server's but the file, so a match proves what
    // was written and not what is in memory.
    reread.fileName = server->callHistory.fileName;
    QVERIFY(reread.read());
    QCOMPARE(reread.entries.size(), 1);
    QCOMPARE(reread.entries.first().toRecord(), entry.toRecord());
}

void TestCodecEvents::refusedDialAttemptIsRecorded()
{
    // The number text is split at commas and empty parts are dropped: 123,,456 gives the two
    // numbers 123 and 456.
    device->recordDialledCall(1, QStringLiteral("isdn.1"), QStringLiteral("123,,456"),
                              CodingParameters::fromText(QStringLiteral("G722")),
                              QStringLiteral("120-no connection"));
    // Without a transmit coding, or a network, nothing is recorded.
    device->recordDialledCall(0, QStringLiteral("isdn.1"), QStringLiteral("789"),
                              CodingParameters(), QStringLiteral("120-no connection"));
    device->recordDialledCall(0, QString(), QStringLiteral("789"),
                              CodingParameters::fromText(QStringLiteral("G722")),
                              QStringLiteral("120-no connection"));

    // One entry from three attempts also shows that the two incomplete ones were refused.
    QCOMPARE(server->callHistory.entries.size(), 1);
    const CallHistoryEntry &entry = server->callHistory.entries.first();
    QCOMPARE(entry.numbers, (QStringList{QStringLiteral("123"), QStringLiteral("456")}));
    // The call never came about, so it has no duration, yet it is recorded: here the dial attempt
    // itself is what counts.
    QCOMPARE(entry.duration, 0);
    QCOMPARE(entry.direction, int(CallDirection::Outgoing));
    QCOMPARE(entry.type, 1);
    QCOMPARE(entry.network, QStringLiteral("isdn.1"));
    QCOMPARE(entry.device, QStringLiteral("127.0.0.1"));
    QCOMPARE(entry.cause, QStringLiteral("120-no connection"));
    // Both times are compared as instants, with a few seconds allowed for a slow run.
    QVERIFY(qAbs(entry.timestamp.secsTo(QDateTime::currentDateTimeUtc())) < 5);
    QTRY_VERIFY(QFile::exists(server->callHistory.fileName));
}

void TestCodecEvents::callPlayedAgainstSimulatedCodec()
{
    // The whole road: the codec's signals over its link, held back while the
    // chain's requests are pending, and one history entry at the release.
    SimulatedCodec codec{CodecProfile()};
    // Port 0 again; the device is given the real port below, so listening has to come before
    // connecting.
    QVERIFY(codec.listen(0));
    auto *linked = new TarvoDevice(2, server.get());
    // The device is entered under its number before it connects, so the server can already find it
    // when identification begins.
    server->devices.insert(2, linked);
    linked->setPort(codec.port());
    linked->setDatagramPort(0);
    linked->connect();
    // Unlike device 1, this device has to earn its Ready state by identifying the codec over the
    // link.
    QTRY_COMPARE(linked->deviceState, int(TarvoDevice::Ready));

    // The operator also receives the status events of identification, so only commStatus events
    // with the wanted id are picked out. play() is no help here, as its marker goes into device 1
    // directly.
    const auto eventsFor = [this](const char *id) {
        QByteArrayList found;
        for (const RpcMessage &message : operatorLink->signalMessages) {
            if (message.body.value("eventType") == "commStatus" && message.body.value("id") == id)
                found.append(bodyText(message));
        }
        return found;
    };
    QVERIFY(codec.sendSignal("EVENT;comm_direction:outgoing;comm_link:audio;"
                             "event_type:0100-call proceeding;id:21;network:eth.1;"));
    QVERIFY(codec.sendSignal("EVENT;codec_rx:G722;codec_tx:G722;comm_direction:outgoing;"
                             "comm_link:audio;event_type:1000-call active;id:21;"
                             "network:eth.1;remote_addr:5551234;"));
    QVERIFY(codec.sendSignal("EVENT;event_type:1200-call disconnected;id:21;network:eth.1;"));
    QVERIFY(codec.sendSignal("EVENT;event_type:1900-call released;id:21;network:eth.1;"));
    // Four signals, four events: waiting for the full number also makes the fixed indexes below
    // valid.
    QTRY_COMPARE(eventsFor("21").size(), 4);

    const QByteArrayList events = eventsFor("21");
    QVERIFY(events.at(0).contains("callStatus:proceeding;"));
    QVERIFY(events.at(1).contains("callStatus:established;"));
    QVERIFY(events.at(1).contains("numbers:5551234;"));
    QVERIFY(events.at(2).contains("commStatus:disconnecting;"));
    QVERIFY(events.at(3).contains("commStatus:disconnected;"));
    QVERIFY(events.at(3).contains("source:device.2;"));
    QVERIFY(!linked->findConnection(21));
    // The call was active before its release, so it leaves one entry, not one for each of its four
    // events.
    QCOMPARE(server->callHistory.entries.size(), 1);
    QCOMPARE(server->callHistory.entries.first().direction, int(CallDirection::Outgoing));
    QCOMPARE(server->callHistory.entries.first().numbers,
             QStringList{QStringLiteral("5551234")});
}

void TestCodecEvents::callLiveAcrossRestartIsRecorded()
{
    // A call dialled under one server and hung up under the next one, which
    // learns of it when it identifies the codec: the history still gets it.
    SimulatedCodec codec{CodecProfile()};
    QVERIFY(codec.listen(0));
    // Returns as soon as connecting has begun; the caller waits for Ready. The device belongs to
    // the server passed in, so the pointer is good only as long as that server.
    const auto linkCodec = [&codec](TarvoServer &owner) {
        auto *linked = new TarvoDevice(2, &owner);
        owner.devices.insert(2, linked);
        linked->setPort(codec.port());
        linked->setDatagramPort(0);
        linked->connect();
        return linked;
    };
    const TarvoDevice *before = linkCodec(*server);
    QTRY_COMPARE(before->deviceState, int(TarvoDevice::Ready));
    const RpcMessage dialled = operatorLink->call(
        "DO;action:setupCall;codec:codec.1;commLink:audio;numbers:5550100;target:device.2;");
    QCOMPARE(dialled.body.value("return"), "OK");
    // The codec's side gave the id, so it is taken from the answer and used again under the next
    // server.
    const QByteArray id = QByteArray::fromStdString(std::string(dialled.body.value("id")));
    QTRY_VERIFY(before->findConnection(id.toInt()));
    QCOMPARE(codec.actions()->calls().size(), std::size_t(1));

    // Copied because the server that holds the name is destroyed next.
    const QString historyFile = server->callHistory.fileName;
    // The same order of teardown as in cleanup(). The simulated codec lives on and keeps the call
    // up, which is what the next server has to discover.
    operatorLink.reset();
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    server = std::make_unique<TarvoServer>();
    server->listeningPort = 0;
    // Loading may fail only because no file exists: the call is still up, so the first server may
    // have had nothing to write.
    QVERIFY(server->loadCallHistory(historyFile, 100) || !QFile::exists(historyFile));
    server->start();
    const std::string hangUp = "DO;action:hangupCall;codec:codec.1;id:" + id.toStdString()
                               + ";target:device.2;";
    // hungUp and after are declared before scope, so scope is destroyed first and the hook is cut
    // before the variables it refers to are gone.
    RpcAsyncCall hungUp;
    TarvoDevice *after = nullptr;
    const QObject scope;
    // No operator is connected to the new server, so the request is handed to the device directly.
    requestWhenIdentifying(scope, *server, after, hangUp, hungUp);
    // The hook sees a null pointer until this assignment, so it relies on Identifying being
    // announced later, from the event loop, and not inside connect().
    after = linkCodec(*server);
    // hungUp is empty until the hook fires, so data() has to be tested before the call is asked
    // for its state.
    QTRY_VERIFY(hungUp.data() && hungUp.isCompleted());
    QCOMPARE(RpcMessage::fromAsyncCall(hungUp).body.value("return"), "OK");
    // The early request must not disturb identification: the device still becomes Ready, and the
    // call is gone from both the model and the codec.
    QTRY_COMPARE(after->deviceState, int(TarvoDevice::Ready));
    QTRY_VERIFY(!after->findConnection(id.toInt()));
    QVERIFY(codec.actions()->calls().empty());

    QCOMPARE(server->callHistory.entries.size(), 1);
    const CallHistoryEntry &entry = server->callHistory.entries.first();
    QCOMPARE(entry.direction, int(CallDirection::Outgoing));
    // The new server never saw the dialling, so direction and number must come from what the codec
    // reported about its calls.
    QCOMPARE(entry.numbers, QStringList{QStringLiteral("5550100")});
    QVERIFY(!entry.network.isEmpty());
    QTRY_VERIFY(server->callHistory.isWritten());
    CallHistory reread;
    reread.fileName = historyFile;
    QVERIFY(reread.read());
    QCOMPARE(reread.entries.size(), 1);
}

// Two ways for identification to end early: the codec refuses a step, or the link breaks.
void TestCodecEvents::earlyHangUpEndsWithFailedIdentification_data()
{
    QTest::addColumn<int>("reaction");

    QTest::newRow("step refused") << int(SimulatedCodec::Refuse);
    QTest::newRow("link dropped") << int(SimulatedCodec::CloseLink);
}

void TestCodecEvents::earlyHangUpEndsWithFailedIdentification()
{
    // A hang-up waiting for the calls to be known is answered, with an
    // error, when identification ends before it asks for them; it never
    // reaches the codec.
    QFETCH(int, reaction);

    SimulatedCodec codec{CodecProfile()};
    // Set before listening, so the codec already reacts this way when the device reaches that
    // step.
    codec.setReaction(SimulatedCodec::GetCodecMode, SimulatedCodec::Reaction(reaction));
    QVERIFY(codec.listen(0));
    RpcAsyncCall hungUp;
    auto *linked = new TarvoDevice(2, server.get());
    const QObject scope;
    // linked is already set here, so the hook would match even if identification were announced
    // while connecting.
    requestWhenIdentifying(scope, *server, linked,
                           "DO;action:hangupCall;codec:codec.1;id:1;target:device.2;", hungUp);
    server->devices.insert(2, linked);
    linked->setPort(codec.port());
    linked->setDatagramPort(0);
    linked->connect();

    // Waits for isFinished() and not isCompleted(), because this call is expected to end in an
    // error.
    QTRY_VERIFY(hungUp.data() && hungUp.isFinished());
    QVERIFY(hungUp.isFailed());
    QVERIFY(linked->deviceState != TarvoDevice::Ready);
    // Looks through everything the codec received for the hang-up's command text.
    for (const QByteArray &request : codec.receivedRequests())
        QVERIFY2(!request.contains("dcon"), request.constData());
}

void TestCodecEvents::simulatedCodecLevelsReachOperators()
{
    // The codec sends its levels to the port the server subscribed with; an
    // operator that registered a datagram port receives them as audioLevels.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    // Borrows a free port from the system and releases it again, because the device needs a
    // definite number before it connects.
    const quint16 levelPort = probe.localPort();
    probe.close();
    SimulatedCodec codec{CodecProfile()};
    // The order is transmit left and right, then receive left and right, as the relayed event
    // shows: txL:-1, txR:-2, rxL:-3, rxR:-4.
    codec.setAudioLevels(-1, -2, -3, -4);
    codec.setSendingAudioLevels(true);
    QVERIFY(codec.listen(0));

    QUdpSocket meters;
    QVERIFY(meters.bind(QHostAddress::LocalHost, 0));
    const QByteArray registration =
        "PARAM;target:general;datagramPort:" + QByteArray::number(meters.localPort()) + ";";
    // The operator must be registered before levels arrive, since levels do not go over its
    // message link.
    QCOMPARE(operatorLink->call(registration.constData()).body.value("return"), "OK");

    auto *linked = new TarvoDevice(2, server.get());
    server->devices.insert(2, linked);
    linked->setPort(codec.port());
    // The other linked devices use 0 here; this one needs a real port for the codec to send its
    // levels to.
    linked->setDatagramPort(levelPort);
    linked->connect();
    // The codec's period takes this value through the server's subscription, so reaching it shows
    // that the subscription arrived.
    QTRY_COMPARE(codec.audioLevelPeriod(), 150);
    QTRY_VERIFY(meters.hasPendingDatagrams());
    // A datagram holds the same message text as the link, so it is parsed with the same function.
    // One datagram is enough, as the levels do not change.
    const RpcMessage relayed = RpcMessage::fromByteArray(meters.receiveDatagram().data());
    QCOMPARE(relayed.type, RpcMessage::SignalMessage);
    QCOMPARE(bodyText(relayed), QByteArray("EVENT;eventType:audioLevels;rxL:-3;rxR:-4;"
                                           "source:device.2;txL:-1;txR:-2;"));
}

// Sockets, timers and the waits need an application object with an event loop, but no display.
QTEST_GUILESS_MAIN(TestCodecEvents)
#include "tst_codecevents.moc"
