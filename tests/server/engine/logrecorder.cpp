/*
 * Replaces Qt's message handler for the recorder's lifetime and appends each text to a static list
 * that count() searches.
 */
#include "logrecorder.h"

QStringList LogRecorder::lines;

LogRecorder::LogRecorder()
{
    lines.clear();
    // The handler is a plain function pointer, so the lambda can capture nothing and the list has
    // to be static.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &,
                                         const QString &text) {
        // Qt ends the program after a fatal message, so its text is printed while there is still
        // time.
        if (type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
        lines.append(text);
    });
}

LogRecorder::~LogRecorder()
{
    qInstallMessageHandler(previous);
}

int LogRecorder::count(const QString &text) const
{
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}
