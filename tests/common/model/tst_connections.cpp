/*
 * Drives audio and data connections with hand-built command messages and checks the state they end
 * up in. Messages come in two dialects, codec events keyed by "event_type" and server records
 * keyed by "eventType", and the second argument of update() says which one is meant. The helpers
 * at the top build messages and connections around the same identity, id 7 on network isdn.1, so
 * that they match unless a test changes it. Some tests feed one dialect alone, while
 * bothPathsAgree() turns a codec-fed connection into server records and feeds those to a second
 * one. The tests share no objects, so they do not depend on each other's order.
 */
#include "connectionopening.h"
#include "tarvoabstractdevice.h"
#include "tarvoaudioconnection.h"
#include "tarvodataconnection.h"
#include "commandmessage.h"

#include <QtTest>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using Fields = std::initializer_list<std::pair<const char *, const char *>>;

// Fields only views its pairs and the character data behind them. That is fine for a braced list
// in the call, which lives until the full expression ends, but a Fields value must not be kept
// beyond the list it was made from.
CommandMessage message(Fields fields)
{
    // Both dialects use EventKind here, so the kind does not tell a codec event from a server
    // record; the field names do.
    CommandMessage m(CommandMessage::EventKind);
    for (const auto &[key, value] : fields)
        m.setField(key, value);
    return m;
}

// A codec EVENT for connection 7 on isdn.1.
CommandMessage codecEvent(const char *eventType, Fields more = {})
{
    // The key is "event_type" with an underscore, the codec's spelling. update(…, false) looks for
    // "eventType" instead and rejects such a message, which the last row of gate_data() relies on.
    CommandMessage m = message({{"event_type", eventType}, {"id", "7"}, {"network", "isdn.1"}});
    for (const auto &[key, value] : more)
        m.setField(key, value);
    return m;
}

// The server's "commStatus" record of a connection, as the server sends it
// to its clients after applying a codec event.
CommandMessage statusRecordOf(const TarvoAudioConnection &c)
{
    // The record carries neither the ring count nor the cause nor the four remote addresses. A
    // receiver therefore has to count rings itself, from the number of ringing records it gets.
    CommandMessage m(CommandMessage::EventKind);
    m.setField("eventType", "commStatus");
    m.setField("id", std::to_string(c.id));
    m.setField("network", c.network.toStdString());
    m.setField("commStatus", commStatusToText(c.commStatus).toStdString());
    m.setField("callStatus", callStatusToText(c.callStatus).toStdString());
    // An unknown direction is sent by leaving the field out; a receiver that finds no "commSource"
    // sets its direction to Invalid, as serverRecord() checks.
    if (c.direction != CallDirection::Invalid)
        m.setField("commSource", directionToText(c.direction).toStdString());
    // Name and numbers are written even when empty. An empty value leaves the receiver's party as
    // it is, so a record built here cannot clear a name or number list that the receiver already
    // has.
    m.setField("callerName", c.callInfo.name.toStdString());
    // The comma is the separator the receiver splits at: "0301234" and "5" travel as "0301234,5".
    // A number that itself held a comma would arrive as two.
    m.setField("numbers", c.callInfo.numbers.join(',').toStdString());
    m.setField("codecRx", c.rxCoding.toText().toStdString());
    m.setField("codecTx", c.txCoding.toText().toStdString());
    return m;
}

// The id and network equal those of codecEvent(), so its events pass the gate of update(). The
// line picks the link: 0 is the first audio line, 1 the second and 2 the coordination line. The
// connection starts as Connecting with the call status Idle, the baseline that the "nothing
// changed" rows expect.
std::unique_ptr<TarvoAudioConnection> audioConnection(int line = 0)
{
    auto c = std::make_unique<TarvoAudioConnection>(line);
    c->setup(7, QStringLiteral("isdn.1"), CommStatus::Connecting);
    return c;
}

// Gives the four address slots in order, so slot n is at index n - 1. Empty slots stay in the
// list, which makes a wrong position show up as well as a wrong value.
QStringList addressesOf(const TarvoAudioConnection &c)
{
    return {c.remoteAddress1, c.remoteAddress2, c.remoteAddress3, c.remoteAddress4};
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot named X_data
// first to fill the table for X. The function X then runs once per row. setup() is an ordinary
// test and not a hook run before the others, since Qt reserves init() and initTestCase() for that.
class TestConnections : public QObject
{
    Q_OBJECT

private slots:
    void enumerationTexts();
    void callInfoNumbers_data();
    void callInfoNumbers();
    void setup();
    void gate_data();
    void gate();
    void codecEvents_data();
    void codecEvents();
    void codingsOnActiveAndSync_data();
    void codingsOnActiveAndSync();
    void ringCounting();
    void remoteAddressSlots_data();
    void remoteAddressSlots();
    void remoteAddressesNeedAnAddress();
    void setRemoteAddresses();
    void setCallInfo();
    void serverRecord();
    void bothPathsAgree_data();
    void bothPathsAgree();
    void startCalls();
    void resetKeepsStartAndMode();
    void dataConnection();
    void opening_data();
    void opening();
};

void TestConnections::enumerationTexts()
{
    // The position in the list is the numeric status, so the order matters: "ringing" must be 5
    // and "lost" 14. A status inserted in the middle of the enumeration shifts the later ones and
    // fails here.
    const QStringList callTexts = {"idle",       "initiated",    "accepted", "callredial",
                                   "proceeding", "ringing",      "established", "negotiating",
                                   "waitingsync", "synchronized", "synclost", "ending",
                                   "released",   "error",        "lost"};
    for (int status = 0; status < callTexts.size(); ++status) {
        QCOMPARE(callStatusToText(status), callTexts.at(status));
        QCOMPARE(callStatusFromText(callTexts.at(status)), status);
    }
    // With 15 texts, 15 is the first value past the end. Values outside the range give the text of
    // status 0, and unknown texts give status 0; "Ringing" is unknown because case counts.
    QCOMPARE(callStatusToText(15), QStringLiteral("idle"));
    QCOMPARE(callStatusToText(-1), QStringLiteral("idle"));
    QCOMPARE(callStatusFromText("Ringing"), 0);
    QCOMPARE(callStatusFromText(""), 0);

    const QStringList commTexts = {"invalid", "connecting", "connected", "disconnecting",
                                   "disconnected"};
    for (int status = 0; status < commTexts.size(); ++status) {
        QCOMPARE(commStatusToText(status), commTexts.at(status));
        QCOMPARE(commStatusFromText(commTexts.at(status)), status);
    }
    // Five texts cover 0 to 4, so 5 falls back to "invalid". Here the fallback differs from a real
    // state, unlike the call status, where it is the same as an idle call.
    QCOMPARE(commStatusToText(5), QStringLiteral("invalid"));
    QCOMPARE(commStatusFromText("Connected"), 0);

    // Unknown direction texts give -1 and not 0, because 0 is a real direction, outgoing. Even the
    // text "invalid" is not looked up as a direction of its own.
    QCOMPARE(directionToText(0), QStringLiteral("outgoing"));
    QCOMPARE(directionToText(1), QStringLiteral("incoming"));
    QCOMPARE(directionToText(2), QStringLiteral("invalid"));
    QCOMPARE(directionFromText("outgoing"), 0);
    QCOMPARE(directionFromText("incoming"), 1);
    QCOMPARE(directionFromText("Incoming"), -1);
    QCOMPARE(directionFromText("invalid"), -1);

    const QStringList linkTexts = {"audio", "audio2", "coord_line", "data"};
    for (int link = 0; link < linkTexts.size(); ++link) {
        QCOMPARE(commLinkToText(link), linkTexts.at(link));
        QCOMPARE(commLinkFromText(linkTexts.at(link)), link);
    }
    // An unknown link falls back to the first audio line, in both directions. "coord" shows that a
    // prefix of "coord_line" is not enough.
    QCOMPARE(commLinkToText(4), QStringLiteral("audio"));
    QCOMPARE(commLinkFromText("coord"), 0);
    // The audio variant knows just the three links a call can use. "data", which
    // commLinkFromText() turns into 3, counts as unknown here and gives 0.
    QCOMPARE(audioCommLinkFromText("audio2"), 1);
    QCOMPARE(audioCommLinkFromText("coord_line"), 2);
    QCOMPARE(audioCommLinkFromText("data"), 0);
}

void TestConnections::callInfoNumbers_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("numbers");

    // Blanks are removed everywhere in a number, not just at its ends, so differently grouped
    // spellings of one number compare equal.
    QTest::newRow("blanks removed") << QStringList{"+49 30 123 456"}
                                    << QStringList{"+4930123456"};
    QTest::newRow("tabs and ends") << QStringList{"\t 12\t34 \n"} << QStringList{"1234"};
    // The emptiness check has to come after the blanks are removed, otherwise "  " would stay in
    // the list as an empty number.
    QTest::newRow("empty and blank dropped") << QStringList{"", "  ", "5", "sip:a@b"}
                                             << QStringList{"5", "sip:a@b"};
}

