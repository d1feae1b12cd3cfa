/*
 * Writes and reads the one-line messages between the program and its sound helper. Arguments are
 * percent-encoded on the way out and decoded on the way in, which leaves the space and the line
 * break free as separators. The reader holds incoming bytes until a line is whole.
 */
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
        // Once set, this stays set, and every later call returns nothing.
        broken_ = buffer_.size() > kMaxSoundLine;
        return std::nullopt;
    }
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    // The first space parts word from argument: "file a%20b" gives "file" and "a b".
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

namespace {

// Read in both directions, so a notice added here can be both written and understood.
constexpr std::pair<MediaPlayer::OutputNotice, const char *> kNoticeWords[] = {
    {MediaPlayer::OutputNotice::Gone, "gone"},         {MediaPlayer::OutputNotice::Muted, "muted"},
    {MediaPlayer::OutputNotice::Quiet, "quiet"},       {MediaPlayer::OutputNotice::Raised, "raised"},
    {MediaPlayer::OutputNotice::Restored, "restored"},
};

} // namespace

const char *outputNoticeWord(MediaPlayer::OutputNotice notice)
{
    for (const auto &[known, word] : kNoticeWords) {
        if (known == notice)
            return word;
    }
    return "";
}

std::optional<MediaPlayer::OutputNotice> outputNoticeOf(const QString &word)
{
    for (const auto &[known, spelled] : kNoticeWords) {
        if (word == QLatin1String(spelled))
            return known;
    }
    return std::nullopt;
}
