#ifndef TARVO_LOGTERMINAL_H
#define TARVO_LOGTERMINAL_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Log lines on standard error, where a terminal, a service manager's
// journal or a script sees them. When standard error is the journal
// (JOURNAL_STREAM names it) each line carries its priority in front
// ("<3>" error, "<4>" warning), so that the journal files it at that level.
// Lines of several threads are never interleaved.
class LogTerminal
{
public:
    // One diagnostic as its log line, stamped with the time of day; nothing
    // for a type without a level word.
    static void writeMessage(QtMsgType type, const char *category, const QString &text);
    // One log line as formatted (Log::formatLine) for a message of type.
    static void writeLine(QtMsgType type, const QByteArray &line);

    // Whether the log names the diagnostic a warning or an error (level
    // word "warn", "error" or "fatal"): Qt's own warnings, which the log
    // shows as info lines, are not.
    static bool isWarningOrError(QtMsgType type, const char *category);

    // The journal's priority prefix of a message type: "<3>", "<4>" and so on.
    static const char *priorityPrefix(QtMsgType type);
    // Whether standard error is the journal's stream.
    static bool toJournal();
};

#endif // TARVO_LOGTERMINAL_H
