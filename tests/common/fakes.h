#pragma once

// Stand-ins for the program's outside world: a clock the test sets, and media players that
// record what they were asked to play instead of playing it.

#include "clock/wall_clock.h"
#include "sound/media_player.h"

#include <QMetaObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class FakeClock final : public WallClock {
public:
    QDateTime now() const override { return now_; }
    qint64 usecsSinceEpoch() const override { return now_.toMSecsSinceEpoch() * 1000; }
    void set(const QDateTime &now) { now_ = now; }
    void advanceSeconds(int seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_ = QDateTime(QDate(2026, 12, 21), QTime(8, 0)); // a Monday
};

class RecordingPlayer final : public MediaPlayer {
public:
    using MediaPlayer::MediaPlayer;

    void clear() override { file_.clear(); playing_ = false; }
    void setFileName(const QString &path) override
    {
        file_ = path;
        loaded << path;
    }
    // As the real player, what it finds out about a prepared file it tells from the event loop.
    void prepare(const QString &path) override
    {
        setFileName(path);
        if (unplayable.contains(path))
            failLater(Failure::File);
        else if (cannotSound)
            failLater(*cannotSound);
        else
            QMetaObject::invokeMethod(this, &MediaPlayer::prepared, Qt::QueuedConnection);
    }
    QString fileName() const override { return file_; }
    void setVolume(double volume) override { volume_ = volume; }
    void setOutput(const QString &name) override { output = name; }
    // A file it can play starts at once; one it cannot is reported from the event loop.
    void play() override
    {
        played << file_;
        playing_ = !unplayable.contains(file_) && !cannotSound;
        if (playing_)
            emit started();
        else
            failLater(unplayable.contains(file_) ? Failure::File : *cannotSound);
    }
    // Records how far ahead the sound was to be heard, then plays as `play` does.
    void playHeardAt(const QDeadlineTimer &heardAt) override
    {
        heardInMs << (heardAt.remainingTimeNSecs() + 500000) / 1000000;
        play();
    }
    void stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    int outputLatencyMs() const override { return latencyMs; }
    void release() override
    {
        clear();
        ++releases;
    }

    // The track comes to its natural end.
    void endTrack()
    {
        playing_ = false;
        emit finished();
    }

    QStringList loaded;     // every file set, in order
    QStringList played;     // the file of every play()
    QList<qint64> heardInMs; // of every playHeardAt, how long from it the sound was to be heard
    QStringList unplayable; // files that do not decode
    std::optional<Failure> cannotSound; // nothing sounds, for this reason
    int releases = 0;
    double volume_ = -1;
    int latencyMs = -1; // the sound server's, as a real player measures it (-1: not yet)
    QString output; // the output set last, "" for the default

private:
    void failLater(Failure why)
    {
        QMetaObject::invokeMethod(this, [this, why] { emit failed(why); }, Qt::QueuedConnection);
    }

    QString file_;
    bool playing_ = false;
};

// Makes recording players and keeps them in creation order: the widget's announcement and
// music players come first, then the settings window's preview player.
struct RecordingPlayers {
    std::vector<RecordingPlayer *> made;
    auto factory()
    {
        return [this](QObject *parent) -> MediaPlayer * {
            auto *player = new RecordingPlayer(parent);
            made.push_back(player);
            return player;
        };
    }
};
