// The server's engine without its window: it serves the phone book and the
// call history of a directory to operator clients on a loopback port of
// the system's choice. For tests and benchmarks of the client, which can
// share no process with the engine (both programs have a TarvoClient).
//   tarvo-enginehost DIRECTORY [HISTORY-CAPACITY [CONFIGURATION-FILE]]
// A configuration file brings devices, coding presets and the restart
// password; its port is ignored, and text fields are kept in DIRECTORY.
// prints "port N" once it listens and stops when its input closes.
#include "serveroptions.h"
#include "tarvoserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Its caller reads our output; the engine's debug lines would only fill it.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 4) {
        QTextStream(stderr)
            << "usage: tarvo-enginehost DIRECTORY [HISTORY-CAPACITY [CONFIGURATION-FILE]]\n";
        return 2;
    }
    const QDir directory(arguments.at(1));
    const int capacity = arguments.size() >= 3 ? arguments.at(2).toInt() : 100;

    TarvoServer server;
    if (arguments.size() == 4) {
        ServerOptions options;
        server.readConfiguration(arguments.at(3), options);
    }
    server.listeningPort = 0;
    server.textFieldsFile = directory.filePath(QStringLiteral("TarvoManSvr.TextFields.xml"));
    server.readTextFields(server.textFieldsFile);
    server.loadPhoneBook(directory.filePath(QStringLiteral("TarvoManSvr.PhoneBook.xml")));
    server.loadCallHistory(directory.filePath(QStringLiteral("TarvoManSvr.CallHistory.xml")),
                           capacity > 0 ? capacity : 100);
    server.start();
    if (!server.listener.isListening())
        return 1;
    QTextStream(stdout) << "port " << server.listener.serverPort() << Qt::endl;

    // The parent closes our input when it is done with us.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    const int result = app.exec();
    server.stop();
    return result;
}
