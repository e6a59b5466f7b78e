/*
 * Loads a FakeServer with the replies for one device and connects a TarvoClient to it. answer()
 * builds the reply texts from the fields of a Device, and the server picks one by looking for the
 * key inside the request body. Call answer() before the client sends its requests, since an
 * unscripted request gets the plain OK answer; calling it again replaces the texts.
 */
#include "cannedchain.h"

#include "fakeserver.h"
#include "tarvoclient.h"

#include <QTest>

namespace CannedChain {

void answer(FakeServer &server, const Device &device)
{
    server.reply("GET:connectionState;",
                 "PARAM;connectionState:connected;deviceState:0;deviceModel:" + device.model
                     + ";deviceVersion:2.1;deviceOptions:" + device.options + ";deviceAddress:"
                     + device.address + ";devicePort:" + device.port + ";return:OK;");
    // The key spans both commands, so a request for only one of them does not match.
    server.reply("LIST:codec;LIST:defaultNetwork;",
                 "PARAM;codec:" + device.codecs + ";defaultNetwork:" + device.networks + ";return:OK;");
    server.reply("LIST:textField;", "PARAM;textField:" + device.textFields + ";return:OK;");
    server.reply("GET:codecMode;", "PARAM;defaultNetwork:" + device.defaultNetwork
                                       + ";codecMode:" + device.codecMode + ";dstreamMode:"
                                       + device.dstreamMode + ";secondaryNetwork:"
                                       + device.secondaryNetwork + ";return:OK;");
    // The one request for codec.1 is answered with the coding of both codecs.
    server.reply("GET:codec.1;", "PARAM;codec.1:" + device.coding1 + ";codec.2:" + device.coding2
                                     + ";return:OK;");
    server.reply("action:requestCalls;", "DO;return:OK;");
    // \x1E parts the fields of a record and \x1D the records: Talk with G722, then Music with
    // PCMA.
    server.reply("codecMode:single;", "PARAM;codingPresets:Talk\x1EG722\x1DMusic\x1EPCMA;return:OK;");
    server.reply("codecMode:double;", "PARAM;codingPresets:Phone\x1EPCMA;return:OK;");
    server.reply("sipAccount:1;",
                 "PARAM;sipRegistration:registered;sipRegistrationError:;return:OK;");
    server.reply("sipAccount:2;",
                 "PARAM;sipRegistration:unregistered;sipRegistrationError:403 Forbidden;return:OK;");
}

bool connect(TarvoClient &client, const FakeServer &server)
{
    client.address = QStringLiteral("127.0.0.1");
    client.port = server.port();
    client.connect();
    // The wait runs the event loop, which the fake server in this thread needs to accept; on
    // timeout the result is false.
    return QTest::qWaitFor([&client] { return client.state() == RpcConnection::ConnectedState; });
}

} // namespace CannedChain
