#include "logmessagehandler.h"

#include "logfilewriter.h"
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
    if (target && target->logWriter)
        target->logWriter->writeMessage(type, context.category, text);
}
