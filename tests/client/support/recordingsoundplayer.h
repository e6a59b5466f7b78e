#ifndef TARVO_TEST_RECORDINGSOUNDPLAYER_H
#define TARVO_TEST_RECORDINGSOUNDPLAYER_H

#include "callsoundplayer.h"

#include <QHash>
#include <QString>

// Counts the plays of each sound file instead of playing it.
class RecordingSoundPlayer : public CallSoundPlayer
{
public:
    void play(const QString &path) override;

    // How often the file was played.
    int count(const QString &path) const { return plays.value(path); }

    QHash<QString, int> plays;
};

#endif // TARVO_TEST_RECORDINGSOUNDPLAYER_H
