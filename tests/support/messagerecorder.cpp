#include "messagerecorder.h"

#include <QString>

namespace {

QStringList recorded;

void record(QtMsgType, const QMessageLogContext &, const QString &text)
{
    recorded.append(text);
}

} // namespace

MessageRecorder::MessageRecorder()
{
    recorded.clear();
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
    QStringList result;
    for (const QString &text : recorded) {
        if (text.contains(part))
            result.append(text);
    }
    return result;
}
