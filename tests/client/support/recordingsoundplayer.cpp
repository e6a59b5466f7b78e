/*
 * Tallies play requests by path and makes no sound.
 */
#include "recordingsoundplayer.h"

void RecordingSoundPlayer::play(const QString &path)
{
    // A new path starts at 0, so its first play gives 1.
    plays[path] += 1;
}