void TestConnections::callInfoNumbers()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, numbers);

    TarvoCallInfo info;
    info.name = QStringLiteral("Desk");
    // The old entry must be gone afterwards: setNumbers() replaces the list, while addNumber()
    // below appends to it. The name is no part of either.
    info.numbers = {QStringLiteral("old")};
    info.setNumbers(input);
    QCOMPARE(info.numbers, numbers);
    QCOMPARE(info.name, QStringLiteral("Desk"));

    // Adding the entries one by one must end in the same list as setting them together, including
    // the dropping of blank ones.
    TarvoCallInfo appended;
    for (const QString &number : input)
        appended.addNumber(number);
    QCOMPARE(appended.numbers, numbers);

    // Clearing the source after the copy shows that the copy has its own list.
    TarvoCallInfo copy(info);
    info.clear();
    QVERIFY(info.name.isEmpty() && info.numbers.isEmpty());
    QCOMPARE(copy.numbers, numbers);
}

void TestConnections::setup()
{
    // The constructor argument is a line number, not a link value taken as it is. 0 and 1 are the
    // audio lines, while 2 and the out-of-range -1 both give the coordination line.
    TarvoAudioConnection c(0);
    QCOMPARE(c.commLink, int(CommLink::Audio));
    QCOMPARE(TarvoAudioConnection(1).commLink, int(CommLink::Audio2));
    QCOMPARE(TarvoAudioConnection(2).commLink, int(CommLink::CoordLine));
    QCOMPARE(TarvoAudioConnection(-1).commLink, int(CommLink::CoordLine));
    QCOMPARE(TarvoDataConnection().commLink, int(CommLink::Data));

    // The return value tells whether the setup was done. A refused second call must leave id,
    // network and status together as they were, not a mix of old and new.
    QVERIFY(c.setup(3, QStringLiteral("eth.1"), CommStatus::Connecting));
    QCOMPARE(c.id, 3);
    QCOMPARE(c.network, QStringLiteral("eth.1"));
    QCOMPARE(c.commStatus, int(CommStatus::Connecting));

    // Only a fresh connection is set up.
    QVERIFY(!c.setup(4, QStringLiteral("eth.2"), CommStatus::Connected));
    QCOMPARE(c.id, 3);
    QCOMPARE(c.network, QStringLiteral("eth.1"));
    QCOMPARE(c.commStatus, int(CommStatus::Connecting));

    // The result means "changed", so setting the same status again gives false. update() is
    // different: it reports whether the message was meant for the connection.
    QVERIFY(c.setCommStatus(CommStatus::Connected));
    QVERIFY(!c.setCommStatus(CommStatus::Connected));
}

// Each row is one message for connection 7 on isdn.1, the path it comes in on and whether it may
// touch the connection. A message passes when its type key fits the path and both id and network
// match.
void TestConnections::gate_data()
{
    QTest::addColumn<CommandMessage>("event");
    QTest::addColumn<bool>("fromCodec");
    QTest::addColumn<bool>("applies");

    QTest::newRow("codec event") << codecEvent("0100-call proceeding") << true << true;
    // "07" and 7 are the same id because the text is converted before comparing.
    QTest::newRow("id compared as number")
        << message({{"event_type", "0100-call proceeding"}, {"id", "07"}, {"network", "isdn.1"}})
        << true << true;
    QTest::newRow("other id")
        << message({{"event_type", "0100-call proceeding"}, {"id", "8"}, {"network", "isdn.1"}})
        << true << false;
    QTest::newRow("other network")
        << message({{"event_type", "0100-call proceeding"}, {"id", "7"}, {"network", "isdn.2"}})
        << true << false;
    QTest::newRow("no network")
        << message({{"event_type", "0100-call proceeding"}, {"id", "7"}}) << true << false;
    QTest::newRow("no id")
        << message({{"event_type", "0100-call proceeding"}, {"network", "isdn.1"}}) << true
        << false;
    QTest::newRow("no event type") << message({{"id", "7"}, {"network", "isdn.1"}}) << true
                                   << false;
    // The type key alone decides here: the same three fields are refused on the codec path and
    // accepted on the server path in the next row.
    QTest::newRow("server keys on codec path")
        << message({{"eventType", "commStatus"}, {"id", "7"}, {"network", "isdn.1"}}) << true
        << false;
    QTest::newRow("server record")
        << message({{"eventType", "commStatus"}, {"id", "7"}, {"network", "isdn.1"}}) << false
        << true;
    QTest::newRow("server record of another kind")
        << message({{"eventType", "defaultCodec"}, {"id", "7"}, {"network", "isdn.1"}}) << false
        << false;
    // "+7x" starts like a 7, but a number followed by other text must not count as id 7.
    QTest::newRow("server record other id")
        << message({{"eventType", "commStatus"}, {"id", "+7x"}, {"network", "isdn.1"}}) << false
        << false;
    QTest::newRow("codec keys on server path") << codecEvent("commStatus") << false << false;
}

