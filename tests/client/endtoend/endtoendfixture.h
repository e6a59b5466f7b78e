#ifndef TARVO_TEST_ENDTOENDFIXTURE_H
#define TARVO_TEST_ENDTOENDFIXTURE_H

#include "enginehostprocess.h"
#include "recordingsoundplayer.h"
#include "simulatedcodec.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class CallHistory;
class CodecWidget;
class TarvoManClt;
class TarvoWidget;

// The whole system on loopback: one simulated codec in this process, the
// server's engine in its own process with that codec as its device 1, and
// client windows made here, each in a directory of its own and with its
// call sounds on a recording player.
class EndToEndFixture
{
public:
    static constexpr unsigned deviceId = 1;
    static const QString restartPassword;
    static const QString codecName;

    EndToEndFixture();
    ~EndToEndFixture();

    // Starts the codec and the engine; false, with failure set, when either
    // does not come up.
    bool start();
    // A client window on the engine; null, with failure set, when its
    // directory cannot be written.
    TarvoManClt *addWindow();
    // Whether the window's panel of the device has finished its
    // initialisation: ready, nothing pending, its codec panel idle.
    bool isReady(int window) const;

    TarvoManClt *window(int index) const;
    TarvoWidget *panel(int window) const;
    // The panel of the device's codec 1.
    CodecWidget *codecPanel(int window) const;
    RecordingSoundPlayer &sounds(int window);
    // The server's call-history file as it stands.
    CallHistory history() const;
    // The requests of that kind the codec received, oldest first.
    QByteArrayList codecRequests(SimulatedCodec::Request kind) const;

    // The sound files the windows are configured with.
    QString incomingSound;
    QString hangupSound;
    QString failure;

    SimulatedCodec codec;
    QTemporaryDir serverDir;
    std::unique_ptr<EngineHostProcess> engine;

private:
    struct Client
    {
        QTemporaryDir dir;
        RecordingSoundPlayer sounds;
        std::unique_ptr<TarvoManClt> window;
    };

    bool writeServerConfiguration(const QString &path);
    bool writeFile(const QString &path, const QByteArray &contents);

    QTemporaryDir soundDir;
    // Last, so that the windows go before the engine and the codec.
    std::vector<std::unique_ptr<Client>> clients;
};

#endif // TARVO_TEST_ENDTOENDFIXTURE_H
