#include "platform/media_player.h"

#include "platform/sound_process_player.h"

MediaPlayer *makeQtMediaPlayer(QObject *parent)
{
    return new SoundProcessPlayer(parent);
}
