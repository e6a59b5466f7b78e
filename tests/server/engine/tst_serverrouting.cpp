/*
 * Checks how the server answers operator requests, mostly by comparing whole reply texts with
 * tables of request and expected reply. Most tests hand a request straight to handleRequest()
 * through route(), with no socket and no client. Tests that need an operator's link, its events or
 * the joining of long answers start the server and connect an OperatorLink over loopback. Each row
 * gets a new server holding one fake device with id 1, whose recorded commands show whether a
 * request got as far as the device.
 */
#include "callhistory.h"
#include "codingparameters.h"
#include "fakedevice.h"
#include "messagerecorder.h"
#include "operatorlink.h"
#include "phonebookentry.h"
#include "rpcconnection.h"
#include "tarvoclient.h"
#include "tarvodataconnection.h"
#include "tarvoserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The mode column of deviceCommandOutcome_data() carries this enum, and QTest stores column values
// by their meta type.
Q_DECLARE_METATYPE(FakeCommand::Mode)

namespace {

// The reply text the router gives for a request text, answered without a link.
std::string route(TarvoServer &server, const std::string &text, RpcAsyncCall *callOut = nullptr)
{
    // The message text is passed as a view, so it must stay alive through this call; the caller's
    // string does.
    const RpcMessage request = RpcMessage::createRequest(5, CommandMessage(std::string_view(text)));
    // The null client stands for a request without an operator's link. Anything kept per client,
    // such as the datagram port, therefore has to be tested over a real link.
    const RpcAsyncCall call = server.handleRequest(nullptr, request);
    // Handed out before the completion check, so that a caller also gets the call when it is still
    // pending and the returned text is only "(not completed)".
    if (callOut)
        *callOut = call;
    if (!call.isCompleted())
        return "(not completed)";
    return RpcMessage::fromAsyncCall(call).body.toString();
}

} // namespace

// QTest runs each private slot as a test, once per row of the slot with the same name plus _data,
// with init() before and cleanup() after every row. No state passes from one row to the next.
class TestServerRouting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void requestItemBound_data();
    void requestItemBound();
    void generalRequests_data();
    void generalRequests();
    void generalLists();
    void datagramPort_data();
    void datagramPort();
    void deviceCommandOutcome_data();
    void deviceCommandOutcome();
    void codecCheck_data();
    void codecCheck();
    void restartPassword_data();
    void restartPassword();
    void requestCallsReachesEveryOperatorFirst();
    void directoryListInPieces();
    void historyRequests();

private:
    // Declared before the server, so that even without cleanup() the recorder would be destroyed
    // after it and still be there for messages logged during the server's destruction.
    std::unique_ptr<MessageRecorder> log;
    std::unique_ptr<TarvoServer> server;
    // Not owned here: the server is passed to the constructor as its owner. The pointer is valid
    // from init() until the server goes; generalLists() deletes the device early and clears it.
    FakeDevice *device = nullptr;
};

void TestServerRouting::init()
{
    log = std::make_unique<MessageRecorder>();
    server = std::make_unique<TarvoServer>();
    // Port 0 lets the system choose a free port once start() listens, so tests read the real one
    // from the listener. Nothing listens until a test calls start().
    server->listeningPort = 0;
    device = new FakeDevice(1, server.get());
}

void TestServerRouting::cleanup()
{
    // The order matters: the server goes while the recorder still exists, then objects waiting in
    // deleteLater() are destroyed by hand, because no event loop runs between rows to do it.
    // Otherwise they would live on into the next row.
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.reset();
}