void TestConnections::gate()
{
    QFETCH(CommandMessage, event);
    QFETCH(bool, fromCodec);
    QFETCH(bool, applies);

    auto audio = audioConnection();
    QCOMPARE(audio->update(event, fromCodec), applies);
    // The accepted codec rows all carry "call proceeding", which moves the call to Proceeding. The
    // accepted server row has no "callStatus", which reads as Idle.
    QCOMPARE(audio->callStatus, applies && fromCodec ? int(CallStatus::Proceeding)
                                                     : int(CallStatus::Idle));
    // An accepted server record without "commStatus" sets Invalid, so the change from Connecting
    // proves that the record was applied. Proceeding leaves the status at Connecting, and so does
    // a rejected message.
    QCOMPARE(audio->commStatus, applies && !fromCodec ? int(CommStatus::Invalid)
                                                      : int(CommStatus::Connecting));

    // A data connection must apply the same gate. It does not know call events, so the type is
    // replaced by one it does know; otherwise the accepted rows would fail for the wrong reason.
    // The hasField() check keeps the rows without "event_type" as they are.
    TarvoDataConnection data;
    data.setup(7, QStringLiteral("isdn.1"), CommStatus::Connecting);
    if (event.hasField("event_type"))
        event.setField("event_type", "data connected");
    QCOMPARE(data.update(event, fromCodec), applies);
}

void TestConnections::codecEvents_data()
{
    QTest::addColumn<CommandMessage>("event");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<int>("commStatus");
    QTest::addColumn<int>("callStatus");
    QTest::addColumn<int>("ringCount");
    QTest::addColumn<QString>("cause"); // the connection starts with the cause "old"

    using namespace CallStatus;
    // The values are held as int because Qt Test requires the type of each streamed value to match
    // its column. The int(...) casts in the rows are there for the same reason.
    const int connecting = CommStatus::Connecting;
    const int connected = CommStatus::Connected;
    const int disconnected = CommStatus::Disconnected;

    // "old" in the last column means the event leaves the cause alone. An incoming call counts its
    // first ring at once, so the ring count is already 1 here.
    QTest::newRow("call received") << codecEvent("0600-call received") << true << connecting
                                   << int(Ringing) << 1 << "old";
    QTest::newRow("call ring") << codecEvent("call ring") << true << connecting << int(Ringing)
                               << 1 << "old";
    // Applies without changing any status: the event is known and addressed to this connection,
    // which is all the return value says.
    QTest::newRow("call info") << codecEvent("9900-call info") << true << connecting << int(Idle)
                               << 0 << "old";
    QTest::newRow("auto redial") << codecEvent("call auto redial") << true << connecting
                                 << int(CallRedial) << 0 << "old";
    QTest::newRow("proceeding") << codecEvent("0100-call proceeding") << true << connecting
                                << int(Proceeding) << 0 << "old";
    // A call becomes Connected with this event. The "dsp_status" events below reach Connected by
    // themselves too, so they do not depend on having seen this one.
    QTest::newRow("active") << codecEvent("1000-call active") << true << connected
                            << int(Established) << 0 << "old";
    QTest::newRow("dsp negotiating") << codecEvent("dsp_status", {{"state", "negotiating"}})
                                     << true << connected << int(Negotiating) << 0 << "old";
    QTest::newRow("dsp waiting") << codecEvent("dsp_status", {{"state", "waiting for sync"}})
                                 << true << connected << int(WaitingSync) << 0 << "old";
    QTest::newRow("dsp sync") << codecEvent("dsp_status", {{"state", "sync"}}) << true
                              << connected << int(Synchronized) << 0 << "old";
    QTest::newRow("dsp sync lost") << codecEvent("dsp_status", {{"state", "sync lost"}}) << true
                                   << connected << int(SyncLost) << 0 << "old";
    QTest::newRow("dsp idle") << codecEvent("dsp_status", {{"state", "idle"}}) << true
                              << connecting << int(Idle) << 0 << "old";
    // The event type decides whether the event applies and the "state" field decides what changes.
    // An unknown state such as "Sync" therefore still returns true but moves nothing.
    QTest::newRow("dsp state case-sensitive") << codecEvent("dsp_status", {{"state", "Sync"}})
                                              << true << connecting << int(Idle) << 0 << "old";
    // The call is only going down at this point: Disconnecting and Ending. The final status and
    // the cause come with the released, error or lost event.
    QTest::newRow("disconnected") << codecEvent("1200-call disconnected") << true
                                  << int(CommStatus::Disconnecting) << int(Ending) << 0 << "old";
    QTest::newRow("released") << codecEvent("1900-call released", {{"cause", "016-no signal"}})
                              << true << disconnected << int(Released) << 0 << "016-no signal";
    QTest::newRow("error") << codecEvent("1902-call error", {{"cause", "117-timeout"}}) << true
                           << disconnected << int(Error) << 0 << "117-timeout";
    // A final event without a cause empties the old one, so that the reason of an earlier end is
    // not shown for this call.
    QTest::newRow("lost without cause") << codecEvent("1901-call lost") << true << disconnected
                                        << int(Lost) << 0 << "";
    // The event carries a cause on purpose: an event that is not applied must not leave even that
    // behind.
    QTest::newRow("unknown event") << codecEvent("0200-call alerting", {{"cause", "x"}}) << false
                                   << connecting << int(Idle) << 0 << "old";
    QTest::newRow("event type case-sensitive") << codecEvent("1900-Call released") << false
                                               << connecting << int(Idle) << 0 << "old";
}

