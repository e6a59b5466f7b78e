/*
 * Collects log texts with a level prefix in a static list, from construction until the previous
 * handler is put back.
 */
#include "logcapture.h"

QStringList LogCapture::lines;

LogCapture::LogCapture()
{
    lines.clear();
    // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
    // lines must be static.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &,
                                         const QString &text) {
        const char *level = type == QtDebugMsg ? "debug " : type == QtCriticalMsg ? "error " : "other ";
        lines.append(QLatin1String(level) + text);
    });
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}
