#ifndef TARVO_CLIENT_EFFECTCALLSOUNDPLAYER_H
#define TARVO_CLIENT_EFFECTCALLSOUNDPLAYER_H

#include "callsoundplayer.h"

#include <QHash>
#include <QObject>

class QSoundEffect;

// The program's call sounds through the system's audio output, one loaded
// effect per file. Without an audio output nothing plays, and that is
// logged once.
class EffectCallSoundPlayer : public QObject, public CallSoundPlayer
{
    Q_OBJECT

public:
    explicit EffectCallSoundPlayer(QObject *parent = nullptr);
    ~EffectCallSoundPlayer() override;

    void play(const QString &path) override;

private:
    bool hasOutput() const;

    QHash<QString, QSoundEffect *> effects;
    mutable bool silentLogged = false;
};

#endif // TARVO_CLIENT_EFFECTCALLSOUNDPLAYER_H