void TestConnections::codecEvents()
{
    QFETCH(CommandMessage, event);
    QFETCH(bool, applies);
    QFETCH(int, commStatus);
    QFETCH(int, callStatus);
    QFETCH(int, ringCount);
    QFETCH(QString, cause);

    // Starting with a non-empty cause makes "left alone" and "set to empty" two different results.
    auto c = audioConnection();
    c->cause = QStringLiteral("old");
    QCOMPARE(c->update(event, true), applies);
    QCOMPARE(c->commStatus, commStatus);
    QCOMPARE(c->callStatus, callStatus);
    QCOMPARE(c->ringCount, ringCount);
    QCOMPARE(c->cause, cause);

    // Applying the same event again is still "meant for this connection".
    QCOMPARE(c->update(event, true), applies);
    // The ring count is not compared a second time, because a repeated ringing event counts again:
    // the "call ring" row would now have 2 instead of 1.
    QCOMPARE(c->commStatus, commStatus);
    QCOMPARE(c->callStatus, callStatus);
}

// Covers when "codec_rx" and "codec_tx" of an event are taken over, which depends on both the
// event and the line.
void TestConnections::codingsOnActiveAndSync_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<CommandMessage>("event");
    QTest::addColumn<QString>("rx");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<int>("callStatus");

    // This named list keeps its pairs alive to the end of the function, so rows further down can
    // still pick single ones out with begin()[0] for "codec_rx" and begin()[1] for "codec_tx".
    const Fields codecs = {{"codec_rx", "MPA2P/48000/jstereo/192000"},
                           {"codec_tx", "G722"}};
    // The text of default parameters stands for "never set", so the rows do not depend on what
    // that text is.
    const QString unset = CodingParameters().toText();

    QTest::newRow("active on audio") << 0 << codecEvent("1000-call active", codecs)
                                     << "MPA2P/48000/jstereo/192000" << "G722"
                                     << int(CallStatus::Established);
    // The two directions are independent: a missing "codec_tx" leaves the sending side at its
    // default.
    QTest::newRow("active with rx only")
        << 1 << codecEvent("1000-call active", {{"codec_rx", "PCMU"}}) << "PCMU" << unset
        << int(CallStatus::Established);
    // On the coordination line an active call goes straight to Synchronized, skipping Established,
    // and the codings in the event are ignored.
    QTest::newRow("active on coordination line")
        << 2 << codecEvent("1000-call active", codecs) << unset << unset
        << int(CallStatus::Synchronized);
    // With the sync event the coordination line does take the codings, so it is the active event
    // and not the line alone that makes the row above ignore them.
    QTest::newRow("sync on coordination line")
        << 2 << codecEvent("dsp_status", {{"state", "sync"}, codecs.begin()[0], codecs.begin()[1]})
        << "MPA2P/48000/jstereo/192000" << "G722" << int(CallStatus::Synchronized);
    // The event contains "codec_rx", yet negotiating does not read it.
    QTest::newRow("negotiating leaves codings")
        << 0 << codecEvent("dsp_status", {{"state", "negotiating"}, codecs.begin()[0]}) << unset
        << unset << int(CallStatus::Negotiating);
}

void TestConnections::codingsOnActiveAndSync()
{
    QFETCH(int, line);
    QFETCH(CommandMessage, event);
    QFETCH(QString, rx);
    QFETCH(QString, tx);
    QFETCH(int, callStatus);

    // Each event has to lift the connection from Connecting to Connected, whatever it does with
    // the codings.
    auto c = audioConnection(line);
    QVERIFY(c->update(event, true));
    QCOMPARE(c->rxCoding.toText(), rx);
    QCOMPARE(c->txCoding.toText(), tx);
    QCOMPARE(c->commStatus, int(CommStatus::Connected));
    QCOMPARE(c->callStatus, callStatus);
}

void TestConnections::ringCounting()
{
    auto codec = audioConnection();
    // Both kinds of ringing event add one each time: 1 and 2 here, then 3 and 4 with "call ring".
    // Call info in between or after does not count, although the call is still ringing.
    codec->update(codecEvent("0600-call received"), true);
    codec->update(codecEvent("0600-call received"), true);
    QCOMPARE(codec->ringCount, 2);
    codec->update(codecEvent("call ring"), true);
    codec->update(codecEvent("call ring"), true);
    QCOMPARE(codec->ringCount, 4);
    codec->update(codecEvent("9900-call info"), true);
    QCOMPARE(codec->ringCount, 4);

    // Every ringing record counts, even unchanged; other repeats do not.
    auto client = audioConnection();
    // The codec side has counted 4 rings, but the record does not say so. The client arrives at 3
    // because it received three ringing records.
    CommandMessage ringing = statusRecordOf(*codec);
    for (int i = 0; i < 3; ++i)
        QVERIFY(client->update(ringing, false));
    QCOMPARE(client->ringCount, 3);

    // setStatus() returns false for an unchanged pair, except while ringing: the two ringing calls
    // both return true and raise the count from 3 to 5.
    QVERIFY(client->setStatus(CommStatus::Connected, CallStatus::Established));
    QVERIFY(!client->setStatus(CommStatus::Connected, CallStatus::Established));
    QVERIFY(client->setStatus(CommStatus::Connecting, CallStatus::Ringing));
    QVERIFY(client->setStatus(CommStatus::Connecting, CallStatus::Ringing));
    QCOMPARE(client->ringCount, 5);
}

// Without "bchannelno" the stream rules hold: stream "2" goes to slot 2, anything else to slot 1,
// and a later address replaces the earlier one. With it, the slot is the channel plus 2 when "sb"
// is 1, so B2 with sb 1 gives slot 4, and an address already in the slot stays.
void TestConnections::remoteAddressSlots_data()
{
    QTest::addColumn<bool>("doubleCodec");
    QTest::addColumn<QString>("bchannelno"); // empty: key absent
    QTest::addColumn<QString>("sb");
    QTest::addColumn<QString>("streamId");
    QTest::addColumn<int>("slot"); // 1..4, 0 for none
    QTest::addColumn<bool>("overwrites");

    QTest::newRow("stream") << false << "" << "" << "" << 1 << true;
    QTest::newRow("stream 2") << false << "" << "" << "2" << 2 << true;
    QTest::newRow("stream 3") << false << "" << "" << "3" << 1 << true;
    QTest::newRow("stream ignores sb") << false << "" << "1" << "2" << 2 << true;
    QTest::newRow("B1") << false << "1" << "" << "" << 1 << false;
    QTest::newRow("B2") << false << "2" << "" << "" << 2 << false;
    QTest::newRow("B2 sb 0") << false << "2" << "0" << "" << 2 << false;
    QTest::newRow("B1 sb 1") << false << "1" << "1" << "" << 3 << false;
    QTest::newRow("B2 sb 1") << false << "2" << "1" << "" << 4 << false;
    QTest::newRow("B2 ignores stream") << false << "2" << "" << "2" << 2 << false;
    // A third channel has no slot with a single codec. The event still applies, but the address is
    // not stored.
    QTest::newRow("B3") << false << "3" << "" << "" << 0 << false;
    // In double codec mode the rows with a channel number end in slot 1, here instead of slot 4.
    // Without a channel number the mode makes no difference, as the last row shows.
    QTest::newRow("double codec B2 sb 1") << true << "2" << "1" << "" << 1 << false;
    QTest::newRow("double codec B3") << true << "3" << "" << "" << 1 << false;
    QTest::newRow("double codec stream 2") << true << "" << "" << "2" << 2 << true;
}

