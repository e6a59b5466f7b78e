#include "messagerecorder.h"

#include <QString>

#include <cstdio>

QStringList MessageRecorder::lines;

namespace {

void recordText(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    MessageRecorder::lines.append(text);
}

void recordWithLevel(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const char *level = type == QtDebugMsg ? "debug " : type == QtCriticalMsg ? "error " : "other ";
    recordText(type, context, QLatin1String(level) + text);
}

} // namespace

MessageRecorder::MessageRecorder(Form form)
{
    lines.clear();
    previous = qInstallMessageHandler(form == WithLevel ? recordWithLevel : recordText);
}

MessageRecorder::~MessageRecorder()
{
    qInstallMessageHandler(previous);
}

QStringList MessageRecorder::matching(const QString &part) const
{
    QStringList result;
    for (const QString &text : std::as_const(lines)) {
        if (text.contains(part))
            result.append(text);
    }
    return result;
}

int MessageRecorder::count(const QString &part) const
{
    return int(matching(part).size());
}
