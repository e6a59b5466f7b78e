// tarvo-install-probe: the two ends the packaging check needs around the
// installed programs.
//   tarvo-install-probe operator PORT TEXT
//     connects to a server on 127.0.0.1:PORT as an operator client does,
//     asks for the phone book and exits 0 once a good answer holds TEXT.
//   tarvo-install-probe fake-server PORT_FILE
//     a fake server on 127.0.0.1 that answers every request; writes its port
//     to PORT_FILE and exits 0 once a client has connected and asked.
// Either gives up with 1 after two minutes.
#include "commandmessage.h"
#include "fakeserver.h"
#include "rpcmessage.h"
#include "tarvoclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int giveUpMs = 120000;

int runOperator(quint16 port, const QByteArray &expected)
{
    TarvoClient client;
    client.address = QStringLiteral("127.0.0.1");
    client.port = port;
    QObject::connect(&client, &TarvoClient::stateChanged, &client, [&client]() {
        if (client.state() == RpcConnection::ConnectedState)
            client.sendRequest(QStringLiteral("PARAM;target:directory;LIST:bookEntry;"), 30);
    });
    QObject::connect(&client, &TarvoClient::handleResponse, &client,
                     [&expected](const RpcMessage &reply) {
                         const std::string text = reply.body.toString();
                         std::printf("answer: %s\n", text.c_str());
                         const bool good = reply.type == RpcMessage::ResponseMessage
                                           && reply.body.value("return") == "OK"
                                           && QByteArray::fromStdString(text).contains(expected);
                         QCoreApplication::exit(good ? 0 : 1);
                     });
    client.connect();
    return QCoreApplication::exec();
}

int runFakeServer(const QString &portFile)
{
    FakeServer server;
    QFile file(portFile);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArray::number(server.port()) + '\n') <= 0) {
        std::fprintf(stderr, "tarvo-install-probe: cannot write %s\n", qPrintable(portFile));
        return 1;
    }
    file.close();
    QObject::connect(&server, &FakeServer::frameReceived, &server, [&server]() {
        if (!server.frames.isEmpty())
            QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTimer::singleShot(giveUpMs, &application, [] {
        std::fprintf(stderr, "tarvo-install-probe: no answer in time\n");
        QCoreApplication::exit(1);
    });
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("operator"))
        return runOperator(quint16(arguments.at(2).toUInt()), arguments.at(3).toUtf8());
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("fake-server"))
        return runFakeServer(arguments.at(2));
    std::fprintf(stderr, "usage: tarvo-install-probe operator PORT TEXT | fake-server PORT_FILE\n");
    return 2;
}
