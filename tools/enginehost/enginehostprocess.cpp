/*
 * Launches the engine as a child process, learns its port from the first line it prints, and ends
 * it on destruction. The calls block rather than use signals, and the child's standard input stays
 * open for as long as it should run.
 */
#include "enginehostprocess.h"

#include <QDeadlineTimer>

EngineHostProcess::EngineHostProcess(const QString &program, const QString &directory,
                                     int historyCapacity, const QString &configurationFile)
    : program(program)
    , directory(directory)
    , historyCapacity(historyCapacity)
    , configurationFile(configurationFile)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

EngineHostProcess::~EngineHostProcess()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel(); // the engine's signal to stop
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool EngineHostProcess::start(int timeoutMs)
{
    QStringList arguments{directory, QString::number(historyCapacity)};
    if (!configurationFile.isEmpty())
        arguments << configurationFile;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return false;
    // The wait for the line gets a fresh timeoutMs, so one call can last about twice that.
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    const QByteArray line = process.readLine().trimmed();
    if (!line.startsWith("port "))
        return false;
    // "port 40123" leaves "40123"; text that is no number gives 0, which counts as failure.
    listeningPort = quint16(line.mid(5).toUInt());
    return listeningPort != 0;
}

QString EngineHostProcess::errorText() const
{
    return process.errorString();
}