void TestConnections::remoteAddressSlots()
{
    QFETCH(bool, doubleCodec);
    QFETCH(QString, bchannelno);
    QFETCH(QString, sb);
    QFETCH(QString, streamId);
    QFETCH(int, slot);
    QFETCH(bool, overwrites);

    auto c = audioConnection();
    c->doubleCodec = doubleCodec;
    c->callInfo.name = QStringLiteral("Desk");
    // Empty column values leave the key out altogether, since an absent "bchannelno" is what
    // selects the stream rules.
    auto event = [&](const char *address) {
        CommandMessage m = codecEvent("9900-call info", {{"remote_addr", address}});
        if (!bchannelno.isEmpty())
            m.setField("bchannelno", bchannelno.toStdString());
        if (!sb.isEmpty())
            m.setField("sb", sb.toStdString());
        if (!streamId.isEmpty())
            m.setField("stream_id", streamId.toStdString());
        return m;
    };

    QVERIFY(c->update(event("030 1234"), true));
    // Four empty strings, one per slot. Slot 0 leaves them all empty, so an address stored in any
    // wrong slot is noticed.
    QStringList expected(4);
    if (slot)
        expected[slot - 1] = QStringLiteral("030 1234"); // stored as given
    QCOMPARE(addressesOf(*c), expected);
    // The slot keeps the text as it came, "030 1234", while the number list made from the slots
    // has the blanks removed, "0301234". The name belongs to the party and must survive.
    QCOMPARE(c->callInfo.numbers,
             slot ? QStringList{QStringLiteral("0301234")} : QStringList());
    QCOMPARE(c->callInfo.name, QStringLiteral("Desk"));

    // The second address tells the two rules apart: slots chosen by stream now hold "555", slots
    // chosen by channel still hold the first address.
    QVERIFY(c->update(event("555"), true));
    if (slot && overwrites)
        expected[slot - 1] = QStringLiteral("555");
    QCOMPARE(addressesOf(*c), expected);
}

void TestConnections::remoteAddressesNeedAnAddress()
{
    auto c = audioConnection();
    // Five entries for four slots: "e" has no slot and is found in the number list only. The name
    // has to be set afterwards, because setRemoteAddresses() clears it.
    c->setRemoteAddresses(QStringLiteral("a,b,c,d,e"));
    c->callInfo.name = QStringLiteral("Desk");

    // No "remote_addr": nothing changes, not even the call info.
    c->updateRemoteAddresses(codecEvent("9900-call info", {{"bchannelno", "1"}}));
    // "e" being still present is the proof that nothing was rebuilt, since a list rebuilt from the
    // slots would lose it.
    QCOMPARE(c->callInfo.numbers, QStringList({"a", "b", "c", "d", "e"}));

    // An address that finds no slot still rebuilds the numbers from the
    // four addresses, in slot order; the name stays.
    c->remoteAddress1.clear();
    // Channel 3 has no slot, so "x" is not stored anywhere. The rebuild still happens: "a" goes
    // because its slot was cleared, and "e" because it never had one.
    c->updateRemoteAddresses(
        codecEvent("9900-call info", {{"remote_addr", "x"}, {"bchannelno", "3"}}));
    QCOMPARE(addressesOf(*c), QStringList({"", "b", "c", "d"}));
    QCOMPARE(c->callInfo.numbers, QStringList({"b", "c", "d"}));
    QCOMPARE(c->callInfo.name, QStringLiteral("Desk"));

    // Slot 1 was cleared above, so channel 1 may fill it. "z" comes first in the numbers because
    // the order follows the slots, not the time of arrival.
    c->updateRemoteAddresses(
        codecEvent("9900-call info", {{"remote_addr", "z"}, {"bchannelno", "1"}}));
    QCOMPARE(c->callInfo.numbers, QStringList({"z", "b", "c", "d"}));
}

void TestConnections::setRemoteAddresses()
{
    auto c = audioConnection();
    c->callInfo.name = QStringLiteral("Desk");
    // Empty entries take no slot, so "b" lands in slot 2. The slot keeps " c" with its blank while
    // the number list has "c", and "e" is the fifth entry, for which there is no slot. A new set
    // of addresses means a new party, so the name goes.
    c->setRemoteAddresses(QStringLiteral("a,,b, c,d,e"));
    QCOMPARE(addressesOf(*c), QStringList({"a", "b", " c", "d"}));
    QCOMPARE(c->callInfo.numbers, QStringList({"a", "b", "c", "d", "e"}));
    QVERIFY(c->callInfo.name.isEmpty());

    // A shorter list must also empty the slots it does not fill, otherwise addresses of the
    // previous party would remain in slots 2 to 4.
    c->setRemoteAddresses(QStringLiteral("9"));
    QCOMPARE(addressesOf(*c), QStringList({"9", "", "", ""}));
    QCOMPARE(c->callInfo.numbers, QStringList({"9"}));

    c->clearRemoteAddresses();
    QCOMPARE(addressesOf(*c), QStringList(4));
    QVERIFY(c->callInfo.numbers.isEmpty());
}

