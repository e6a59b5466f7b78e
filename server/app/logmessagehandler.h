#ifndef TARVO_LOGMESSAGEHANDLER_H
#define TARVO_LOGMESSAGEHANDLER_H

#include <QtGlobal>

class QMessageLogContext;
class QString;
class TarvoManSvr;

// The server's Qt message handler: each debug, warning, critical and fatal
// message becomes one line of the log file of the window that is the log
// target, queued to the writer's thread (LogFileWriter::deliveryFor: critical
// and fatal lines are on disk when the handler returns). Without a target, a
// writer or an open file the line is not kept. Warnings and errors
// (LogTerminal::isWarningOrError) also go to standard error at once, log
// file or not; debug and info lines (Qt's own warnings among them) never do.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The window whose log writer the handler writes to; null when none. main
// sets it once the window is constructed and clears it once it is gone.
void setLogTarget(TarvoManSvr *window);
TarvoManSvr *logTarget();

#endif // TARVO_LOGMESSAGEHANDLER_H
