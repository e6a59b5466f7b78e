#include "logbacklog.h"

#include "log.h"
#include "logfilewriter.h"
#include "logterminal.h"

LogBacklog &LogBacklog::shared()
{
    static LogBacklog backlog;
    return backlog;
}

void LogBacklog::keep(QtMsgType type, const char *category, const QString &text)
{
    const QByteArray line = Log::formatLine(type, category, Log::currentTime(), text.toUtf8());
    if (line.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Under the lock, so that lines of several threads are not interleaved.
    if (Log::forTerminal(type, category, text))
        LogTerminal::writeLine(type, line);
    if (m_lines.size() + line.size() <= capacityBytes)
        m_lines += line;
    else
        ++m_droppedLines;
    m_empty.store(false, std::memory_order_release);
}

QByteArray LogBacklog::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray lines;
    lines.swap(m_lines);
    if (m_droppedLines > 0) {
        // Lost lines are a fault in their own right.
        lines += Log::formatLine(
            QtWarningMsg, Log::warningCategory, Log::currentTime(),
            Log::quoted(QStringLiteral("%1 log lines written before the log file was open are "
                                       "not kept")
                            .arg(m_droppedLines))
                .toUtf8());
        m_droppedLines = 0;
    }
    m_empty.store(true, std::memory_order_release);
    return lines;
}

void LogBacklog::handTo(LogFileWriter &writer)
{
    // Line by line, so that the file rotates between lines as it would have
    // had each been written on its own.
    const QByteArray lines = take();
    qsizetype start = 0;
    while (start < lines.size()) {
        qsizetype end = lines.indexOf('\n', start);
        end = end < 0 ? lines.size() : end + 1;
        writer.write(lines.mid(start, end - start), LogFileWriter::Prompt);
        start = end;
    }
}