// Expected replies give the fields in key order, whatever order they were added in, with GET and
// LIST items behind them. A refusal keeps the request's fields and items, adds cause and return,
// and leaves out the password.
void TestServerRouting::refusals_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("no target") << QByteArray("PARAM;GET:heartbeat;")
                               << QByteArray("PARAM;cause:113-unknown destination;return:ERROR;"
                                             "GET:heartbeat;");
    QTest::newRow("device. alone")
        << QByteArray("PARAM;target:device.;GET:deviceState;")
        << QByteArray("PARAM;cause:113-unknown destination;return:ERROR;target:device.;"
                      "GET:deviceState;");
    // Target names are case sensitive: "General" is not "general", so the destination is unknown
    // although both items are ones the general target answers.
    QTest::newRow("General")
        << QByteArray("PARAM;target:General;GET:heartbeat;LIST:device;")
        << QByteArray("PARAM;cause:113-unknown destination;return:ERROR;target:General;"
                      "GET:heartbeat;LIST:device;");
    QTest::newRow("device.-1") << QByteArray("PARAM;target:device.-1;GET:deviceState;")
                               << QByteArray("PARAM;cause:113-unknown destination;return:ERROR;"
                                             "target:device.-1;GET:deviceState;");
    QTest::newRow("unknown id") << QByteArray("DO;action:requestCalls;target:device.2;")
                                << QByteArray("DO;action:requestCalls;cause:113-unknown "
                                              "destination;return:ERROR;target:device.2;");
    // Device 1 exists, so reading only the leading digits of "1x" would reach it. The whole id has
    // to be a number.
    QTest::newRow("letter in id reads 0")
        << QByteArray("PARAM;target:device.1x;GET:deviceState;")
        << QByteArray("PARAM;cause:113-unknown destination;return:ERROR;target:device.1x;"
                      "GET:deviceState;");
    // A refusal only adds the fields that are absent. Here return:OK came with the request and
    // stays, even beside the added cause; the next row shows the same for cause.
    QTest::newRow("request's own return kept")
        << QByteArray("PARAM;return:OK;target:nowhere;")
        << QByteArray("PARAM;cause:113-unknown destination;return:OK;target:nowhere;");
    QTest::newRow("request's own cause kept")
        << QByteArray("PARAM;cause:mine;target:nowhere;")
        << QByteArray("PARAM;cause:mine;return:ERROR;target:nowhere;");
    QTest::newRow("general DO") << QByteArray("DO;action:x;target:general;")
                                << QByteArray("DO;action:x;cause:109-not supported;return:ERROR;"
                                              "target:general;");
    QTest::newRow("general INFO") << QByteArray("INFO;target:general;")
                                  << QByteArray("INFO;cause:109-not supported;return:ERROR;"
                                                "target:general;");
    QTest::newRow("directory EVENT") << QByteArray("EVENT;target:directory;")
                                     << QByteArray("EVENT;cause:109-not supported;return:ERROR;"
                                                   "target:directory;");
    QTest::newRow("history INFO") << QByteArray("INFO;target:history;")
                                  << QByteArray("INFO;cause:109-not supported;return:ERROR;"
                                                "target:history;");
    QTest::newRow("device INFO") << QByteArray("INFO;target:device.1;")
                                 << QByteArray("INFO;cause:109-not supported;return:ERROR;"
                                               "target:device.1;");
    QTest::newRow("device DO without action")
        << QByteArray("DO;target:device.1;")
        << QByteArray("DO;cause:109-not supported;return:ERROR;target:device.1;");
    QTest::newRow("device DO, unknown action")
        << QByteArray("DO;action:dance;target:device.1;")
        << QByteArray("DO;action:dance;cause:109-not supported;return:ERROR;target:device.1;");
    // The password field is taken out of the reply, so a guessed or mistyped password is not sent
    // back. The rows after this one hold the same for other targets and for actions that need no
    // password.
    QTest::newRow("restart refusal drops the password")
        << QByteArray("DO;action:rebootDevice;password:bad;target:device.1;")
        << QByteArray("DO;action:rebootDevice;cause:100-wrong password;return:ERROR;"
                      "target:device.1;");
    QTest::newRow("directory refusal drops the password")
        << QByteArray("DO;action:zap;password:pw;target:directory;")
        << QByteArray("DO;action:zap;cause:109-not supported;return:ERROR;target:directory;");
    QTest::newRow("directory PARAM refusal drops the password")
        << QByteArray("PARAM;password:pw;target:directory;GET:x;")
        << QByteArray("PARAM;cause:109-not supported;return:ERROR;target:directory;GET:x;");
    QTest::newRow("history refusal drops the password")
        << QByteArray("DO;action:clear;password:pw;target:history;")
        << QByteArray("DO;action:clear;cause:109-not supported;return:ERROR;target:history;");
    QTest::newRow("unknown action drops the password")
        << QByteArray("DO;action:dance;password:pw;target:device.1;")
        << QByteArray("DO;action:dance;cause:109-not supported;return:ERROR;target:device.1;");
    // This one is no refusal: the server answers the call list itself with return:OK, and still no
    // command reaches the device.
    QTest::newRow("call list answer drops the password")
        << QByteArray("DO;action:requestCalls;password:pw;target:device.1;")
        << QByteArray("DO;action:requestCalls;return:OK;target:device.1;");
    // The destination is looked up before the password is compared: the wrong password for missing
    // device 9 gives cause 113, not 100.
    QTest::newRow("restart to an unknown device drops the password")
        << QByteArray("DO;action:rebootDevice;password:bad;target:device.9;")
        << QByteArray("DO;action:rebootDevice;cause:113-unknown destination;return:ERROR;"
                      "target:device.9;");
}

