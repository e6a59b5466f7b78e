#include "logmessagehandler.h"

#include "logfilewriter.h"
#include "logterminal.h"
#include "tarvomansvr.h"

#include <QString>

namespace {

TarvoManSvr *target = nullptr;

} // namespace

void setLogTarget(TarvoManSvr *window)
{
    target = window;
}

TarvoManSvr *logTarget()
{
    return target;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Where an administrator looks first (a terminal, the service's
    // journal), whether or not a log file is open.
    if (LogTerminal::isWarningOrError(type, context.category))
        LogTerminal::writeMessage(type, context.category, text);
    if (target && target->logWriter)
        target->logWriter->writeMessage(type, context.category, text);
}
