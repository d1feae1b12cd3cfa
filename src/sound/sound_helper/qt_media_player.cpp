#include "sound/sound_helper/qt_media_player.h"

#include "sound/sound_helper/built_in_bell.h"
#include "sound/sound_helper/output_control.h"
#include "sound/sound_helper/streamed_track.h"

#include <QAudioDecoder>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

// The Qt player and its audio output are made on first use and given back by `release`:
// making them connects to the sound system, and a player that has played holds its decoder
// and stream, which a resting program should not keep.
//
// A prepared file (a bell) is streamed too: its stream is opened ahead and plays silence until
// `play` places the bell in it on its moment (streamed_track.h), so that the bell is heard as
// from a stream already open, on the sample the sound server's timing gives. A file
// the reader does not take, or a stream that fails before `play`, is decoded into memory ahead
// instead and played through an audio sink of its own: at `play` only its sound stream opens.
// (The media player cannot be readied instead: one loaded and left paused skips as much of
// the file as it waited.) A file not yet decoded at `play`, or one the decoder cannot read,
// goes to the media player.
//
// A prepared file reports `prepared` once it is known to decode and to have an output (its held
// stream is open, or it is decoded and the audio device takes it), else `failed` with the
// reason. The built-in bell is made in memory and played as a file is. `started`
// reports the sound let go to the sound server, or its first samples played.
//
// A file set to be played (the break music) is streamed (streamed_track.h): read in parts as it
// plays into a stream that holds two seconds. The media player, and an audio sink of this Qt
// version, feed their stream every 20 ms and their decoding threads wake as often: a track of
// music kept the helper awake some seventy times a second. Decoded ahead whole, a long track
// would cost its length in memory. A file the reader does not take goes to the media player.
//
// Each file is played to the output chosen for it while the sound server has it, else to the
// server's default of the moment: the output is looked up anew for every file, so one plugged
// in again is used again and a new default is followed. For a prepared file (a bell) the player
// says whether the output is muted or nearly silent, and, where asked, turns it on and up while
// the file plays and puts it back afterwards.
class QtMediaPlayer final : public MediaPlayer {
public:
    explicit QtMediaPlayer(QObject *parent)
        : MediaPlayer(parent)
    {
        letGoTimer_.setSingleShot(true);
        letGoTimer_.setTimerType(Qt::PreciseTimer);
        connect(&letGoTimer_, &QTimer::timeout, this, &QtMediaPlayer::play);
    }
    ~QtMediaPlayer() override
    {
        restoreOutput();
        dropDecoded();
        dropStream();
        delete player_;
    }