void TestServerRouting::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    // A configured password makes the rows with "bad" fail by comparison; with none configured, a
    // restart would be refused anyway, as restartPassword() shows.
    server->password = QStringLiteral("right");
    QCOMPARE(QByteArray::fromStdString(route(*server, request.toStdString())), reply);
    // Holds for the whole table, including the answered requestCalls row: none of these requests
    // may start a device command.
    QVERIFY(device->commands.isEmpty());
}

// The bound of 1,000 counts GET and LIST items together: 600 + 400 is still answered, 600 + 401 is
// refused. The device and directory rows show that it applies to other targets and to either kind
// of item alone.
void TestServerRouting::requestItemBound_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("gets");
    QTest::addColumn<int>("lists");
    QTest::addColumn<bool>("refused");

    QTest::newRow("general, 1,000 items") << QByteArray("general") << 600 << 400 << false;
    QTest::newRow("general, 1,001 items") << QByteArray("general") << 600 << 401 << true;
    QTest::newRow("device, 1,001 gets") << QByteArray("device.1") << 1001 << 0 << true;
    QTest::newRow("directory, 1,001 lists") << QByteArray("directory") << 0 << 1001 << true;
}

void TestServerRouting::requestItemBound()
{
    QFETCH(QByteArray, target);
    QFETCH(int, gets);
    QFETCH(int, lists);
    QFETCH(bool, refused);
    std::string request = "PARAM;target:" + target.toStdString() + ";";
    for (int i = 0; i < gets; ++i)
        request += "GET:unknown" + std::to_string(i) + ";";
    for (int i = 0; i < lists; ++i)
        request += "LIST:unknown" + std::to_string(i) + ";";
    const std::string reply = route(*server, request);
    if (refused) {
        // Refused before any work, without echoing the items back.
        QCOMPARE(QByteArray::fromStdString(reply),
                 "PARAM;cause:105-invalid value;return:ERROR;target:" + target + ";");
    } else {
        // Only the cause is looked for here, since the accepted reply holds an entry for each of
        // the 1,000 unknown names.
        QVERIFY(reply.find("105-invalid value") == std::string::npos);
    }
    QVERIFY(device->commands.isEmpty());
}

// Answers from the general target are built afresh: unlike device replies they repeat neither the
// target nor the items asked for. Unknown names come back as fields with cause 102 as their value,
// while the request as a whole still returns OK.
void TestServerRouting::generalRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("heartbeat") << QByteArray("PARAM;target:general;GET:heartbeat;")
                               << QByteArray("PARAM;heartbeat:alive;return:OK;");
    // foo is asked for twice but appears once, since a reply has one field per name. Asking for
    // target adds nothing at all.
    QTest::newRow("unknown items")
        << QByteArray("PARAM;target:general;GET:heartbeat;GET:foo;GET:target;GET:foo;")
        << QByteArray("PARAM;foo:102-unknown parameter;heartbeat:alive;return:OK;");
    // The result field wins over an item of the same name, so an operator can still read return as
    // the outcome.
    QTest::newRow("item named return")
        << QByteArray("PARAM;target:general;GET:return;")
        << QByteArray("PARAM;return:OK;");
    QTest::newRow("unknown set key") << QByteArray("PARAM;foo:1;target:general;")
                                     << QByteArray("PARAM;foo:102-unknown parameter;return:OK;");
    QTest::newRow("datagram port adds nothing")
        << QByteArray("PARAM;datagramPort:5000;target:general;")
        << QByteArray("PARAM;return:OK;");
    // A request with a LIST item gets returnFmt:EXT even when the list is unknown; the GET rows
    // above have no such field.
    QTest::newRow("unknown list item")
        << QByteArray("PARAM;target:general;LIST:bar;")
        << QByteArray("PARAM;bar:102-unknown parameter;return:OK;returnFmt:EXT;");
}

