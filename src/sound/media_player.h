#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

// A player of one sound file at a time: the operations the clock and the settings window
// need. A prepared file reports `prepared` once it is known to decode and to have somewhere to
// sound; `started` reports that a sound really began to play, `finished` its natural end,
// `failed` (once a file) why it cannot be played. Without an audio device it plays nothing,
// says so and never blocks.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // Why a sound is not heard: the file does not decode; there is nowhere to play it (no
    // sound server, no audio device); the player itself cannot run (its helper program is
    // missing, cannot start or broke off).
    enum class Failure { File, Output, Player };
    Q_ENUM(Failure)
    // What the player found out about the output a sound goes to: the chosen one is gone and
    // the default plays instead (detail: the chosen name); it is muted (detail: its
    // description); it is below a tenth of its volume (detail: the percent); it was turned on
    // and up for a bell (detail: its description), and put back afterwards.
    enum class OutputNotice { Gone, Muted, Quiet, Raised, Restored };
    Q_ENUM(OutputNotice)

    // The name under which the player plays the short bell built into it: no file is needed.
    static QString builtInBell() { return QStringLiteral(":built-in-bell"); }

    using QObject::QObject;
    ~MediaPlayer() override = default;

    virtual void clear() = 0;
    virtual void setFileName(const QString &path) = 0;
    // Sets the file and readies it for a `play` that should start at once (a bell): decoded
    // ahead, answered by `prepared` or `failed`.
    virtual void prepare(const QString &path) = 0;
    virtual QString fileName() const = 0;
    virtual void setVolume(double volume) = 0; // 0..1
    virtual void play() = 0;
    // Plays a prepared sound so that it is heard at `heardAt`, which the player keeps to by its
    // own means (the output latency is its to allow for). A player that cannot time its sound
    // plays it at once, as a moment already past does.
    virtual void playHeardAt(const QDeadlineTimer &heardAt)
    {
        Q_UNUSED(heardAt);
        play();
    }
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Stops and gives back what playing holds (decoder, sound stream); the next file makes it
    // again. The file name is forgotten.
    virtual void release() = 0;
    // How long the sound server takes from a prepared sound let go to its being heard, in ms, as
    // last measured: when a prepared sound's stream was ready (then `outputLatencyMeasured`), or
    // as it played; -1 while it is not known.
    virtual int outputLatencyMs() const { return -1; }
    // The sound server's output the next file plays to, by its stable name; "" for the server's
    // default at the time. A player without outputs of its own ignores it.
    virtual void setOutput(const QString &name) { Q_UNUSED(name); }
    // For a prepared file (a bell): a muted output, or one below `volume` (0..1), is turned on and
    // up to it while the file plays and put back afterwards; 0 leaves the output as it is.
    virtual void setRaiseOutput(double volume) { Q_UNUSED(volume); }

signals:
    void prepared();
    void started();
    void finished();
    void failed(MediaPlayer::Failure why);
    void outputNotice(MediaPlayer::OutputNotice notice, const QString &detail);
    // The latency was measured ahead of a prepared sound, before it is played.
    void outputLatencyMeasured();
};

// The program's player, owned by `parent`: the sound plays over Qt Multimedia in a helper process
// started for it (sound_process_player.h), so that the program itself loads no sound system.
MediaPlayer *makeQtMediaPlayer(QObject *parent);
