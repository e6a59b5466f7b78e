#ifndef TARVO_CLIENT_CLIENTMAIN_H
#define TARVO_CLIENT_CLIENTMAIN_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QApplication;
class QTranslator;
class QMessageLogContext;
class TarvoManClt;

// What the command line chose: the configuration file behind "-config:"
// (case-sensitive, may be empty) and, from any other argument, the
// language; of each kind the last one wins.
struct ClientArguments
{
    QString configPath;
    QString language;
};

// The arguments as Qt leaves them (program name first, Qt's own options
// removed), with the defaults for what they do not name.
ClientArguments parseClientArguments(const QStringList &arguments,
                                     const QString &defaultConfigPath,
                                     const QString &defaultLanguage);

// The interface in the language: the client's catalogues and Qt's, and,
// once the client's own catalogue is there, that language's dates and
// numbers. Returns the installed translators.
QList<QTranslator *> installInterfaceLanguage(const QString &language);

// The client program once its application object exists: catalogues,
// window, event loop. Returns the event loop's exit code.
int clientMain(QApplication &application);

// The client's Qt message handler: one log line per diagnostic in the log
// of the active main window. While there is none, or its log is not open,
// the lines go to standard error and are kept (bounded) for the log.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The window whose log the handler writes; set by clientMain once the
// window is constructed, which then writes the lines of its construction
// first into its log.
extern TarvoManClt *activeMainWindow;

#endif // TARVO_CLIENT_CLIENTMAIN_H
