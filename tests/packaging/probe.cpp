// tarvo-install-probe: the two ends the packaging check needs around the
// installed programs.
//   tarvo-install-probe operator PORT TEXT
//     connects to a server on 127.0.0.1:PORT as an operator client does,
//     asks for the phone book and exits 0 once a good answer holds TEXT.
//   tarvo-install-probe fake-server PORT_FILE
//     a fake server on 127.0.0.1 that answers every request; writes its port
//     to PORT_FILE and exits 0 once a client has connected and asked.
//   tarvo-install-probe notify SOCKET PORT
//     a stand-in for systemd's notification socket at SOCKET (any user may
//     send to it); prints each notification on a line of its own and, at
//     READY=1, exits 0 when 127.0.0.1:PORT takes a connection at that moment,
//     1 when it does not.
// Each gives up with 1 after two minutes.
#include "commandmessage.h"
#include "fakeserver.h"
#include "rpcmessage.h"
#include "tarvoclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

int runNotify(const QByteArray &path, quint16 port)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(path.constData());
    if (std::size_t(path.size()) >= sizeof address.sun_path || descriptor < 0) {
        std::fprintf(stderr, "tarvo-install-probe: cannot make a socket at %s\n", path.constData());
        return 1;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(path.constData(), 0666) != 0) {
        std::fprintf(stderr, "tarvo-install-probe: cannot bind %s\n", path.constData());
        return 1;
    }
    QSocketNotifier notifier(descriptor, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [descriptor, port] {
        char buffer[4096];
        ssize_t size;
        while ((size = ::recv(descriptor, buffer, sizeof buffer, 0)) >= 0) {
            const QByteArray message(buffer, qsizetype(size));
            std::printf("%s\n", QByteArray(message).replace('\n', " | ").constData());
            std::fflush(stdout);
            if (!message.split('\n').contains("READY=1"))
                continue;
            // The kernel answers a loopback connection at once: listening or not.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            const bool listening = probe.waitForConnected(5000);
            std::printf("ready: %s\n", listening ? "listening" : "NOT listening");
            std::fflush(stdout);
            QCoreApplication::exit(listening ? 0 : 1);
            return;
        }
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
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("notify"))
        return runNotify(QFile::encodeName(arguments.at(2)), quint16(arguments.at(3).toUInt()));
    std::fprintf(stderr, "usage: tarvo-install-probe operator PORT TEXT | fake-server PORT_FILE | "
                         "notify SOCKET PORT\n");
    return 2;
}