void TestConnections::setCallInfo()
{
    auto c = audioConnection();
    TarvoCallInfo info;
    info.name = QStringLiteral("  Radio \t One ");
    info.numbers = QStringList{"+49 1", "2"};
    // The addresses take the numbers as given, the number list takes them without blanks, and the
    // name has its ends trimmed and inner runs of blanks and tabs reduced to one space.
    c->setCallInfo(info);
    QCOMPARE(addressesOf(*c), QStringList({"+49 1", "2", "", ""}));
    QCOMPARE(c->callInfo.numbers, QStringList({"+491", "2"}));
    QCOMPARE(c->callInfo.name, QStringLiteral("Radio One"));

    // Its own call info as the source keeps the party.
    c->setCallInfo(c->callInfo);
    QCOMPARE(c->callInfo.name, QStringLiteral("Radio One"));
    QCOMPARE(c->callInfo.numbers, QStringList({"+491", "2"}));
}

void TestConnections::serverRecord()
{
    auto c = audioConnection();
    // A marker to show that the numbers of a server record go into the call info and leave the
    // address slots alone, unlike a codec's "remote_addr".
    c->remoteAddress1 = QStringLiteral("kept");
    CommandMessage record = message({{"eventType", "commStatus"},
                                     {"id", "7"},
                                     {"network", "isdn.1"},
                                     {"commSource", "incoming"},
                                     {"callerName", "  Jo   Doe "},
                                     {"numbers", "1 2,,3"},
                                     {"codecRx", "PCMA"},
                                     {"codecTx", "G722"},
                                     {"commStatus", "connected"},
                                     {"callStatus", "established"}});
    // The list "1 2,,3" is split at the commas, cleaned of blanks and freed of the empty entry,
    // which gives "12" and "3".
    QVERIFY(c->update(record, false));
    QCOMPARE(c->direction, int(CallDirection::Incoming));
    QCOMPARE(c->callInfo.name, QStringLiteral("Jo Doe"));
    QCOMPARE(c->callInfo.numbers, QStringList({"12", "3"}));
    QCOMPARE(addressesOf(*c), QStringList({"kept", "", "", ""}));
    QCOMPARE(c->rxCoding.algorithm, int(CodingAlgorithm::G711ALaw));
    QCOMPARE(c->txCoding.algorithm, int(CodingAlgorithm::G722));
    QCOMPARE(c->commStatus, int(CommStatus::Connected));
    QCOMPARE(c->callStatus, int(CallStatus::Established));

    // Empty values leave the party and codings; the direction and the
    // status are always taken.
    const CommandMessage bare = message({{"eventType", "commStatus"},
                                         {"id", "7"},
                                         {"network", "isdn.1"},
                                         {"callerName", ""},
                                         {"callStatus", "Ringing"}});
    // The empty name and the missing numbers and codings keep their earlier values. The missing
    // direction and connection status become Invalid, and "Ringing" with a capital is unknown and
    // reads as Idle.
    QVERIFY(c->update(bare, false));
    QCOMPARE(c->direction, int(CallDirection::Invalid));
    QCOMPARE(c->callInfo.name, QStringLiteral("Jo Doe"));
    QCOMPARE(c->callInfo.numbers, QStringList({"12", "3"}));
    QCOMPARE(c->txCoding.algorithm, int(CodingAlgorithm::G722));
    QCOMPARE(c->commStatus, int(CommStatus::Invalid));
    QCOMPARE(c->callStatus, int(CallStatus::Idle));
    // The misspelt ringing status must not count as a ring either.
    QCOMPARE(c->ringCount, 0);
}

// Each row is a whole call as the codec reports it, from the first event to the release, so that
// the comparison covers the changes between states and not just single states.
void TestConnections::bothPathsAgree_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<QList<CommandMessage>>("events");

    QTest::newRow("outgoing")
        << false
        << QList<CommandMessage>{
               codecEvent("0100-call proceeding"),
               codecEvent("1000-call active", {{"codec_rx", "MPA2/48000/stereo/256000/-1"},
                                               {"codec_tx", "MPA2P/48000/mono/64000/1"}}),
               codecEvent("1900-call released", {{"cause", "016-no signal"}})};
    // The three ringing events bring the count to 3 and the two channels fill slots 1 and 2, so
    // the records carry first no number, then "030111", then both.
    QTest::newRow("incoming")
        << true
        << QList<CommandMessage>{
               codecEvent("0600-call received"),
               codecEvent("call ring", {{"remote_addr", "030 111"}, {"bchannelno", "1"}}),
               codecEvent("call ring", {{"remote_addr", "030 222"}, {"bchannelno", "2"}}),
               codecEvent("1000-call active"),
               codecEvent("dsp_status", {{"state", "negotiating"}}),
               codecEvent("dsp_status", {{"state", "sync"}, {"codec_rx", "G722"}}),
               codecEvent("dsp_status", {{"state", "sync lost"}}),
               codecEvent("1200-call disconnected"),
               codecEvent("1900-call released")};
}

void TestConnections::bothPathsAgree()
{
    QFETCH(bool, incoming);
    QFETCH(QList<CommandMessage>, events);

    // The server's model learns the call from the codec; the client's copy
    // only from the server's records.
    TarvoAudioConnection server(0);
    // The starting points differ on purpose: an incoming call begins Idle with no numbers, an
    // outgoing one begins Initiated with its numbers and sending codec already known. Step 0 must
    // carry all of that to the client.
    if (incoming) {
        server.startCall(CallDirection::Incoming, 7, QStringLiteral("isdn.1"), 0);
    } else {
        server.startOutgoingCall(7, QStringLiteral("0301234,sip:studio@example.org"),
                                 QStringLiteral("isdn.1"), CodingParameters::fromText("G722"));
    }
    TarvoAudioConnection client(0);
    client.setup(7, QStringLiteral("isdn.1"), CommStatus::Connecting);

    // Feeds the client exactly one record per step. This matters while ringing, as a second record
    // for the same step would put the client's ring count ahead of the server's. A failing
    // QVERIFY2 leaves only the lambda, so the later steps still run, and the step number in the
    // message says where the copies parted.
    auto compare = [&](int step) {
        const QByteArray where = "after step " + QByteArray::number(step);
        QVERIFY2(client.update(statusRecordOf(server), false), where.constData());
        QVERIFY2(client.commStatus == server.commStatus, where.constData());
        QVERIFY2(client.callStatus == server.callStatus, where.constData());
        QVERIFY2(client.direction == server.direction, where.constData());
        QVERIFY2(client.ringCount == server.ringCount, where.constData());
        QVERIFY2(client.callInfo.numbers == server.callInfo.numbers, where.constData());
        QVERIFY2(client.rxCoding.toText() == server.rxCoding.toText(), where.constData());
        QVERIFY2(client.txCoding.toText() == server.txCoding.toText(), where.constData());
    };
    // Compared once before any event, to check that the client also learns what was set when the
    // call started.
    compare(0);
    for (int i = 0; i < events.size(); ++i) {
        QVERIFY(server.update(events.at(i), true));
        compare(i + 1);
    }
    // Both rows end with a release. These fixed values guard against both sides agreeing on a
    // wrong final state.
    QCOMPARE(server.commStatus, int(CommStatus::Disconnected));
    QCOMPARE(client.callStatus, int(CallStatus::Released));
}