    void clear() override
    {
        letGoTimer_.stop();
        restoreOutput();
        dropDecoded();
        dropStream();
        if (player_) {
            player_->stop();
            player_->setSource(QUrl());
        }
        file_.clear();
        streamed_ = false;
    }
    void setFileName(const QString &path) override
    {
        letGoTimer_.stop();
        restoreOutput();
        dropDecoded();
        dropStream();
        if (player_) {
            player_->stop();
            player_->setSource(QUrl());
        }
        file_ = path;
        failedReported_ = false;
        streamed_ = true;
        findOutput(false);
    }
    void prepare(const QString &path) override
    {
        clear();
        file_ = path;
        failedReported_ = false;
        streamed_ = true; // played again after a stop, it streams from the start
        findOutput(true);
        if (!openTrack()) {
            prepareDecoded();
            return;
        }
        track_->prepare(volume_);
    }
    QString fileName() const override { return file_; }
    int outputLatencyMs() const override { return latencyUs_ < 0 ? -1 : int((latencyUs_ + 500) / 1000); }
    void setVolume(double volume) override
    {
        volume_ = float(volume);
        if (player_)
            player_->audioOutput()->setVolume(volume_);
        if (sink_)
            sink_->setVolume(volume_);
        // A held track has read nothing of its file yet: the bell is read at the new volume.
        if (track_)
            track_->setVolume(volume_);
    }
    void play() override
    {
        beginPlaying();
        if (track_ && !trackPlaying_) {
            trackPlaying_ = true;
            track_->play();
            return;
        }
        if (sink_ && decoded_) {
            pcmDevice_.close();
            pcmDevice_.setBuffer(&pcm_);
            pcmDevice_.open(QIODevice::ReadOnly);
            sink_->setVolume(volume_);
            sink_->start(&pcmDevice_);
            return;
        }
        if (streamed_) {
            startStream();
            return;
        }
        // Not ready in time, or not for the sink: the media player plays it, where it can sound.
        if (!hasOutput())
            return;
        if (!player_ || player_->source() != QUrl::fromLocalFile(file_))
            player()->setSource(QUrl::fromLocalFile(file_));
        player()->audioOutput()->setDevice(outputDevice());
        player()->play();
    }
    // A held track is placed on its moment by the sound server's timing, however busy this
    // thread is; any other sound waits for its moment, less the latency, on a timer here.
    void playHeardAt(const QDeadlineTimer &heardAt) override
    {
        const qint64 heardInUs = heardAt.remainingTimeNSecs() / 1000;
        const qint64 letGoInUs = heardInUs - qMax<qint64>(latencyUs_, 0);
        if (track_ && !trackPlaying_) {
            beginPlaying();
            trackPlaying_ = true;
            track_->play(heardInUs);
        } else if (letGoInUs >= 1000) {
            letGoTimer_.start(int(letGoInUs / 1000));
        } else {
            play();
        }
    }
    void stop() override
    {
        letGoTimer_.stop();
        restoreOutput();
        dropStream();
        if (sink_)
            sink_->stop();
        if (player_)
            player_->stop();
    }
    bool isPlaying() const override
    {
        return (sink_ && sink_->state() == QAudio::ActiveState) || (track_ && trackPlaying_)
            || (player_ && player_->playbackState() == QMediaPlayer::PlayingState);
    }
    void release() override
    {
        letGoTimer_.stop();
        restoreOutput();
        dropDecoded();
        dropStream();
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

    void setOutput(const QString &name) override { output_ = name; }
    void setRaiseOutput(double volume) override { raiseTo_ = volume; }

private:
    void beginPlaying()
    {
        letGoTimer_.stop();
        failedReported_ = false; // each play answers whether it sounds
        startedReported_ = false;
        raiseOutput();
    }
    // Where the set file plays: the chosen output while the server has it, else its default.
    // A prepared file's output is kept, and said when it cannot be heard.
    void findOutput(bool prepared)
    {
        std::optional<OutputState> found = OutputControl::find(output_);
        if (!found && !output_.isEmpty()) {
            found = OutputControl::find(QString());
            if (found) // a server without the chosen output: it is gone
                emit outputNotice(OutputNotice::Gone, output_);
        }
        playsTo_ = found && !output_.isEmpty() && found->name == output_ ? output_.toUtf8() : QByteArray();
        found_ = prepared ? found : std::nullopt;
        if (!found_)
            return;
        if (found_->muted)
            emit outputNotice(OutputNotice::Muted, found_->description);
        else if (found_->volume < kQuietVolume)
            emit outputNotice(OutputNotice::Quiet, QString::number(qRound(found_->volume * 100)));
    }
    // The audio device of the output found for the file.
    QAudioDevice outputDevice() const
    {
        if (!playsTo_.isEmpty()) {
            for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
                if (device.id() == playsTo_)
                    return device;
            }
        }
        return QMediaDevices::defaultAudioOutput();
    }
    void raiseOutput()
    {
        if (raiseTo_ <= 0 || !found_ || raised_ || (!found_->muted && found_->volume >= raiseTo_))
            return;
        if (!OutputControl::set(found_->name, false, std::max(found_->volume, raiseTo_)))
            return;
        raised_ = found_;
        emit outputNotice(OutputNotice::Raised, found_->description);
    }
    // The output raised for the file is put back as it was.
    void restoreOutput()
    {
        if (!raised_)
            return;
        const OutputState was = *raised_;
        raised_.reset();
        OutputControl::restore(was);
        emit outputNotice(OutputNotice::Restored, was.description);
    }

