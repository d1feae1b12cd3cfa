#pragma once

#include "sound/media_player.h"

// The player over Qt Multimedia in this process, owned by `parent`: what the sound helper
// plays with.
MediaPlayer *makeInProcessPlayer(QObject *parent);
