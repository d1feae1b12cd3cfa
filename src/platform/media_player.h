#pragma once

#include <QObject>
#include <QString>

// A player of one sound file at a time: the operations the clock and the settings window
// need. `finished` reports the natural end of a track, `failed` (once a file) a file that
// cannot be played. Setting the file loads it, so that `play` starts at once. Without an audio
// device it plays nothing and never blocks.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    virtual void clear() = 0;
    virtual void setFileName(const QString &path) = 0;
    // Sets the file and readies it for a `play` that should start at once (a bell): decoded
    // ahead where the player can. By default the same as setFileName.
    virtual void prepare(const QString &path) { setFileName(path); }
    virtual QString fileName() const = 0;
    virtual void setVolume(double volume) = 0; // 0..1
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Stops and gives back what playing holds (decoder, sound stream); the next file makes it
    // again. The file name is forgotten.
    virtual void release() = 0;

signals:
    void finished();
    void failed();
};

// The program's player, owned by `parent`: the sound plays over Qt Multimedia in a helper process
// started for it (sound_process_player.h), so that the program itself loads no sound system.
MediaPlayer *makeQtMediaPlayer(QObject *parent);
