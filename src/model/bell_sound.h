#pragma once

#include "sound/media_player.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The sound of the clock's bells, one at a time, from the files it may come from to the log
// line that says whether it was heard. The files are tried in turn, ahead of the bell where
// there is time: one that does not decode gives way to the next, so what rings on the bell's
// second is the first file that plays. A bell is logged as started only once the player says
// its sound began; when nothing can sound (the player cannot run, no output) it is logged as
// silent, with the reason, and `cannotSound` says why.
class BellSound final : public QObject {
    Q_OBJECT
public:
    BellSound(MediaPlayer *player, std::function<QDateTime()> now, QObject *parent = nullptr);
    // The sound server's latency as the player last measured it, -1 while it is not known.
    int outputLatencyMs() const { return player_->outputLatencyMs(); }

    // Readies the first of `files` that plays, for `ring`; a sound still playing is cut off.
    void prepare(const QStringList &files, double volume);
    // True while `files` are prepared and not yet rung.
    bool holds(const QStringList &files) const { return held_ && files_ == files; }
    // Rings what is prepared so that it is heard at `heardAt`: `event` names the bell in the
    // log, `due` is its time.
    void ring(const QString &event, const QDateTime &due, const QDeadlineTimer &heardAt);
    // Prepares and rings at once: a bell that was not prepared ahead, the warning bell,
    // "Подать звонок".
    void ringNow(const QString &event, const QDateTime &due, const QStringList &files, double volume);
    void setVolume(double volume);
    // The output the next prepared sound goes to ("" for the default), and the volume a muted or
    // quiet output is raised to while it plays (0 for never).
    void setOutput(const QString &name, double raiseTo);

signals:
    // `file` does not decode: the next file was taken instead.
    void fileDoesNotPlay(const QString &file, const QString &instead);
    // No sound can be heard for `why` (MediaPlayer::Failure::Output or Player).
    void cannotSound(MediaPlayer::Failure why);
    // A bell rung has begun to sound (`heard`, `lateMs` after `due`) or has stayed silent.
    void rung(const QString &event, const QDateTime &due, bool heard, qint64 lateMs);
    // What the player found out about the output of the bell prepared or ringing.
    void outputNotice(MediaPlayer::OutputNotice notice, const QString &detail);

private:
    void tryFile();
    void playerStarted();
    void playerFailed(MediaPlayer::Failure why);
    void playerFinished();
    void rungSilent(const QString &why);
    QString current() const { return files_.value(index_); }

    MediaPlayer *player_;
    std::function<QDateTime()> now_;
    QStringList files_;
    qsizetype index_ = 0;                        // the file tried now
    std::optional<MediaPlayer::Failure> cannot_; // nothing can sound, found while preparing
    double volume_ = 1;
    bool held_ = false;    // prepared, not yet rung
    bool ringing_ = false; // rung, its start or failure not yet known
    QString event_;
    QDateTime due_;
};

// The words the log and the message use for why nothing sounds.
QString soundFailureReason(MediaPlayer::Failure why);
QString cannotSoundMessage(MediaPlayer::Failure why);
