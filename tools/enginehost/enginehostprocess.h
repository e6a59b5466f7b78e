#ifndef TARVO_ENGINEHOSTPROCESS_H
#define TARVO_ENGINEHOSTPROCESS_H

#include <QProcess>
#include <QString>

// Runs tarvo-enginehost on a directory and tells the port it listens on.
// The engine stops when this object goes.
class EngineHostProcess
{
public:
    // A configuration file, when given, brings devices, presets and the
    // restart password (its port is ignored).
    EngineHostProcess(const QString &program, const QString &directory, int historyCapacity = 100,
                      const QString &configurationFile = QString());
    ~EngineHostProcess();

    EngineHostProcess(const EngineHostProcess &) = delete;
    EngineHostProcess &operator=(const EngineHostProcess &) = delete;

    // Starts the engine and waits until it listens; false when it did not.
    bool start(int timeoutMs = 10000);
    quint16 port() const { return listeningPort; }
    QString errorText() const;

private:
    QProcess process;
    QString program;
    QString directory;
    int historyCapacity;
    QString configurationFile;
    quint16 listeningPort = 0;
};

#endif // TARVO_ENGINEHOSTPROCESS_H
