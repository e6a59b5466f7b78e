/*
 * Plays sound files by path, creating a QSoundEffect at the first use of each path and reusing it
 * afterwards. The output is checked on each call, so a missing one costs only that sound.
 */
#include "effectcallsoundplayer.h"

#include "log.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

EffectCallSoundPlayer::EffectCallSoundPlayer(QObject *parent)
    : QObject(parent)
{
}

EffectCallSoundPlayer::~EffectCallSoundPlayer() = default;

bool EffectCallSoundPlayer::hasOutput() const
{
    if (!QMediaDevices::defaultAudioOutput().isNull())
        return true;
    // The flag is mutable because this method is const, and it is not set back, so a later loss of
    // the output is not logged again.
    if (!silentLogged) {
        silentLogged = true;
        Log::info(QStringLiteral("Client::playSound(no audio output, call sounds are silent)"));
    }
    return false;
}

void EffectCallSoundPlayer::play(const QString &path)
{
    if (path.isEmpty() || !hasOutput())
        return;
    // A reference into the hash: a new path inserts a null pointer, and the assignment below fills
    // that same entry.
    QSoundEffect *&effect = effects[path];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(path));
    }
    effect->play();
}
