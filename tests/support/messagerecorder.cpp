#include "messagerecorder.h"

#include "log.h"

#include <QList>
#include <QString>
#include <QTime>

#include <cstdio>

QStringList MessageRecorder::lines;

namespace {

// What the log needs to write each recorded message: the category's name is
// copied, as the message's own may not outlive the call.
struct Recorded
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QList<Recorded> recorded;

// Keeps the text as shown (with or without a level prefix) and what the log
// line is made of.
void keep(QtMsgType type, const QMessageLogContext &context, const QString &text,
          const QString &shown)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    MessageRecorder::lines.append(shown);
    recorded.append({type, QByteArray(context.category), text});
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
    recorded.clear();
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
    QStringList result;
    for (const Recorded &message : std::as_const(recorded)) {
        // Without its line end; empty for a type the log does not write.
        const QByteArray line = Log::formatLine(
            message.type, message.category.isNull() ? nullptr : message.category.constData(), QTime(),
            message.text.toUtf8());
        const QString shown = QString::fromUtf8(line.left(line.size() - 1));
        if (shown.contains(part))
            result.append(shown);
    }
    return result;
}

int MessageRecorder::count(const QString &part) const
{
    return int(matching(part).size());
}
