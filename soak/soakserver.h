#ifndef TARVO_SOAKSERVER_H
#define TARVO_SOAKSERVER_H

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// The real server program as an operator installs it: a copy of the
// executable in a scratch directory, its configuration file beside it, and
// the process started, stopped with SIGTERM and measured from /proc.
class SoakServer
{
public:
    explicit SoakServer(const QString &program);
    ~SoakServer();

    bool isValid() const { return directory.isValid(); }
    QString path() const { return directory.path(); }
    QString filePath(const QString &name) const { return directory.filePath(name); }
    quint16 port() const { return listeningPort; }

    // Writes TarvoManSvr.xml with one device per codec port on 127.0.0.1.
    bool configure(const std::vector<quint16> &codecPorts, int historyCapacity);
    // Starts the program and waits until it takes operator links; false with
    // a reason in error().
    bool start(int timeoutMs);
    // SIGTERM, then waits for the end; true when it ended by itself with 0.
    bool stop(int timeoutMs);
    bool isRunning() const;
    qint64 pid() const { return process.processId(); }

    // Resident memory in KiB and open descriptors, from /proc; -1 when gone.
    qint64 residentKiB() const;
    int openDescriptors() const;
    // The text of every log file the server wrote.
    QString logText() const;
    QString error() const { return lastError; }
    // The scratch directory stays after the run, logs and files for a look.
    void keepDirectory() { directory.setAutoRemove(false); }

private:
    QTemporaryDir directory;
    QString executable;
    quint16 listeningPort = 0;
    QProcess process;
    QString lastError;
};

#endif // TARVO_SOAKSERVER_H
