/*
 * Writes log lines to standard error, with a journal priority in front when that stream is the one
 * the journal gave the service. writeMessage has Log format the text and hands a non-empty result
 * to writeLine, which asks toJournal about the stream and then writes prefix and line under one
 * process-wide mutex.
 */
#include "logterminal.h"

#include "log.h"

#include <QTime>

#include <cstdio>
#include <mutex>

#include <sys/stat.h>

namespace {

// JOURNAL_STREAM is "device:inode" of the stream the journal gave the
// service; standard error may have been pointed elsewhere since.
bool standardErrorIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    // An unset variable has no colon (-1); a colon at position 0 leaves no device number.
    if (colon <= 0)
        return false;
    bool deviceRead = false;
    bool inodeRead = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceRead);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeRead);
    struct stat status {};
    // Both numbers must match descriptor 2, because an inode number is unique only within its
    // device.
    return deviceRead && inodeRead && ::fstat(2, &status) == 0
           && qulonglong(status.st_dev) == device && qulonglong(status.st_ino) == inode;
}

std::mutex &terminalMutex()
{
    // Constructed on first use, so logging works even during static initialisation.
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool LogTerminal::toJournal()
{
    // Asked for each line (they are few): standard error may be pointed
    // elsewhere while the program runs.
    return standardErrorIsJournal();
}

bool LogTerminal::isWarningOrError(QtMsgType type, const char *category)
{
    switch (type) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return true;
    case QtWarningMsg:
        // A warning without a category does not count as one of the log's own.
        return category && qstrcmp(category, Log::warningCategory) == 0;
    default:
        return false;
    }
}

const char *LogTerminal::priorityPrefix(QtMsgType type)
{
    switch (type) {
    case QtFatalMsg:
        return "<2>";
    case QtCriticalMsg:
        return "<3>";
    case QtWarningMsg:
        return "<4>";
    case QtInfoMsg:
        return "<6>";
    case QtDebugMsg:
        break;
    }
    return "<7>";
}

void LogTerminal::writeMessage(QtMsgType type, const char *category, const QString &text)
{
    const QByteArray line = Log::formatLine(type, category, Log::currentTime(), text.toUtf8());
    if (!line.isEmpty())
        writeLine(type, line);
}

void LogTerminal::writeLine(QtMsgType type, const QByteArray &line)
{
    const bool journal = toJournal();
    // Prefix and line are separate stdio calls; without the lock another thread's text could land
    // between them.
    std::lock_guard<std::mutex> lock(terminalMutex());
    if (journal)
        std::fputs(priorityPrefix(type), stderr);
    // Written by length and with nothing appended, so the line has to bring its own line break.
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}
