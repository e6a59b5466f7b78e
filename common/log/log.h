#ifndef TARVO_LOG_H
#define TARVO_LOG_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QTime;

// The one way the system writes diagnostics. Each text is formatted here,
// quoted and followed by a blank as log lines show it, and handed to Qt's
// printf-style message functions: Qt 6's QDebug stream would escape
// separator bytes and backslashes and drop the trailing blank.
class Log
{
public:
    static void debug(const QString &text);   // level word " debug "
    static void info(const QString &text);    // sent as a warning: " info  "
    static void error(const QString &text);   // sent as a critical message: " error "

    // The text as it reaches the message handler: "\"" + text + "\" ".
    static QString quoted(const QString &text);

    // The local time of day for a log line. The system looks at its
    // time-zone file for every local time it is asked; here the offset from
    // UTC is asked again only when the second changes.
    static QTime currentTime();

    // One log line "hh:mm:ss" + level word + text + "\n"; an empty array for
    // a message type that has no level word (info messages of Qt 5+).
    static QByteArray formatLine(QtMsgType type, const QTime &time, const QByteArray &text);

    // Whether a diagnostic belongs on the terminal as well as in the log:
    // errors, and the warnings of Qt itself, but not the debug lines nor the
    // program's own info lines (which Qt carries as warnings).
    static bool forTerminal(QtMsgType type, const QString &text);
};

#endif // TARVO_LOG_H
