/*
 * Takes a bell from a list of candidate files to one `rung` signal, with the player's signals
 * driving the steps in between. `prepare` loads the first candidate and `ring` starts it; a file
 * that fails, before or after `ring`, moves `index_` on to the next. `held_` and `ringing_` tell
 * the player callbacks which phase they arrive in, so `prepare` has to come before `ring`.
 */
#include "model/bell_sound.h"

#include "log/event_log.h"

BellSound::BellSound(MediaPlayer *player, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent)
    , player_(player)
    , now_(std::move(now))
{
    connect(player_, &MediaPlayer::started, this, &BellSound::playerStarted);
    connect(player_, &MediaPlayer::failed, this, &BellSound::playerFailed);
    connect(player_, &MediaPlayer::finished, this, &BellSound::playerFinished);
    connect(player_, &MediaPlayer::outputNotice, this, &BellSound::outputNotice);
}

void BellSound::prepare(const QStringList &files, double volume)
{
    player_->clear();
    files_ = files;
    index_ = 0;
    cannot_.reset();
    volume_ = volume;
    held_ = true;
    ringing_ = false;
    tryFile();
}

// An empty list, or one whose files all failed while preparing, ends here as a silent bell. An
// output or player failure kept in `cannot_` does too, without another try.
void BellSound::ring(const QString &event, const QDateTime &due, const QDeadlineTimer &heardAt)
{
    held_ = false;
    ringing_ = true;
    event_ = event;
    due_ = due;
    if (cannot_) {
        rungSilent(soundFailureReason(*cannot_));
        return;
    }
    if (index_ >= files_.size()) {
        rungSilent(QStringLiteral("ни один звуковой файл не воспроизводится"));
        return;
    }
    player_->setVolume(volume_);
    player_->playHeardAt(heardAt);
}

void BellSound::ringNow(const QString &event, const QDateTime &due, const QStringList &files, double volume)
{
    prepare(files, volume);
    // A deadline of 0 ms has already expired, so the sound is due at once.
    ring(event, due, QDeadlineTimer(0));
}

void BellSound::setVolume(double volume)
{
    // Only stored here: the player gets it at the next `tryFile` or `ring`, and `prepare`
    // overwrites it.
    volume_ = volume;
}

void BellSound::setOutput(const QString &name, double raiseTo)
{
    player_->setOutput(name);
    player_->setRaiseOutput(raiseTo);
}

void BellSound::tryFile()
{
    if (index_ >= files_.size()) {
        if (ringing_)
            rungSilent(QStringLiteral("ни один звуковой файл не воспроизводится"));
        return;
    }
    player_->setVolume(volume_);
    player_->prepare(current());
    // A replacement found after `ring` starts without the deadline, as the bell is already due.
    if (ringing_)
        player_->play();
}

void BellSound::playerStarted()
{
    if (!ringing_)
        return;
    // Cleared so that a later failure of this sound is ignored and no second file starts.
    ringing_ = false;
    const qint64 lateMs = due_.msecsTo(now_());
    logBell(due_, event_, current(), lateMs);
    emit rung(event_, due_, true, lateMs);
}

void BellSound::playerFailed(MediaPlayer::Failure why)
{
    if (index_ >= files_.size() || (!held_ && !ringing_))
        return; // a sound that had started and broke off, or news of one given up
    if (why == MediaPlayer::Failure::File) {
        const QString file = current();
        // With two files, the first failure makes `index_` 1 and the second makes it 2, where
        // `current()` is an empty string and `tryFile` stops.
        ++index_;
        logSoundSkipped(file, current());
        emit fileDoesNotPlay(file, current());
        tryFile();
        return;
    }
    emit cannotSound(why);
    if (ringing_)
        rungSilent(soundFailureReason(why));
    else
        cannot_ = why;
}

void BellSound::playerFinished()
{
    // The player is given back between bells; one prepared for the next bell stays.
    if (!held_)
        player_->release();
}

void BellSound::rungSilent(const QString &why)
{
    ringing_ = false;
    // Once all files have failed, `index_` equals the size, so the last one is named; an empty
    // list gives -1, for which `value` returns an empty string.
    logBellSilent(due_, event_, files_.value(qMin(index_, files_.size() - 1)), why);
    player_->release();
    emit rung(event_, due_, false, 0);
}

QString soundFailureReason(MediaPlayer::Failure why)
{
    switch (why) {
    case MediaPlayer::Failure::Output:
        return QStringLiteral("нет звукового сервера или устройства вывода");
    case MediaPlayer::Failure::Player:
        return QStringLiteral("программа воспроизведения звука urokomer_sound не запускается");
    case MediaPlayer::Failure::File:
        break;
    }
    return QStringLiteral("файл не воспроизводится");
}

QString cannotSoundMessage(MediaPlayer::Failure why)
{
    if (why == MediaPlayer::Failure::Player)
        return QStringLiteral("Звонки не звучат: программа воспроизведения звука urokomer_sound не запускается. "
                              "Верните файл urokomer_sound в папку программы или установите программу заново.");
    return QStringLiteral("Звонки не звучат: нет звукового сервера или устройства вывода звука. "
                          "Проверьте, что звук в системе включён и колонки подключены.");
}
