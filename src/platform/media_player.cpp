#include "platform/media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {

class QtMediaPlayer final : public MediaPlayer {
public:
    explicit QtMediaPlayer(QObject *parent)
        : MediaPlayer(parent)
    {
        player_.setAudioOutput(&output_);
        connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onStatus);
        connect(&player_, &QMediaPlayer::errorOccurred, this, &QtMediaPlayer::onError);
    }

    void clear() override
    {
        player_.stop();
        player_.setSource(QUrl());
        file_.clear();
    }
    void setFileName(const QString &path) override
    {
        file_ = path;
        player_.setSource(QUrl::fromLocalFile(path));
    }
    QString fileName() const override { return file_; }
    void setVolume(double volume) override { output_.setVolume(float(volume)); }
    void play() override { player_.play(); }
    void stop() override { player_.stop(); }
    bool isPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }

private:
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

    QAudioOutput output_; // outlives the player that plays through it
    QMediaPlayer player_;
    QString file_;
};

} // namespace

MediaPlayer *makeQtMediaPlayer(QObject *parent)
{
    return new QtMediaPlayer(parent);
}
