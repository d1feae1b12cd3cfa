#include "platform/media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// The Qt player and its audio output are made on first use and given back by `release`:
// making them connects to the sound system, and a player that has played holds its decoder
// and stream, which a resting program should not keep.
class QtMediaPlayer final : public MediaPlayer {
public:
    using MediaPlayer::MediaPlayer;
    ~QtMediaPlayer() override { delete player_; }

    void clear() override
    {
        if (player_) {
            player_->stop();
            player_->setSource(QUrl());
        }
        file_.clear();
    }
    void setFileName(const QString &path) override
    {
        file_ = path;
        failedReported_ = false;
        // Setting the source loads and prerolls the file: play() then only starts the stream.
        player()->setSource(QUrl::fromLocalFile(path));
    }
    QString fileName() const override { return file_; }
    void setVolume(double volume) override
    {
        volume_ = float(volume);
        if (player_)
            player_->audioOutput()->setVolume(volume_);
    }
    void play() override { player()->play(); }
    void stop() override
    {
        if (player_)
            player_->stop();
    }
    bool isPlaying() const override { return player_ && player_->playbackState() == QMediaPlayer::PlayingState; }
    void release() override
    {
        file_.clear();
        if (!player_)
            return;
        // Released from its own signal too (the end of a track): the player goes once the
        // event loop has left it.
        player_->disconnect(this);
        player_->stop();
        player_->deleteLater();
        player_ = nullptr;
    }

private:
    QMediaPlayer *player()
    {
        if (!player_) {
            player_ = new QMediaPlayer;
            // A child of the player, so it outlives the player that plays through it.
            auto *output = new QAudioOutput(player_);
            output->setVolume(volume_);
            player_->setAudioOutput(output);
            connect(player_, &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onStatus);
            connect(player_, &QMediaPlayer::errorOccurred, this, &QtMediaPlayer::onError);
        }
        return player_;
    }
    void onStatus(QMediaPlayer::MediaStatus status)
    {
        if (status == QMediaPlayer::EndOfMedia)
            emit finished();
        else if (status == QMediaPlayer::InvalidMedia)
            reportFailure();
    }
    void onError(QMediaPlayer::Error error, const QString &)
    {
        if (error != QMediaPlayer::NoError)
            reportFailure();
    }
    // A file that cannot be played reports both a status and an error: one failure a file.
    void reportFailure()
    {
        if (failedReported_)
            return;
        failedReported_ = true;
        emit failed();
    }

    QMediaPlayer *player_ = nullptr;
    QString file_;
    float volume_ = 1.0f;
    bool failedReported_ = false;
};

} // namespace

MediaPlayer *makeQtMediaPlayer(QObject *parent)
{
    return new QtMediaPlayer(parent);
}
