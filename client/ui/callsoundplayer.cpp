/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "callsoundplayer.h"

CallSoundPlayer::~CallSoundPlayer() = default;
