#include "servermain.h"

#include "heaptrimmer.h"
#include "logmessagehandler.h"
#include "singleapplicationinstance.h"
#include "log.h"
#include "logfilewriter.h"
#include "programtranslations.h"
#include "servicenotifier.h"
#include "tarvomansvr.h"
#include "terminationwatcher.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>

QString languageName(const QStringList &arguments)
{
    if (arguments.size() == 2)
        return arguments.at(1) + QLatin1String(".qm");
    return QLocale::system().name();
}

QList<QTranslator *> installTranslators(const QString &language)
{
    return installProgramTranslators(QStringLiteral("TarvoManSvr"), language);
}

void refuseSecondInstance()
{
    QMessageBox::critical(
        nullptr,
        QCoreApplication::translate("SingleApplicationInstance",
                                    SingleApplicationInstance::refusalTitle),
        QCoreApplication::translate("SingleApplicationInstance",
                                    SingleApplicationInstance::refusalText));
}

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void printRefusal()
{
    const QString line =
        QStringLiteral("%1: %2\n")
            .arg(QCoreApplication::translate("SingleApplicationInstance",
                                             SingleApplicationInstance::refusalTitle),
                 QCoreApplication::translate("SingleApplicationInstance",
                                             SingleApplicationInstance::refusalText));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

int serverMain(QApplication &application, bool anotherInstanceRunning, int guardError)
{
    installTranslators(languageName(QCoreApplication::arguments()));
    if (anotherInstanceRunning) {
        // No window, no server, no log file. Without a display no one could
        // close the box: the program would wait for ever.
        if (!hasDisplay()) {
            printRefusal();
            return refusedWithoutDisplay;
        }
        refuseSecondInstance();
        return 0;
    }

    ServiceNotifier service;
    // Told to stop (by the system, a service manager or Ctrl-C), the server
    // ends as when its window is closed, so that nothing due is left unwritten.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &application,
                     [&service](int signalNumber) {
                         Log::info(QStringLiteral("Server stopping on signal %1").arg(signalNumber));
                         service.stopping();
                         if (TarvoManSvr *window = logTarget()) {
                             // What a confirmed exit writes, the window settings too.
                             window->saveSettings();
                             // On disk now: a second signal ends the process without
                             // the orderly stop that would write it.
                             if (window->logWriter)
                                 window->logWriter->flush();
                         }
                         // Not quit(), which asks the window and so the operator first.
                         QCoreApplication::exit(0);
                     });

    auto *window = new TarvoManSvr;
    // Lines from the window's construction are dropped: the target is set
    // only now.
    setLogTarget(window);
    window->initialize();
    if (guardError != 0) {
        Log::warning(QStringLiteral("SingleApplicationInstance(path=%1) running without the "
                                    "single-instance lock: %2")
                         .arg(QString::fromLocal8Bit(SingleApplicationInstance::lockPath()),
                              qt_error_string(guardError)));
    }
    // The engine has started and tried to listen: what the status says is
    // what an operator meets.
    const TarvoServer &server = window->server;
    service.ready(server.listening.description());
    QObject::connect(&server, &TarvoServer::operatorListeningChanged, &service,
                     [&service, &server] { service.setStatus(server.listening.description()); });
    window->show();
    const HeapTrimmer heapTrimmer;
    const int exitCode = application.exec();
    service.stopping();
    QObject::disconnect(&server, nullptr, &service, nullptr);
    delete window;
    setLogTarget(nullptr);
    return exitCode;
}