void TestServerRouting::generalRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QCOMPARE(QByteArray::fromStdString(route(*server, request.toStdString())), reply);
}

void TestServerRouting::generalLists()
{
    // The map entry goes before the device does, so the server is not left with an entry for a
    // deleted device when it builds the list below.
    server->devices.remove(1);
    delete device;
    device = nullptr;
    // With no devices the field is still there, only empty, so an operator can tell an empty list
    // from an unknown one.
    QCOMPARE(route(*server, "PARAM;target:general;LIST:device;"),
             std::string("PARAM;device:;return:OK;returnFmt:EXT;"));

    // Numeric order of ids; every configured device, identified or not.
    auto *second = new FakeDevice(10, server.get());
    second->setModelText(QStringLiteral("Mod\u00e9l"));
    second->setVersionText(QStringLiteral("2.1"));
    second->setAddress(QStringLiteral("10.0.0.10"));
    // Added after device 10 yet expected before it; sorted as text, "10" would come before "2". No
    // texts are set, so its row shows the defaults.
    new FakeDevice(2, server.get());
    const CodingParameters coding = CodingParameters::fromText(QStringLiteral("OPUS"));
    // Presets are listed by name, so HQ comes before Voice although it is inserted later.
    server->codingPresets.insert(QStringLiteral("Voice"), coding);
    server->codingPresets.insert(QStringLiteral("HQ"), coding);

    const std::string text = coding.toText().toStdString();
    // 0x1E separates the values within an entry and 0x1D the entries. The literals are split
    // because a hex escape swallows every hex digit after it: "\x1E" directly followed by 127
    // would be read as one escape. The accented letter is expected as the single Latin-1 byte E9.
    QCOMPARE(route(*server, "PARAM;target:general;LIST:device;LIST:codingPresets;"),
             "PARAM;codingPresets:HQ\x1E" + text + "\x1DVoice\x1E" + text +
                 ";device:device.2\x1EUnknown\x1EUnknown\x1E" "127.0.0.1\x1D"
                 "device.10\x1EMod\xE9l\x1E" "2.1\x1E" "10.0.0.10;return:OK;returnFmt:EXT;");
}

// Each row's number is what the client must end up with. Of a value above 65535 only the low 16
// bits stay: 70000 - 65536 = 4464. A negative value gives 0 rather than wrapping, and so does text
// that is no number.
void TestServerRouting::datagramPort_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("port");
    QTest::newRow("port") << QByteArray("5000") << 5000;
    QTest::newRow("off") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    QTest::newRow("low 16 bits") << QByteArray("70000") << 4464;
    QTest::newRow("not a number") << QByteArray("x") << 0;
}

// The port is stored in the client object, so this test needs a started server and a real link.
void TestServerRouting::datagramPort()
{
    QFETCH(QByteArray, value);
    QFETCH(int, port);
    server->start();
    OperatorLink link(server->listener.serverPort());
    // A nonzero port is registered first, so that the rows expecting 0 prove a change and not just
    // the initial value.
    QVERIFY(link.call("PARAM;datagramPort:1234;target:general;").type ==
            RpcMessage::ResponseMessage);
    QTRY_COMPARE(server->clients.size(), 1);
    QCOMPARE(server->clients.firstKey()->datagramPort, quint16(1234));

    const QByteArray request = "PARAM;datagramPort:" + value + ";target:general;";
    const RpcMessage answer = link.call(request.constData());
    // Every value is answered with OK, even "x"; the operator is not told that its port became 0.
    QCOMPARE(answer.body.value("return"), std::string_view("OK"));
    QCOMPARE(server->clients.firstKey()->datagramPort, quint16(port));
}

