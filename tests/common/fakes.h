#pragma once

// Stand-ins for the program's outside world: a clock the test sets, and media players that
// record what they were asked to play instead of playing it.

#include "platform/media_player.h"
#include "platform/wall_clock.h"

#include <QMetaObject>
#include <QStringList>

#include <memory>
#include <vector>

class FakeClock final : public WallClock {
public:
    QDateTime now() const override { return now_; }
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
    QString fileName() const override { return file_; }
    void setVolume(double volume) override { volume_ = volume; }
    void play() override
    {
        played << file_;
        playing_ = !unplayable.contains(file_);
        // As the real player, a file it cannot play is reported from the event loop.
        if (!playing_)
            QMetaObject::invokeMethod(this, &MediaPlayer::failed, Qt::QueuedConnection);
    }
    void stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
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
    QStringList unplayable; // files whose play() fails
    int releases = 0;
    double volume_ = -1;

private:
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
