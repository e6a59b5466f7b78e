#include "clientmain.h"

#include "clientpaths.h"
#include "logbacklog.h"
#include "logfilewriter.h"
#include "programtranslations.h"
#include "tarvomanclt.h"

#include <QApplication>
#include <QLocale>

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

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    LogFileWriter *writer = activeMainWindow ? activeMainWindow->logWriter : nullptr;
    if (!writer || !writer->isOpen()) {
        LogBacklog::shared().keep(type, text);
        return;
    }
    if (!LogBacklog::shared().isEmpty())
        LogBacklog::shared().handTo(*writer);
    writer->writeMessage(type, text);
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
    installProgramTranslators(QStringLiteral("TarvoManClt"), arguments.language);

    auto *window = new TarvoManClt(arguments.configPath, paths);
    activeMainWindow = window;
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