// Each row crosses a request with the way the fake command ends. The kind column is the command
// the router must pick from the message kind, its items and its action; "(not completed)" is
// route()'s text for a call still pending.
void TestServerRouting::deviceCommandOutcome_data()
{
    QTest::addColumn<FakeCommand::Mode>("mode");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray get = "PARAM;target:device.1;GET:deviceState;";
    QTest::newRow("get answered at once")
        << FakeCommand::AnswerAtOnce << get << int(TarvoDevice::GetCommand)
        << QByteArray("PARAM;return:OK;target:device.1;GET:deviceState;");
    // A failing command becomes an ordinary reply with return:ERROR and the code as text in cause;
    // the request's own fields and items stay.
    QTest::newRow("get fails at once")
        << FakeCommand::FailAtOnce << get << int(TarvoDevice::GetCommand)
        << QByteArray("PARAM;cause:errorCode -3;return:ERROR;target:device.1;GET:deviceState;");
    QTest::newRow("get waits") << FakeCommand::Wait << get << int(TarvoDevice::GetCommand)
                               << QByteArray("(not completed)");
    QTest::newRow("set") << FakeCommand::AnswerAtOnce
                         << QByteArray("PARAM;codecMode:single;target:device.1;")
                         << int(TarvoDevice::SetCommand)
                         << QByteArray("PARAM;codecMode:single;return:OK;target:device.1;");
    QTest::newRow("list") << FakeCommand::AnswerAtOnce
                          << QByteArray("PARAM;target:device.1;LIST:codec;")
                          << int(TarvoDevice::ListCommand)
                          << QByteArray("PARAM;return:OK;target:device.1;LIST:codec;");
    QTest::newRow("setup call fails at once")
        << FakeCommand::FailAtOnce
        << QByteArray("DO;action:setupCall;codec:codec.1;numbers:1;target:device.1;")
        << int(TarvoDevice::SetupCallCommand)
        << QByteArray("DO;action:setupCall;cause:errorCode -3;codec:codec.1;numbers:1;"
                      "return:ERROR;target:device.1;");
    QTest::newRow("hang-up waits") << FakeCommand::Wait
                                   << QByteArray("DO;action:hangupCall;id:3;target:device.1;")
                                   << int(TarvoDevice::HangupCallCommand)
                                   << QByteArray("(not completed)");
}

void TestServerRouting::deviceCommandOutcome()
{
    QFETCH(FakeCommand::Mode, mode);
    QFETCH(QByteArray, request);
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    device->mode = mode;

    RpcAsyncCall call;
    QCOMPARE(QByteArray::fromStdString(route(*server, request.toStdString(), &call)), reply);
    // Comparing the whole list also proves that the request started exactly one command.
    QCOMPARE(device->kinds, QList<TarvoDevice::RequestCommand>{TarvoDevice::RequestCommand(kind)});
    // Even when the command failed at once the call itself carries no error: the failure is told
    // in the reply body.
    QCOMPARE(call.errorCode(), 0);
    if (mode == FakeCommand::Wait) {
        // The pending call is the command's own: it finishes with it.
        QVERIFY(!call.isFinished());
        device->commands.first()->answer();
        QVERIFY(call.isCompleted());
    } else {
        // A finished command is answered through a call of its own, so the
        // command can go while the answer is on its way.
        QVERIFY(call.data() != device->commands.first()->data());
        // Runs the deferred deletion of the finished command. Its entry in commands must then read
        // null, while call still holds the answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!device->commands.first());
    }
}

