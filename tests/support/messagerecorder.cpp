#include "messagerecorder.h"

#include "log.h"

#include <QString>
#include <QTime>

#include <cstdio>

QStringList MessageRecorder::lines;

namespace {

QStringList recordedLines;

// Keeps the text as shown (with or without a level prefix) and the line as
// the log writes it.
void keep(QtMsgType type, const QMessageLogContext &context, const QString &text,
          const QString &shown)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    MessageRecorder::lines.append(shown);
    // Without its line end; empty for a type the log does not write.
    const QByteArray line = Log::formatLine(type, context.category, QTime(), text.toUtf8());
    recordedLines.append(QString::fromUtf8(line.left(line.size() - 1)));
}

void recordText(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    keep(type, context, text, text);
}

void recordWithLevel(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const char *level = type == QtDebugMsg ? "debug " : type == QtCriticalMsg ? "error " : "other ";
    keep(type, context, text, QLatin1String(level) + text);
}

} // namespace

MessageRecorder::MessageRecorder(Form form)
{
    lines.clear();
    recordedLines.clear();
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

QStringList MessageRecorder::logged(const QString &part) const
{
    return recordedLines.filter(part);
}

int MessageRecorder::count(const QString &part) const
{
    return int(matching(part).size());
}
