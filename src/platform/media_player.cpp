#include "platform/media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

namespace {

// The Qt player and its audio output are made on first use: making them connects to the sound
// system, which would otherwise cost every start-up for players that may never play.
class QtMediaPlayer final : public MediaPlayer {
public:
    using MediaPlayer::MediaPlayer;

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
        player()->setSource(QUrl::fromLocalFile(path));
    }
    QString fileName() const override { return file_; }
    void setVolume(double volume) override
    {
        volume_ = float(volume);
        if (output_)
            output_->setVolume(volume_);
    }
    void play() override { player()->play(); }
    void stop() override
    {
        if (player_)
            player_->stop();
    }
    bool isPlaying() const override { return player_ && player_->playbackState() == QMediaPlayer::PlayingState; }

private:
    QMediaPlayer *player()
    {
        if (!player_) {
            output_ = std::make_unique<QAudioOutput>();
            output_->setVolume(volume_);
            player_ = std::make_unique<QMediaPlayer>();
            player_->setAudioOutput(output_.get());
            connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onStatus);
            connect(player_.get(), &QMediaPlayer::errorOccurred, this, &QtMediaPlayer::onError);
        }
        return player_.get();
    }
    void onStatus(QMediaPlayer::MediaStatus status)
    {
        if (status == QMediaPlayer::EndOfMedia)
            emit finished();
        else if (status == QMediaPlayer::InvalidMedia)
            emit failed();
    }
    void onError(QMediaPlayer::Error error, const QString &)
    {
        if (error != QMediaPlayer::NoError)
            emit failed();
    }

    std::unique_ptr<QAudioOutput> output_; // outlives the player that plays through it
    std::unique_ptr<QMediaPlayer> player_;
    QString file_;
    float volume_ = 1.0f;
};

} // namespace

MediaPlayer *makeQtMediaPlayer(QObject *parent)
{
    return new QtMediaPlayer(parent);
}
