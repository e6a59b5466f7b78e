#ifndef TARVO_CLIENT_CALLSOUNDPLAYER_H
#define TARVO_CLIENT_CALLSOUNDPLAYER_H

#include <QString>

// Plays a call sound file and returns at once.
class CallSoundPlayer
{
public:
    virtual ~CallSoundPlayer();
    virtual void play(const QString &path) = 0;
};

#endif // TARVO_CLIENT_CALLSOUNDPLAYER_H
