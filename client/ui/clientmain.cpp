#include "clientmain.h"

#include "clientpaths.h"
#include "log.h"
#include "logbacklog.h"
#include "logfilewriter.h"
#include "programtranslations.h"
#include "tarvomanclt.h"
#include "terminationwatcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

TarvoManClt *activeMainWindow = nullptr;

ClientArguments parseClientArguments(const QStringList &arguments,
                                     const QString &defaultConfigPath,
                                     const QString &defaultLanguage)
{
    const QLatin1String option("-config:");
    ClientArguments result{defaultConfigPath, defaultLanguage};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(option))
            result.configPath = argument.mid(option.size());
        else
            result.language = argument;
    }
    return result;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogFileWriter *writer = activeMainWindow ? activeMainWindow->logWriter : nullptr;
    if (!writer || !writer->isOpen()) {
        LogBacklog::shared().keep(type, context.category, text);
        return;
    }
    if (!LogBacklog::shared().isEmpty())
        LogBacklog::shared().handTo(*writer);
    writer->writeMessage(type, context.category, text);
}

QList<QTranslator *> installInterfaceLanguage(const QString &language)
{
    const QList<QTranslator *> installed =
        installProgramTranslators(QStringLiteral("TarvoManClt"), language);
    // Without the client's own catalogue the texts are English; the dates
    // then stay in the system's language.
    for (const QTranslator *translator : installed) {
        if (QFileInfo(translator->filePath()).fileName().startsWith(QLatin1String("TarvoManClt_"))) {
            QLocale::setDefault(QLocale(language));
            break;
        }
    }
    return installed;
}

int clientMain(QApplication &application)
{
    const ClientPaths paths = ClientPaths::forThisProgram();
    if (!paths.makeDirectories())
        qWarning("Cannot make the directories %s and %s", qPrintable(paths.directory),
                 qPrintable(paths.textFieldsDirectory));
    // Decoded by Qt from the system's encoding, so UTF-8 paths work.
    const ClientArguments arguments = parseClientArguments(
        QCoreApplication::arguments(), paths.configPath, QLocale::system().name());
    installInterfaceLanguage(arguments.language);

    // Told to stop (a shutdown, a logout, kill, Ctrl-C), the client ends as
    // a confirmed exit does: window settings and text fields saved.
    TerminationWatcher termination;
    auto *window = new TarvoManClt(arguments.configPath, paths);
    activeMainWindow = window;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, window,
                     [window](int signalNumber) {
                         Log::info(QStringLiteral("Client stopping on signal %1").arg(signalNumber));
                         window->exitWithoutQuestion();
                     });
    // The desktop session ends: saved now, and closed without the question.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, window,
                     [window](QSessionManager &) { window->prepareForSessionEnd(); });
    // What was logged while the window was built (the configuration's
    // complaints among it) goes first into its log.
    if (window->logWriter && window->logWriter->isOpen())
        LogBacklog::shared().handTo(*window->logWriter);
    window->show();
    const int exitCode = application.exec();
    delete window;
    activeMainWindow = nullptr;
    return exitCode;
}
