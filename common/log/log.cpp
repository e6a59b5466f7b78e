/*
 * Sends the program's diagnostics through Qt's message functions and turns received messages into
 * log lines. Info and warning texts both travel as QtWarningMsg, so the category is what tells
 * them apart: isWarning() reads it for the level word in formatLine() as well as for the terminal
 * choice in forTerminal(). Callers pass the time from currentTime() into formatLine(), which keeps
 * no state.
 */
#include "log.h"

#include <QDateTime>
#include <QTime>

QString Log::quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 3);
    result += QLatin1Char('"');
    result += text;
    result += QLatin1String("\" ");
    return result;
}

void Log::debug(const QString &text)
{
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    qDebug("%s", quoted(text).toUtf8().constData());
}

void Log::info(const QString &text)
{
    qWarning("%s", quoted(text).toUtf8().constData());
}

void Log::warning(const QString &text)
{
    QMessageLogger(nullptr, 0, nullptr, warningCategory)
        .warning("%s", quoted(text).toUtf8().constData());
}

void Log::error(const QString &text)
{
    qCritical("%s", quoted(text).toUtf8().constData());
}

bool Log::isWarning(QtMsgType type, const char *category)
{
    return type == QtWarningMsg && category && qstrcmp(category, warningCategory) == 0;
}

bool Log::forTerminal(QtMsgType type, const char *category, const QString &text)
{
    switch (type) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return true;
    case QtWarningMsg:
        // Without the category, the quoted shape decides: a leading quote and a closing quote plus
        // blank mark an info line.
        return isWarning(type, category)
               || !(text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1String("\" ")));
    default:
        return false;
    }
}

QTime Log::currentTime()
{
    constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;
    thread_local qint64 offsetSecond = -1;
    thread_local qint64 offsetMs = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Rounds down before 1970 too: -1500 ms gives -2, where plain division would give -1.
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (second != offsetSecond) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
        offsetSecond = second;
    }
    // The remainder can be negative, so a day is added: -1000 ms becomes 86399000, which is
    // 23:59:59.
    const qint64 ofDay = ((now + offsetMs) % msPerDay + msPerDay) % msPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(ofDay));
}

QByteArray Log::formatLine(QtMsgType type, const char *category, const QTime &time,
                           const QByteArray &text)
{
    const char *level = nullptr;
    switch (type) {
    case QtDebugMsg:
        level = " debug ";
        break;
    case QtWarningMsg:
        level = isWarning(type, category) ? " warn  " : " info  ";
        break;
    case QtCriticalMsg:
        level = " error ";
        break;
    case QtFatalMsg:
        level = " fatal ";
        break;
    default:
        return QByteArray();
    }
    // "hh:mm:ss" by hand: the calendar's formatter costs more than the rest
    // of the line. An invalid time gives an empty stamp, as the formatter did.
    QByteArray line;
    line.reserve(8 + 7 + text.size() + 1);
    if (time.isValid()) {
        for (int part : {time.hour(), time.minute(), time.second()}) {
            if (!line.isEmpty())
                line += ':';
            line += char('0' + part / 10);
            line += char('0' + part % 10);
        }
    }
    line += level;
    line += text;
    line += '\n';
    return line;
}