void TestConnections::startCalls()
{
    TarvoAudioConnection coord(2);
    // Leftovers of an earlier call, which startCall() has to replace or clear.
    coord.setRemoteAddresses(QStringLiteral("old"));
    coord.ringCount = 3;
    coord.rxCoding = CodingParameters::fromText(QStringLiteral("AAC-lbr/48000/stereo/64000"));
    // The last argument is how many seconds ago the call began, so the duration starts at 30
    // rather than 0.
    QVERIFY(coord.startCall(CallDirection::Incoming, 9, QStringLiteral("mobile.1"), 30));
    QCOMPARE(coord.id, 9);
    QCOMPARE(coord.network, QStringLiteral("mobile.1"));
    QCOMPARE(coord.direction, int(CallDirection::Incoming));
    QCOMPARE(coord.ringCount, 0);
    QCOMPARE(addressesOf(coord), QStringList(4));
    QVERIFY(coord.callInfo.numbers.isEmpty());
    // The coordination line gets its mobile voice coding when the call starts, in both directions,
    // without being told.
    QCOMPARE(coord.rxCoding.toText(), QStringLiteral("GSM"));
    QCOMPARE(coord.rxCoding.sampleRate, 48000); // only the algorithm changes
    QCOMPARE(coord.txCoding.algorithm, int(CodingAlgorithm::MobileVoice));
    QCOMPARE(coord.commStatus, int(CommStatus::Connecting));
    QCOMPARE(coord.callStatus, int(CallStatus::Idle));
    // The two spare seconds allow for the clock moving on between the start and this check.
    QVERIFY(coord.duration() >= 30 && coord.duration() <= 32);

    const CodingParameters tx = CodingParameters::fromText(QStringLiteral("MPA2P/48000/mono/64000/1"));
    TarvoAudioConnection audio(1);
    // On an audio line the given sending codec is used and the receiving one stays at its default,
    // as the far end has not reported any yet. An outgoing call starts as Initiated, an incoming
    // one as Idle.
    QVERIFY(audio.startOutgoingCall(4, QStringLiteral("1,2"), QStringLiteral("eth.1"), tx));
    QCOMPARE(audio.direction, int(CallDirection::Outgoing));
    QCOMPARE(addressesOf(audio), QStringList({"1", "2", "", ""}));
    QCOMPARE(audio.txCoding.toText(), tx.toText());
    QCOMPARE(audio.rxCoding.toText(), CodingParameters().toText());
    QCOMPARE(audio.commStatus, int(CommStatus::Connecting));
    QCOMPARE(audio.callStatus, int(CallStatus::Initiated));
    QVERIFY(audio.duration() <= 1);

    TarvoAudioConnection coordOut(2);
    // The sending codec passed in is not used on the coordination line; both directions get the
    // line's own coding.
    QVERIFY(coordOut.startOutgoingCall(5, QStringLiteral("1"), QStringLiteral("mobile.1"), tx));
    QCOMPARE(coordOut.txCoding.toText(), QStringLiteral("GSM"));
    QCOMPARE(coordOut.rxCoding.toText(), QStringLiteral("GSM"));

    // Ending a call that is already ending returns true again, unlike setStatus() with an
    // unchanged pair.
    QVERIFY(audio.setEnding());
    QVERIFY(audio.setEnding());
    QCOMPARE(audio.commStatus, int(CommStatus::Disconnecting));
    QCOMPARE(audio.callStatus, int(CallStatus::Ending));
}

void TestConnections::resetKeepsStartAndMode()
{
    // Declared before the connection and so destroyed after it: the connection only holds a
    // pointer to the device.
    TarvoAbstractDevice device(1);
    device.codecMode = CodecMode::Double;
    TarvoAudioConnection c(0);
    c.startCall(CallDirection::Incoming, 7, QStringLiteral("isdn.1"), 100);
    // Attaching is where the connection takes over the codec mode of the device.
    c.attach(&device);
    QVERIFY(c.doubleCodec);
    const QDateTime start = c.startTime;
    // The two events fill an address, the sending codec, the cause and the final status, so that
    // the checks after the reset have something to see cleared. Ring count and resolved party are
    // set by hand because neither event touches them.
    c.update(codecEvent("1000-call active", {{"remote_addr", "1"}, {"codec_tx", "PCMA"}}), true);
    c.update(codecEvent("1900-call released", {{"cause", "016-no signal"}}), true);
    c.ringCount = 2;
    c.partyResolved = 1u;

    // The reset drops everything that identifies or describes the call. The start time, the double
    // codec flag and the device stay, the last two because they belong to the line and not to one
    // call.
    c.reset();
    QCOMPARE(c.id, -1);
    QVERIFY(c.network.isEmpty());
    QVERIFY(!c.partyResolved.isValid());
    QCOMPARE(c.direction, int(CallDirection::Invalid));
    QCOMPARE(c.ringCount, 0);
    QVERIFY(c.cause.isEmpty());
    QCOMPARE(addressesOf(c), QStringList(4));
    QVERIFY(c.callInfo.numbers.isEmpty());
    QCOMPARE(c.txCoding.toText(), CodingParameters().toText());
    QCOMPARE(c.commStatus, int(CommStatus::Invalid));
    QCOMPARE(c.callStatus, int(CallStatus::Idle));
    QCOMPARE(c.startTime, start);
    QVERIFY(c.doubleCodec);
    QCOMPARE(c.device, &device);

    // The new mode is picked up by attaching again.
    device.codecMode = CodecMode::Single;
    c.attach(&device);
    QVERIFY(!c.doubleCodec);
    c.detach();
    QCOMPARE(c.device, nullptr);
}

