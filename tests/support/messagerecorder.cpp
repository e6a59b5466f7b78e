#include "messagerecorder.h"

#include "log.h"

#include <QString>
#include <QTime>

namespace {

QStringList recorded;
QStringList recordedLines;

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    recorded.append(text);
    // Without its line end; empty for a type the log does not write.
    const QByteArray line = Log::formatLine(type, context.category, QTime(), text.toUtf8());
    recordedLines.append(QString::fromUtf8(line.left(line.size() - 1)));
}

} // namespace

MessageRecorder::MessageRecorder()
{
    recorded.clear();
    recordedLines.clear();
    previous = qInstallMessageHandler(record);
}

MessageRecorder::~MessageRecorder()
{
    qInstallMessageHandler(previous);
}

QStringList MessageRecorder::texts() const
{
    return recorded;
}

QStringList MessageRecorder::matching(const QString &part) const
{
    return recorded.filter(part);
}

QStringList MessageRecorder::logged(const QString &part) const
{
    return recordedLines.filter(part);
}