    // Decoded into memory ahead, for an audio sink of its own.
    void prepareDecoded()
    {
        streamed_ = false;
        if (file_ == builtInBell()) {
            format_ = decodedFormat();
            pcm_ = builtInBellSamples(format_.sampleRate());
            decodingFinished();
            return;
        }
        decoder_ = new QAudioDecoder;
        connect(decoder_, &QAudioDecoder::bufferReady, this, &QtMediaPlayer::takeDecoded);
        connect(decoder_, &QAudioDecoder::finished, this, &QtMediaPlayer::decodingFinished);
        connect(decoder_, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, &QtMediaPlayer::decodingFailed);
        // Without a format of its own the decoder of this Qt version stops at its first buffer.
        decoder_->setAudioFormat(decodedFormat());
        decoder_->setSource(QUrl::fromLocalFile(file_));
        decoder_->start();
    }
    // The set file is streamed where the reader takes it, else the media player plays it.
    void startStream()
    {
        if (!openTrack()) {
            playByMediaPlayer();
            return;
        }
        trackPlaying_ = true;
        track_->start(volume_);
    }
    // A stream for the file, not yet started; false where the reader does not take the file.
    bool openTrack()
    {
        dropStream();
        track_ = file_ == builtInBell() ? StreamedTrack::openSamples(builtInBellSamples(kBellRate), kBellRate, 2)
                                        : StreamedTrack::open(file_);
        if (!track_)
            return false;
        track_->setOutput(playsTo_);
        connect(track_.get(), &StreamedTrack::finished, this, [this] {
            takeLatency(track_->outputLatencyUs());
            restoreOutput();
            dropStream();
            emit finished();
        });
        connect(track_.get(), &StreamedTrack::failed, this, &QtMediaPlayer::trackFailed);
        // Held ready, the track knows how long its sound takes to be heard: even the first bell
        // is placed by it.
        connect(track_.get(), &StreamedTrack::ready, this, [this] {
            takeLatency(track_->outputLatencyUs());
            emit prepared();
            if (latencyUs_ >= 0)
                emit outputLatencyMeasured();
        });
        connect(track_.get(), &StreamedTrack::started, this, &QtMediaPlayer::reportStarted);
        return true;
    }
    void takeLatency(qint64 latencyUs)
    {
        if (latencyUs >= 0)
            latencyUs_ = latencyUs;
    }
    // A sound server that cannot be reached or breaks off: a playing track goes on in the media
    // player; a held one is decoded ahead for the audio sink instead.
    void trackFailed()
    {
        if (trackPlaying_) {
            playByMediaPlayer();
            return;
        }
        dropStream();
        prepareDecoded();
    }
    // Not reported here: the media player tries the file and reports what it finds.
    void playByMediaPlayer()
    {
        dropStream();
        streamed_ = false;
        if (!hasOutput())
            return;
        player()->setSource(QUrl::fromLocalFile(file_));
        player()->audioOutput()->setDevice(outputDevice());
        player()->play();
    }
    void dropStream()
    {
        if (track_)
            track_->disconnect(this);
        track_.reset();
        trackPlaying_ = false;
    }
    static QAudioFormat decodedFormat()
    {
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Int16);
        format.setSampleRate(48000);
        format.setChannelCount(2);
        return format;
    }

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
            connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
                if (position > 0)
                    reportStarted();
            });
        }
        return player_;
    }
    void takeDecoded()
    {
        const QAudioBuffer buffer = decoder_->read();
        if (!buffer.isValid())
            return;
        if (!format_.isValid())
            format_ = buffer.format();
        if (buffer.format() == format_)
            pcm_.append(buffer.constData<char>(), buffer.byteCount());
        // A long file (a song set as the bell) decodes: the media player plays it.
        if (pcm_.size() > kMaxDecodedBytes) {
            dropDecoder();
            pcm_.clear();
            pcm_.squeeze();
            if (hasOutput())
                emit prepared();
        }
    }
    // Also for the built-in bell, made in memory.
    void decodingFinished()
    {
        dropDecoder();
        if (pcm_.isEmpty()) { // nothing in it is sound
            reportFailure(Failure::File);
            return;
        }
        if (!hasOutput())
            return;
        const QAudioDevice device = outputDevice();
        if (device.isFormatSupported(format_)) {
            decoded_ = true;
            sink_ = new QAudioSink(device, format_);
            connect(sink_, &QAudioSink::stateChanged, this, &QtMediaPlayer::onSinkState);
        } // else the media player plays it
        emit prepared();
    }
    void decodingFailed()
    {
        dropDecoder();
        pcm_.clear();
        pcm_.squeeze();
        reportFailure(Failure::File);
    }
    void dropDecoder()
    {
        if (!decoder_)
            return;
        decoder_->disconnect(this);
        decoder_->stop();
        decoder_->deleteLater();
        decoder_ = nullptr;
    }
    // Whether the sound system has an output to play to; a failure says so where not.
    bool hasOutput()
    {
        if (!QMediaDevices::defaultAudioOutput().isNull())
            return true;
        reportFailure(Failure::Output);
        return false;
    }
    void onSinkState(QAudio::State state)
    {
        if (state == QAudio::ActiveState) {
            reportStarted();
        } else if (state == QAudio::IdleState) { // the whole sound went out
            sink_->stop();
            restoreOutput();
            emit finished();
        } else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError
                   && sink_->error() != QAudio::UnderrunError) {
            reportFailure(Failure::Output);
        }
    }
    void dropDecoded()
    {
        if (decoder_) {
            decoder_->disconnect(this);
            decoder_->stop();
            decoder_->deleteLater();
            decoder_ = nullptr;
        }
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
            sink_->deleteLater();
            sink_ = nullptr;
        }
        pcmDevice_.close();
        pcm_.clear();
        pcm_.squeeze();
        format_ = QAudioFormat();
        decoded_ = false;
    }
    void onStatus(QMediaPlayer::MediaStatus status)
    {
        if (status == QMediaPlayer::EndOfMedia) {
            restoreOutput();
            emit finished();
        }
        else if (status == QMediaPlayer::InvalidMedia)
            reportFailure(Failure::File);
    }
    void onError(QMediaPlayer::Error error, const QString &)
    {
        if (error != QMediaPlayer::NoError)
            reportFailure(Failure::File); // its output was found there before it was given the file
    }
    // A file that cannot be played reports both a status and an error: one failure a file.
    void reportFailure(Failure why)
    {
        if (failedReported_)
            return;
        failedReported_ = true;
        emit failed(why);
    }
    void reportStarted()
    {
        if (startedReported_)
            return;
        startedReported_ = true;
        emit started();
    }

    static constexpr int kBellRate = 48000;
    static constexpr double kQuietVolume = 0.1; // below it an output is all but silent
    static constexpr qsizetype kMaxDecodedBytes = 60 * 48000 * 2 * 2; // a minute

    QMediaPlayer *player_ = nullptr;
    QAudioDecoder *decoder_ = nullptr; // while a prepared file is being decoded
    QAudioSink *sink_ = nullptr;       // once it is decoded
    QByteArray pcm_;
    QBuffer pcmDevice_;
    QAudioFormat format_;
    bool decoded_ = false;
    std::unique_ptr<StreamedTrack> track_; // while a file is streamed, or held ready to be
    bool trackPlaying_ = false;            // the track was started, not only held ready
    bool streamed_ = false;                // `play` streams the file
    QString file_;
    float volume_ = 1.0f;
    qint64 latencyUs_ = -1; // the sound server's, measured while a track last played
    QTimer letGoTimer_;     // a sound not held in a track, waiting for its moment
    QString output_;                     // the output chosen, "" for the default
    QByteArray playsTo_;                 // the output the file plays to, "" for the default
    double raiseTo_ = 0;                 // a bell's output is raised to this while it plays
    std::optional<OutputState> found_;   // a prepared file's output, as found
    std::optional<OutputState> raised_;  // the output as it was before it was raised
    bool failedReported_ = false;
    bool startedReported_ = false;
};

} // namespace

MediaPlayer *makeInProcessPlayer(QObject *parent)
{
    return new QtMediaPlayer(parent);
}
