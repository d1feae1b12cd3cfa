// urokomer_sound: plays the program's sounds in a process of its own, so that the sound
// system's libraries, threads and decoders are only there while a sound is to be played. The
// program starts it for a bell or the break music and ends it when the sound is over; it talks
// to it over standard input and output (sound/sound_channel.h). One helper plays one file
// at a time: it loads and decodes a prepared file ahead, so that "play" starts it at once.
//
//   urokomer_sound
//   urokomer_sound --outputs     lists the sound server's outputs and ends
//
// The helper ends when told ("quit") or when its input closes: the program that started it has
// gone.

#include "platform/helper_input.h"
#include "sound/sound_channel.h"
#include "sound/sound_helper/output_control.h"
#include "sound/sound_helper/qt_media_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <unistd.h>

namespace {

class SoundHelper final : public QObject {
public:
    SoundHelper()
        : player_(makeInProcessPlayer(this))
    {
        QObject::connect(player_, &MediaPlayer::prepared, this, [this] { send("prepared"); });
        QObject::connect(player_, &MediaPlayer::started, this, [this] { send("started"); });
        // With the sound server's latency as measured, which the program lets the next bell go
        // that much ahead of its second by.
        QObject::connect(player_, &MediaPlayer::finished, this,
                         [this] { send("finished", QString::number(player_->outputLatencyMs())); });
        // Measured as a bell is held ready, so the program tells even the first bell in time.
        QObject::connect(player_, &MediaPlayer::outputLatencyMeasured, this,
                         [this] { send("latency", QString::number(player_->outputLatencyMs())); });
        QObject::connect(player_, &MediaPlayer::failed, this, [this](MediaPlayer::Failure why) {
            send("failed", QString::fromLatin1(soundFailureWord(why)));
        });
        QObject::connect(player_, &MediaPlayer::outputNotice, this,
                         [this](MediaPlayer::OutputNotice notice, const QString &detail) {
                             send("output", QString::fromLatin1(outputNoticeWord(notice)) + QLatin1Char(' ') + detail);
                         });
        // By its descriptor: each message goes out at once, not when a C buffer fills.
        out_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        QObject::connect(input_, &QSocketNotifier::activated, this, &SoundHelper::readInput);
    }

private:
    void readInput()
    {
        const std::optional<QByteArray> input = readStandardInput();
        if (!input) {
            quit(); // the program has gone
            return;
        }
        reader_.append(*input);
        while (const std::optional<SoundMessage> message = reader_.next()) {
            if (!handle(*message))
                return;
        }
        if (reader_.broken())
            quit();
    }

    // Carries out one message; false when the helper is to end.
    bool handle(const SoundMessage &message)
    {
        if (message.word == "quit") {
            quit();
            return false;
        }
        if (message.word == "prepare")
            player_->prepare(message.argument);
        else if (message.word == "file")
            player_->setFileName(message.argument);
        else if (message.word == "volume")
            player_->setVolume(qBound(0.0, message.argument.toDouble(), 1.0));
        else if (message.word == "output")
            player_->setOutput(message.argument);
        else if (message.word == "raise")
            player_->setRaiseOutput(qBound(0.0, message.argument.toDouble(), 1.0));
        else if (message.word == "play")
            play(message.argument);
        else if (message.word == "stop")
            player_->stop();
        else if (message.word == "clear")
            player_->clear();
        // "ping" and words of a newer program are only answered.
        send("ok");
        return true;
    }

    // At once, or timed to be heard at the moment the program gave, on the steady clock that
    // the program and the helper share.
    void play(const QString &heardAtNs)
    {
        bool timed = false;
        const qint64 at = heardAtNs.toLongLong(&timed);
        if (!timed) {
            player_->play();
            return;
        }
        QDeadlineTimer heardAt;
        heardAt.setPreciseDeadline(at / 1000000000, at % 1000000000, Qt::PreciseTimer);
        player_->playHeardAt(heardAt);
    }

    void quit()
    {
        input_->setEnabled(false);
        player_->release();
        QCoreApplication::quit();
    }

    void send(const QByteArray &word, const QString &argument = QString())
    {
        out_.write(soundMessage(word, argument));
    }

    MediaPlayer *player_;
    QFile out_;
    QSocketNotifier *input_ = nullptr;
    SoundChannelReader reader_;
};

// The outputs, one "sink" line each, to standard output.
int listOutputs()
{
    QFile out;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly);
    for (const OutputState &output : OutputControl::outputs())
        out.write(soundMessage("sink", output.name + QLatin1Char('\t') + output.description));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--outputs"))
        return listOutputs();
    makeStandardInputNonBlocking();
    SoundHelper helper;
    return QCoreApplication::exec();
}
