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
    // A fault an operator must see: sent as a warning of warningCategory,
    // " warn  ", and also written to the terminal.
    static void warning(const QString &text);
    static void error(const QString &text);   // sent as a critical message: " error "

    // Marks the program's warnings apart from its info lines, which Qt
    // carries as warnings too. It only marks them: no logging rule can
    // silence a message of this category.
    static constexpr char warningCategory[] = "tarvo.warning";

    // The text as it reaches the message handler: "\"" + text + "\" ".
    static QString quoted(const QString &text);

    // The local time of day for a log line. The system looks at its
    // time-zone file for every local time it is asked; here the offset from
    // UTC is asked again only when the second changes.
    static QTime currentTime();

    // One log line "hh:mm:ss" + level word + text + "\n"; an empty array for
    // a message type that has no level word (info messages of Qt 5+).
    // category is the message's logging category (null: none).
    static QByteArray formatLine(QtMsgType type, const char *category, const QTime &time,
                                 const QByteArray &text);

    // Whether a diagnostic belongs on the terminal as well as in the log:
    // errors, the program's warnings and the warnings of Qt itself, but not
    // the debug lines nor the program's own info lines (which Qt carries as
    // warnings).
    static bool forTerminal(QtMsgType type, const char *category, const QString &text);

private:
    static bool isWarning(QtMsgType type, const char *category);
};

#endif // TARVO_LOG_H
