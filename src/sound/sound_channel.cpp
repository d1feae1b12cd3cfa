#include "sound/sound_channel.h"

#include <QUrl>

QByteArray soundMessage(const QByteArray &word, const QString &argument)
{
    if (argument.isEmpty())
        return word + '\n';
    return word + ' ' + QUrl::toPercentEncoding(argument) + '\n';
}

std::optional<SoundMessage> SoundChannelReader::next()
{
    if (broken_)
        return std::nullopt;
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) {
        broken_ = buffer_.size() > kMaxSoundLine;
        return std::nullopt;
    }
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return SoundMessage{line, QString()};
    return SoundMessage{line.left(space), QUrl::fromPercentEncoding(line.mid(space + 1))};
}

const char *soundFailureWord(MediaPlayer::Failure why)
{
    return why == MediaPlayer::Failure::Output ? "output" : "file";
}

MediaPlayer::Failure soundFailureOf(const QString &word)
{
    return word == QLatin1String("output") ? MediaPlayer::Failure::Output : MediaPlayer::Failure::File;
}