// The fake device accepts codec.1 and codec.2. GET and set requests naming another codec are
// refused before a command is made; a LIST request passes with any codec.
void TestServerRouting::codecCheck_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("refused");

    QTest::newRow("get codec.1") << QByteArray("PARAM;codec:codec.1;target:device.1;GET:name;")
                                 << false;
    QTest::newRow("get codec.2") << QByteArray("PARAM;codec:codec.2;target:device.1;GET:name;")
                                 << false;
    // A codec is named exactly: another spelling of the number, or any six
    // characters before it, names none.
    QTest::newRow("get codec.01") << QByteArray("PARAM;codec:codec.01;target:device.1;GET:name;")
                                  << true;
    QTest::newRow("first six compared")
        << QByteArray("PARAM;codec:xxxxxx2;target:device.1;GET:name;") << true;
    QTest::newRow("get codec.3") << QByteArray("PARAM;codec:codec.3;target:device.1;GET:name;")
                                 << true;
    QTest::newRow("get codec.") << QByteArray("PARAM;codec:codec.;target:device.1;GET:name;")
                                << true;
    QTest::newRow("get codec.0") << QByteArray("PARAM;codec:codec.0;target:device.1;GET:name;")
                                 << true;
    QTest::newRow("set codec.3")
        << QByteArray("PARAM;codec:codec.3;target:device.1;textField:x;") << true;
    QTest::newRow("list codec.3 not checked")
        << QByteArray("PARAM;codec:codec.3;target:device.1;LIST:textField;") << false;
}

void TestServerRouting::codecCheck()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, refused);
    const CommandMessage reply(route(*server, request.toStdString()));
    QCOMPARE(reply.value("return"), refused ? std::string_view("ERROR") : std::string_view("OK"));
    if (refused)
        QCOMPARE(reply.value("cause"), std::string_view("113-unknown destination"));
    // A refused request must leave no command behind, an accepted one exactly one.
    QCOMPARE(device->commands.size(), refused ? 0 : 1);
}

// A restart is accepted only if a password is configured and the given one equals it exactly.
// Without a configured password it is refused whatever the request holds.
void TestServerRouting::restartPassword_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("accepted");

    const QByteArray without = "DO;action:rebootDevice;target:device.1;";
    const QByteArray empty = "DO;action:rebootDevice;password:;target:device.1;";
    QTest::newRow("none configured, none given") << QString() << without << false;
    QTest::newRow("none configured, empty given") << QString() << empty << false;
    QTest::newRow("configured, none given") << QStringLiteral("pw") << without << false;
    QTest::newRow("wrong") << QStringLiteral("pw")
                           << QByteArray("DO;action:rebootDevice;password:pX;target:device.1;")
                           << false;
    // "pw2" begins with the right password, so comparing only the configured length would let it
    // through.
    QTest::newRow("longer") << QStringLiteral("pw")
                            << QByteArray("DO;action:rebootDevice;password:pw2;target:device.1;")
                            << false;
    QTest::newRow("case differs") << QStringLiteral("pw")
                                  << QByteArray("DO;action:rebootDevice;password:PW;target:device.1;")
                                  << false;
    QTest::newRow("right") << QStringLiteral("pw")
                           << QByteArray("DO;action:rebootDevice;password:pw;target:device.1;")
                           << true;
    // Message text is Latin-1: the a-umlaut arrives as the one byte E4. Compared with the UTF-8
    // form of the configured password, which takes two bytes, it would not match.
    QTest::newRow("right, Latin-1") << QStringLiteral("p\u00e4ss")
                                    << QByteArray("DO;action:rebootDevice;password:p\xe4ss;"
                                                  "target:device.1;")
                                    << true;
}

void TestServerRouting::restartPassword()
{
    QFETCH(QString, configured);
    QFETCH(QByteArray, request);
    QFETCH(bool, accepted);
    server->password = configured;
    const CommandMessage reply(route(*server, request.toStdString()));
    if (accepted) {
        QCOMPARE(device->kinds,
                 QList<TarvoDevice::RequestCommand>{TarvoDevice::RebootDeviceCommand});
        QCOMPARE(reply.value("return"), std::string_view("OK"));
    } else {
        QVERIFY(device->kinds.isEmpty());
        QCOMPARE(reply.value("cause"), std::string_view("100-wrong password"));
        QVERIFY(!reply.hasField("password"));
    }
}