void TestConnections::dataConnection()
{
    TarvoDataConnection c;
    QVERIFY(c.setup(7, QStringLiteral("isdn.1"), CommStatus::Connecting));
    QVERIFY(c.update(codecEvent("data connected"), true));
    QCOMPARE(c.commStatus, int(CommStatus::Connected));
    // The second "data connected" changes nothing but still returns true, as with audio
    // connections: the result says the event was understood and addressed here.
    QVERIFY(c.update(codecEvent("data connected"), true));
    // Id and network match, so this is refused for its type alone: call events mean nothing to a
    // data connection.
    QVERIFY(!c.update(codecEvent("1900-call released"), true));
    QCOMPARE(c.commStatus, int(CommStatus::Connected));
    // The right type with a foreign id must not take the link down. The next event, with id 7,
    // does.
    QVERIFY(!c.update(message({{"event_type", "data disconnected"},
                               {"id", "8"},
                               {"network", "isdn.1"}}),
                      true));
    QCOMPARE(c.commStatus, int(CommStatus::Connected));
    QVERIFY(c.update(codecEvent("data disconnected"), true));
    QCOMPARE(c.commStatus, int(CommStatus::Disconnected));

    // Server records are taken in the same form as for a call, but here the connection status is
    // the field that counts.
    CommandMessage record = message({{"eventType", "commStatus"},
                                     {"id", "7"},
                                     {"network", "isdn.1"},
                                     {"commStatus", "connecting"}});
    QVERIFY(c.update(record, false));
    QCOMPARE(c.commStatus, int(CommStatus::Connecting));
    // A record without a status sets Invalid instead of keeping Connecting, the same rule as for
    // audio connections.
    record.removeField("commStatus");
    QVERIFY(c.update(record, false));
    QCOMPARE(c.commStatus, int(CommStatus::Invalid));

    // Status and party are set first so that the reset has something to clear.
    c.setCommStatus(CommStatus::Connected);
    c.partyResolved = 1u;
    c.reset();
    QCOMPARE(c.id, -1);
    QVERIFY(c.network.isEmpty());
    QCOMPARE(c.commStatus, int(CommStatus::Invalid));
    QVERIFY(!c.partyResolved.isValid());
}

void TestConnections::opening_data()
{
    QTest::addColumn<int>("commLink");
    QTest::addColumn<int>("commStatus");
    QTest::addColumn<int>("direction");
    // What a report opens under each rule: -1 nothing, else the line of a
    // call (3 for a data link).
    QTest::addColumn<int>("everyReport");
    QTest::addColumn<int>("liveReportsOnly");

    using namespace CommLink;
    // The last two columns are the results under EveryReport and LiveReportsOnly. The stricter
    // rule opens a call only if it is being set up or up and its direction is known.
    QTest::newRow("call being set up") << int(Audio) << int(CommStatus::Connecting)
                                       << int(CallDirection::Outgoing) << 0 << 0;
    QTest::newRow("codec 2's call up") << int(Audio2) << int(CommStatus::Connected)
                                       << int(CallDirection::Incoming) << 1 << 1;
    // A call already going down, or ended as in the next row, is where the rules part: it opens on
    // its line under the first rule and not at all under the second.
    QTest::newRow("call going down") << int(Audio) << int(CommStatus::Disconnecting)
                                     << int(CallDirection::Incoming) << 0 << -1;
    QTest::newRow("call ended") << int(Audio2) << int(CommStatus::Disconnected)
                                << int(CallDirection::Outgoing) << 1 << -1;
    QTest::newRow("call of no known direction") << int(Audio) << int(CommStatus::Connected)
                                                << int(CallDirection::Invalid) << 0 << -1;
    QTest::newRow("data link up") << int(Data) << int(CommStatus::Connected)
                                  << int(CallDirection::Invalid) << 3 << 3;
    // For a data link the stricter rule wants Connected; being set up is not enough, though it is
    // for a call. The missing direction does no harm, as a data link has none.
    QTest::newRow("data link coming up") << int(Data) << int(CommStatus::Connecting)
                                         << int(CallDirection::Invalid) << 3 << -1;
    // Neither rule opens the coordination line or an unknown link, even with a status and
    // direction that would open an audio call.
    QTest::newRow("coordination line") << int(CoordLine) << int(CommStatus::Connected)
                                       << int(CallDirection::Outgoing) << -1 << -1;
    QTest::newRow("unknown link") << -1 << int(CommStatus::Connected)
                                  << int(CallDirection::Outgoing) << -1 << -1;
}

// The one way a report becomes a connection, under the server's rule and
// under the client's.
void TestConnections::opening()
{
    QFETCH(int, commLink);
    QFETCH(int, commStatus);
    QFETCH(int, direction);
    QFETCH(int, everyReport);
    QFETCH(int, liveReportsOnly);
    ConnectionOpening report;
    report.commLink = commLink;
    report.id = 12;
    report.network = QStringLiteral("eth.1");
    report.direction = direction;
    report.commStatus = commStatus;
    report.secondsAgo = 90;
    // Both rules are applied to the same report, so open() has to leave it unchanged for the
    // second pass.
    const std::pair<ConnectionOpening::Rule, int> rules[] = {
        {ConnectionOpening::EveryReport, everyReport},
        {ConnectionOpening::LiveReportsOnly, liveReportsOnly}};
    for (const auto &[rule, expected] : rules) {
        const std::unique_ptr<TarvoBaseConnection> opened = report.open(rule);
        // A null pointer is the normal answer for a report that opens nothing; the checks below
        // need a connection and are skipped then.
        QCOMPARE(opened != nullptr, expected >= 0);
        if (!opened)
            continue;
        QCOMPARE(opened->id, 12);
        QCOMPARE(opened->network, QStringLiteral("eth.1"));
        // Holds even for a report of an ended call, because the opened connection starts with a
        // live status of its own instead of the reported one.
        QVERIFY(opened->isLive());
        // A data link opens as Connected even if the report says Connecting.
        if (expected == 3) {
            QCOMPARE(opened->commLink, int(CommLink::Data));
            QCOMPARE(opened->commStatus, int(CommStatus::Connected));
            continue;
        }
        // The caller gets a base class pointer and keeps ownership through it; the cast is needed
        // to reach the direction and start time, which are checked on the audio type.
        const auto *call = dynamic_cast<const TarvoAudioConnection *>(opened.get());
        QVERIFY(call);
        QCOMPARE(call->commLink, expected == 1 ? int(CommLink::Audio2) : int(CommLink::Audio));
        QCOMPARE(call->direction, direction);
        // A call opens as Connecting whatever the report says: a reported Connected or
        // Disconnected also ends up here.
        QCOMPARE(call->commStatus, int(CommStatus::Connecting));
        // A call already running keeps its true start.
        QVERIFY(call->startTime <= QDateTime::currentDateTimeUtc().addSecs(-90));
    }
}

// Runs the tests with a core application, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
