/*
 * Creates the sound player as a SoundProcessPlayer under the given parent.
 */
#include "sound/media_player.h"

#include "sound/sound_process_player.h"

MediaPlayer *makeQtMediaPlayer(QObject *parent)
{
    return new SoundProcessPlayer(parent);
}