// The call list is not part of the reply: it goes out as one event per connection to all
// operators, and the requester must have its events before the reply that ends its request.
void TestServerRouting::requestCallsReachesEveryOperatorFirst()
{
    // Added as 7 then 3, so that the events arriving as 3 then 7 show the order of ids and not of
    // insertion.
    for (int id : {7, 3}) {
        auto *connection = new TarvoDataConnection;
        QVERIFY(connection->setup(id, QStringLiteral("mobile.1"), CommStatus::Connected));
        QVERIFY(device->addConnection(connection));
    }
    // Operators link up only after the connections are added, so events caused by adding them
    // could not be counted below.
    server->start();
    OperatorLink requester(server->listener.serverPort());
    OperatorLink other(server->listener.serverPort());
    // Both clients must be known to the server before the request, or the second could miss the
    // events.
    QTRY_COMPARE(server->clients.size(), 2);

    // -1 means that no reply was seen. The slot takes the count at the moment the reply completes;
    // counted after call() returns, events that came behind the reply could be included.
    int eventsBeforeReply = -1;
    connect(&requester.connection, &RpcConnection::messageCompleted, this,
            [&] { eventsBeforeReply = int(requester.signalMessages.size()); });
    const RpcMessage reply = requester.call("DO;action:requestCalls;target:device.1;");
    QCOMPARE(reply.body.toString(), std::string("DO;action:requestCalls;return:OK;target:device.1;"));
    QCOMPARE(eventsBeforeReply, 2);
    QCOMPARE(requester.signalMessages.at(0).body.value("id"), std::string_view("3"));
    QCOMPARE(requester.signalMessages.at(1).body.value("id"), std::string_view("7"));
    // The other operator has its own socket, so its events have no fixed order relative to the
    // requester's reply and have to be waited for.
    QTRY_COMPARE(other.signalMessages.size(), 2);
    QVERIFY(device->commands.isEmpty());
}

void TestServerRouting::directoryListInPieces()
{
    QStringList names;
    // Numbers are padded to three digits ("Contact number 007"), so the order of insertion in
    // names is also the sorted order the list is expected in.
    for (int i = 0; i < 200; ++i) {
        PhoneBookEntry entry;
        entry.setName(QStringLiteral("Contact number %1").arg(i, 3, 10, QLatin1Char('0')));
        server->phoneBook.entries.insert(entry.name, entry);
        names.append(entry.name);
    }
    server->start();
    OperatorLink link(server->listener.serverPort());

    const RpcMessage answer = link.call("PARAM;target:directory;LIST:bookEntry;");
    QCOMPARE(answer.type, RpcMessage::ResponseMessage);
    QCOMPARE(answer.body.value("return"), std::string_view("OK"));
    // The view points into answer, which must outlive it. Each name has 18 characters: 200 * 18
    // plus 199 separators is 3799 bytes, enough for more than three pieces.
    const std::string_view list = answer.body.value("bookEntry");
    // Several pieces of 1 KB, joined again by the operator's link.
    QVERIFY(list.size() > 3 * 1024);
    QCOMPARE(QString::fromLatin1(list.data(), qsizetype(list.size())),
             names.join(QChar(0x1D)));
}

// The temporary directory starts empty, so loading must succeed without a file. The history is
// then used over a real link for its list and its reset.
void TestServerRouting::historyRequests()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("TarvoManSvr.CallHistory.xml"));
    QVERIFY(server->loadCallHistory(file, 20));
    QCOMPARE(server->callHistory.maxEntries, 20);
    server->start();
    OperatorLink link(server->listener.serverPort());

    const RpcMessage list = link.call("PARAM;target:history;LIST:callEntry;");
    QCOMPARE(list.body.value("return"), std::string_view("OK"));
    // The field has to be present even though no call was ever recorded.
    QVERIFY(list.body.hasField("callEntry"));

    const RpcMessage reset = link.call("DO;action:reset;target:history;");
    // This reply repeats neither action nor target, unlike the answers to device actions.
    QCOMPARE(reset.body.toString(), std::string("DO;return:OK;"));
    QVERIFY(QFile::exists(file));
}

// Sockets and posted events need an application object and event loop but no display, so the test
// also runs without one. The moc include that follows is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestServerRouting)
#include "tst_serverrouting.moc"
