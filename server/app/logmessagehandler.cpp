#include "logmessagehandler.h"

#include "log.h"
#include "logfilewriter.h"
#include "tarvomansvr.h"

#include <QString>
#include <QTime>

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

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (!target || !target->logWriter || !target->logWriter->isOpen())
        return;
    const QByteArray line = Log::formatLine(type, Log::currentTime(), text.toUtf8());
    if (!line.isEmpty())
        target->logWriter->write(line, LogFileWriter::deliveryFor(type));
}
