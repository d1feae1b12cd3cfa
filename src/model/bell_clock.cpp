/*
 * Runs the bells and the break music from the ticks of a timer. After the calendar and warning
 * steps, a tick passes the loaded times to decideTick(), whose decision sets the text, plays an
 * announcement, stops or starts music and may move on to the next scheme. The bell ahead is loaded
 * into its player early and used only if what it was chosen from is unchanged; otherwise one is
 * chosen and played at once. The music has its own player, whose signals lead from track to track.
 * tickFlags_ carries the state from tick to tick, and loading a scheme marks it.
 */
#include "model/bell_clock.h"

#include "clock/bell_times.h"
#include "clock/clock_tick.h"
#include "files/text_file.h"
#include "log/event_log.h"
#include "model/bell_sound.h"
#include "schemes/scheme_file.h"
#include "sound/media_player.h"

#include <QFileInfo>

BellClock::BellClock(const Parts &parts, QObject *parent)
    : QObject(parent)
    , programFolder_(parts.programFolder)
    , source_(parts.source)
    , settings_(parts.settings)
    , schemes_(parts.schemes)
    , status_(parts.status)
    , config_(parts.config)
    , clock_(parts.clock)
    , randomIndex_(parts.randomIndex)
{
    tick_ = new SecondTimer([this] { return now(); }, this);
    connect(tick_, &SecondTimer::timeout, this, &BellClock::tick);
    // The clock ticks while its status says so, whoever starts or stops it.
    connect(&status_, &ClockStatus::tickingChanged, this, [this](bool ticking) {
        if (ticking)
            tick_->start();
        else
            tick_->stop();
    });
    music_ = new QTimer(this);
    // The timer repeats, but it serves for one wait only: playNextBreakTrack() stops it first, and
    // later tracks follow from the player's signals.
    music_->setInterval(7000);
    connect(music_, &QTimer::timeout, this, &BellClock::playNextBreakTrack);
    // Bell and music get a player each, so clearing or releasing the music does not drop a bell
    // that is already loaded.
    bellSound_ = new BellSound(parts.makeMediaPlayer(this), [this] { return heardNow(); }, this);
    connect(bellSound_, &BellSound::fileDoesNotPlay, this, &BellClock::reportFileDoesNotPlay);
    connect(bellSound_, &BellSound::cannotSound, this, &BellClock::reportCannotSound);
    connect(bellSound_, &BellSound::rung, this, &BellClock::bellRung);
    // bellDue_ is read when the notice arrives, so it names the bell for which useOutput() was
    // last called.
    connect(bellSound_, &BellSound::outputNotice, this, [this](MediaPlayer::OutputNotice notice, const QString &detail) {
        reportOutput(notice, detail, bellDue_);
    });
    musicPlayer_ = parts.makeMediaPlayer(this);
    connect(musicPlayer_, &MediaPlayer::started, this, [this] { logTrackStarted(musicPlayer_->fileName()); });
    connect(musicPlayer_, &MediaPlayer::finished, this, &BellClock::trackEnded);
    connect(musicPlayer_, &MediaPlayer::failed, this, &BellClock::trackFailed);
    // The invalid time tells reportOutput() that the notice is about music and not a bell.
    connect(musicPlayer_, &MediaPlayer::outputNotice, this, [this](MediaPlayer::OutputNotice notice, const QString &detail) {
        reportOutput(notice, detail, QDateTime());
    });
    // The music that plays follows its volume as it is moved, and ends when its box is unticked.
    connect(&settings_, &Settings::changed, this, [this](Setting setting) {
        if (setting == Setting::musicVolume)
            musicPlayer_->setVolume(volume(Setting::musicVolume));
        if (setting == Setting::musicInBreaks && !settings_.flag(Setting::musicInBreaks))
            stopMusic();
    });
}

QString BellClock::path(const QString &relative) const
{
    return programFolder_ + QLatin1Char('/') + relative;
}

double BellClock::volume(Setting setting) const
{
    // Settings hold percent, players take a fraction: 42 becomes 0.42.
    return settings_.number(setting).value / 100.0;
}

void BellClock::loadScheme(const QString &name)
{
    const QString file = schemeFilePath(path(source_.folder()), name);
    QString error;
    const std::optional<QStringList> lines = readTextLines(file, config_.codepage, &error);
    logSchemeLoad(file, lines.has_value());
    // Neither a short file nor a missing one may leave the times of the scheme before it: a
    // scheme without a readable file has no bells.
    bellTimes_ = BellTimes();
    if (lines)
        readSchemeInto(bellTimes_, *lines);
    // A file read but without a bell in it (empty, cut, not a scheme at all) is a problem of
    // its own: the editor, which reads the same file, forgets only that it was unreadable.
    const QString withoutBells = QStringLiteral("without bells: ") + file;
    // The file's path and the "without bells" text are two separate problem keys. An unreadable
    // file leaves the second as it was, since nothing is known of its content; a readable one
    // settles the first, and only a lesson found in it settles both.
    if (!lines) {
        emit fileProblem(file, error);
    } else if (holdsAnyLesson(bellTimes_)) {
        emit fileProblemSolved(file);
        emit fileProblemSolved(withoutBells);
    } else {
        emit fileProblemSolved(file);
        logFileWithoutBells(file);
        emit fileProblem(withoutBells, schemeWithoutBellsMessage(file));
    }
    // Set after a failed load too, because the times have changed in that case as well: they are
    // now empty.
    tickFlags_.schemeJustLoaded = true;
}

void BellClock::restartOn(const QString &name)
{
    // The new times and the cleared state come before status_.start(), whose tickingChanged signal
    // starts the timer. In the other order a tick could still meet the former scheme's times.
    loadScheme(name);
    tickFlags_.lastState = NothingApplies;
    schoolDay_.reconsider();
    status_.start();
}

namespace {

// The place of an announcement's voices among the clock's three lists.
size_t voiceList(Announcement event)
{
    // The getter and the setter of the voice files both go through this mapping, so they agree on
    // the list. An announcement without a case of its own shares list 0 with the start of a
    // lesson.
    switch (event) {
    case Announcement::BreakStart:
        return 1;
    case Announcement::LessonsEnd:
        return 2;
    default:
        return 0;
    }
}

} // namespace

const QStringList &BellClock::voiceFiles(Announcement event) const
{
    return voices_[voiceList(event)];
}

void BellClock::setVoiceFiles(Announcement event, const QStringList &files)
{
    voices_[voiceList(event)] = files;
}

void BellClock::setMusicFiles(const QStringList &files)
{
    musicFiles_ = files;
    // -1 makes the next track number 0, the first of the new list.
    lastMusicTrack_ = -1;
}

int BellClock::leadMs() const
{
    const int latency = bellSound_ ? bellSound_->outputLatencyMs() : -1;
    // A latency of 0 is a known one and still gets both margins: 120 ms gives 120 + kTellAheadMs +
    // kLateMs. A negative latency means it is not known, and then there is no lead at all.
    return latency >= 0 ? latency + kTellAheadMs + SecondTimer::kLateMs : 0;
}

QDeadlineTimer BellClock::deadlineOf(const QDateTime &time) const
{
    // Worked out in microseconds from clock_, without the lead: at 07:59:59.750 a bell at 08:00 is
    // 250000 us away. A time already past gives 0, a deadline that has expired.
    const qint64 inUs = time.toMSecsSinceEpoch() * 1000 - clock_->usecsSinceEpoch();
    return QDeadlineTimer(std::chrono::microseconds(qMax<qint64>(inUs, 0)), Qt::PreciseTimer);
}

QDateTime BellClock::heardNow() const
{
    // A sound handed over now is heard one latency later: with 120 ms, 07:59:59.880 gives
    // 08:00:00.000. An unknown latency, which is negative, counts as 0 so that it cannot turn the
    // time back.
    return clock_->now().addMSecs(bellSound_ ? qMax(bellSound_->outputLatencyMs(), 0) : 0);
}

void BellClock::tick()
{
    // When the guard asks for silence, the tick is judged like the first one after a scheme was
    // loaded.
    if (tickGuard_.silent(now()))
        tickFlags_.schemeJustLoaded = true;
    followCalendar();
    ringWarningIfDue();
    followDayState();
}

void BellClock::reportState(const QString &text)
{
    // Goes out before the new text is set, so a directly connected receiver still finds the former
    // state in status_.
    emit stateReported();
    status_.setDayState(text);
    emit stripTextChanged(text);
}

void BellClock::followDayState()
{
    // Read once for the whole tick, so the weekday, the second and the bell's date belong to one
    // moment, even around midnight.
    const QDateTime time = now();
    const int d = schoolDay_.weekday(time.date());
    const int second = time.time().msecsSinceStartOfDay() / 1000;
    const ClockTexts texts{schemes_.nameAt(currentScheme_), schemes_.afterLessonsText(), schemes_.beforeLessonsText(),
                           lessonZero_};
    // On such a day no decision is made and no bell is prepared; tickFlags_ is left alone here.
    if (showDayWithoutLessons(texts.schemeName))
        return;

    const TickDecision decision = decideTick(tickFlags_, bellTimes_, d, second, texts, tickGuard_.offsetGain());
    // Has to be stored before the decision is carried out: moveToScheme() below sets
    // schemeJustLoaded in tickFlags_, and a later assignment would wipe it out.
    tickFlags_ = decision.next;
    if (!decision.report) {
        status_.setDayState(decision.text);
        prepareNextBell(time); // a lesson after a gap is made ready as any other bell
        return;
    }
    reportState(decision.text);
    // Music is stopped before the announcement is played, and the music of a break is started only
    // after the announcement has been handed over.
    if (decision.stopMusic)
        stopMusic();
    // Playing uses up what was prepared, so the bell after this one is prepared on a later tick.
    if (decision.sound != Announcement::None)
        playAnnouncement(decision.sound, time);
    else
        prepareNextBell(time);
    if (decision.breakMusic)
        startBreakMusic();
    // Comes last because it replaces the times this decision was made from. The list wraps around:
    // with three schemes, 3 is followed by 1.
    if (decision.moveOn && settings_.flag(Setting::schemesInTurn)) {
        const int next = currentScheme_ + 1 > schemeCount() ? 1 : currentScheme_ + 1;
        logMoveOn(next);
        moveToScheme(next);
    }
}

namespace {

// The sound chosen from `files` as the settings window's chooser selects it: the stored index,
// or the first file where the index is none of the list's (the chooser selects the first file
// when it is filled and keeps it for such an index).
QString chosenSound(const QStringList &files, const StoredNumber &index)
{
    // Without this return, at(0) below would reach into an empty list.
    if (files.isEmpty())
        return QString();
    const bool listed = index.value >= 0 && index.value < files.size();
    return QFileInfo(files.at(listed ? index.value : 0)).fileName();
}

} // namespace

// Builds a new snapshot of the settings at each call; stillChosen() compares it with the one a
// prepared bell was chosen by.
AnnouncementSettings BellClock::announcementSettings() const
{
    const auto choice = [this](Setting random, Setting index, const QStringList &files) {
        return AnnouncementChoice{settings_.flag(random), chosenSound(files, settings_.number(index)), files};
    };
    AnnouncementSettings chosen;
    chosen.on = settings_.flag(Setting::announcementsOn);
    chosen.voice = settings_.flag(Setting::voiceAnnouncements);
    const auto voices = [this](Announcement event) { return voiceFiles(event); };
    chosen.begin = choice(Setting::randomBeginSound, Setting::beginSoundIndex, voices(Announcement::LessonStart));
    chosen.breakStart = choice(Setting::randomBreakSound, Setting::breakSoundIndex, voices(Announcement::BreakStart));
    chosen.end = choice(Setting::randomEndSound, Setting::endSoundIndex, voices(Announcement::LessonsEnd));
    chosen.breakInsteadOfEnd = settings_.flag(Setting::endAsBreak);
    return chosen;
}

// Stores, next to the files, the settings, output, day and second they were chosen for, so that
// stillChosen() can later tell whether the choice holds. `at` is a second of the day.
BellClock::PreparedAnnouncement BellClock::chooseAnnouncement(Announcement sound, const QDate &day, int at)
{
    PreparedAnnouncement chosen;
    chosen.day = day;
    chosen.at = at;
    chosen.sound = sound;
    chosen.settings = announcementSettings();
    chosen.isLastScheme = isLastScheme();
    chosen.output = config_.bellOutput;
    // The choice may be a random one, and a missing file is reported on the way, so the result is
    // kept in prepared_ and not worked out again for a comparison.
    chosen.files = soundFiles(sound, chosen.settings, chosen.isLastScheme);
    chosen.file = chosen.files.value(0);
    const QFileInfo info(chosen.file);
    chosen.fileModified = info.lastModified();
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    chosen.fileSize = info.exists() ? info.size() : -1;
    return chosen;
}

bool BellClock::stillChosen(const PreparedAnnouncement &prepared, Announcement sound, const QDateTime &now) const
{
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    // The choice holds on its own day from the bell's second on, for kLateBellSeconds. With a bell
    // at 28800 (08:00), second 28799 is too early and 28800 + kLateBellSeconds is too late.
    if (prepared.sound != sound || prepared.day != now.date() || second < prepared.at
        || second - prepared.at >= kLateBellSeconds)
        return false;
    if (prepared.settings != announcementSettings() || prepared.isLastScheme != isLastScheme()
        || prepared.output != config_.bellOutput)
        return false;
    // A file replaced under the same name is noticed by its date or size. Only the first file of
    // the list is compared.
    const QFileInfo info(prepared.file);
    return info.lastModified() == prepared.fileModified && (info.exists() ? info.size() : -1) == prepared.fileSize;
}

void BellClock::prepareNextBell(const QDateTime &now)
{
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    const std::optional<NextBell> next = nextBell(bellTimes_, schoolDay_.weekday(now.date()), second);
    // Nothing is loaded for a change without a sound, or for a bell still more than
    // kPrepareSeconds away.
    if (!next || next->sound == Announcement::None || next->at - second > kPrepareSeconds)
        return;
    // Chosen once; chosen again only when what it was chosen from has changed since.
    const QDateTime atBell = now.addSecs(next->at - second);
    // Asked for the bell's own time and not for now, since stillChosen() refuses a second before
    // the bell. At 08:29:30 a bell at 08:30 gives atBell 30 seconds ahead.
    if (prepared_.loaded && stillChosen(prepared_, next->sound, atBell))
        return;
    prepared_ = chooseAnnouncement(next->sound, now.date(), next->at);
    if (prepared_.files.isEmpty())
        return;
    // The output is chosen before the files are loaded, and the bell's minute is what notices
    // about that output will name.
    useOutput(config_.bellOutput, minuteOf(atBell));
    bellSound_->prepare(prepared_.files, volume(Setting::announcementVolume));
    // Set only once the player has been given the files; playAnnouncement() relies on it.
    prepared_.loaded = true;
}

// Looks no further than the day of `now`, so the list may be shorter than `count`, or empty.
QList<QDateTime> BellClock::nextSoundingBells(const QDateTime &now, int count) const
{
    QList<QDateTime> bells;
    if (!settings_.flag(Setting::announcementsOn) || schoolDay_.noLessons(now.date()))
        return bells;
    const int d = schoolDay_.weekday(now.date());
    int second = now.time().msecsSinceStartOfDay() / 1000;
    while (bells.size() < count) {
        const std::optional<NextBell> next = nextBell(bellTimes_, d, second);
        // Each round has to move on in time. A bell that is not later than the last one would keep
        // the loop going forever.
        if (!next || next->at <= second)
            break;
        // A change without a sound is left out of the list, but the search still goes on from its
        // second.
        if (next->sound != Announcement::None)
            bells << QDateTime(now.date(), QTime(0, 0).addSecs(next->at));
        second = next->at;
    }
    return bells;
}

QDateTime BellClock::minuteOf(const QDateTime &time)
{
    // Cuts off seconds and milliseconds: a tick at 08:30:02.350 still rings and names the bell of
    // 08:30.
    return QDateTime(time.date(), QTime(time.time().hour(), time.time().minute()));
}

void BellClock::playAnnouncement(Announcement event, const QDateTime &now)
{
    // holds() is asked as well, because the player may have been given other files since the bell
    // was prepared.
    const bool ready = prepared_.loaded && stillChosen(prepared_, event, now) && bellSound_->holds(prepared_.files);
    // A prepared bell is good for one ring, whichever way is taken below.
    prepared_.loaded = false;
    if (ready) {
        // The sound is loaded already, so it only has to wait for the exact minute. For a late
        // tick the deadline has expired.
        bellSound_->ring(announcementName(event), minuteOf(now), deadlineOf(minuteOf(now)));
        return;
    }
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    // Nothing usable is ready, so the files are chosen for this very second and played without a
    // deadline.
    prepared_ = chooseAnnouncement(event, now.date(), second);
    if (prepared_.files.isEmpty())
        return;
    useOutput(config_.bellOutput, minuteOf(now));
    bellSound_->ringNow(announcementName(event), minuteOf(now), prepared_.files, volume(Setting::announcementVolume));
}

bool BellClock::soundFileIsThere(const QString &file)
{
    // A folder of that name counts as missing too.
    if (QFileInfo(file).isFile())
        return true;
    emit fileProblem(file, QStringLiteral("Нет звукового файла ") + file
                               + QStringLiteral(": звук не воспроизводится. Верните файл на место."));
    return false;
}

QStringList BellClock::soundFiles(Announcement sound, const AnnouncementSettings &settings, bool isLastScheme)
{
    QStringList files = announcementFiles(sound, settings, isLastScheme, programFolder_, randomIndex_);
    // An empty choice stays empty: the built-in bell stands in for files that are missing, not for
    // an announcement that has none.
    if (files.isEmpty())
        return files;
    // Only the chosen file is missed aloud: a school may well have removed the files it does
    // not use, and the ones left over are only a stand-in for it.
    const QString chosen = files.first();
    // `chosen` is a copy because removeIf() shifts the list's elements while the lambda still
    // compares with it.
    files.removeIf([&](const QString &file) { return file == chosen ? !soundFileIsThere(file) : !QFileInfo(file).isFile(); });
    // Comes last, so it is reached after the school's own files. With "a.mp3" missing and "b.mp3"
    // there, the list is "b.mp3" and then the built-in bell.
    files << MediaPlayer::builtInBell();
    return files;
}

void BellClock::reportFileDoesNotPlay(const QString &file, const QString &instead)
{
    if (file == MediaPlayer::builtInBell())
        return; // not a file of the school's to replace; the log says that nothing sounded
    QString outcome = QStringLiteral("вместо него звучит ") + instead;
    if (instead == MediaPlayer::builtInBell())
        outcome = QStringLiteral("вместо него звучит встроенный звонок");
    else if (instead.isEmpty())
        outcome = QStringLiteral("звук не воспроизводится");
    emit fileProblem(file, QStringLiteral("Звуковой файл ") + file + QStringLiteral(" не воспроизводится: ") + outcome
                               + QStringLiteral(". Замените файл."));
}

void BellClock::reportCannotSound(MediaPlayer::Failure why)
{
    // Once a day for each cause: the message window is not for every bell.
    const QString key = QStringLiteral("sound/%1/%2").arg(int(why)).arg(now().date().toString(Qt::ISODate));
    emit fileProblem(key, cannotSoundMessage(why));
}

void BellClock::ringSound(const QString &event, const QDateTime &due, const QStringList &files, const QString &output)
{
    prepared_.loaded = false; // the next bell's prepared sound leaves the player
    if (files.isEmpty())
        return;
    useOutput(output, due);
    bellSound_->ringNow(event, due, files, volume(Setting::announcementVolume));
}

void BellClock::useOutput(const QString &output, const QDateTime &due)
{
    // Set before the output is, so that a notice sent during setOutput() already names this bell.
    bellDue_ = due;
    // The second argument is the announcement volume as a fraction, or 0 when the output is not to
    // be raised.
    bellSound_->setOutput(output, config_.raiseOutputForBells ? volume(Setting::announcementVolume) : 0);
}

void BellClock::reportOutput(MediaPlayer::OutputNotice notice, const QString &detail, const QDateTime &bellDue)
{
    // For music the time is invalid and this text is empty; only the Gone case tells the two
    // apart.
    const QString bell = bellDue.time().toString(QStringLiteral("H:mm"));
    switch (notice) {
    case MediaPlayer::OutputNotice::Gone:
        logSoundOutput(QStringLiteral("устройство вывода %1 не подключено: %2 звучит на устройстве по умолчанию")
                           .arg(detail, bellDue.isValid() ? QStringLiteral("звонок в ") + bell : QStringLiteral("музыка")));
        return;
    case MediaPlayer::OutputNotice::Muted:
    case MediaPlayer::OutputNotice::Quiet:
        reportSilentOutput(notice == MediaPlayer::OutputNotice::Muted, detail, bell);
        return;
    case MediaPlayer::OutputNotice::Raised:
        logSoundOutput(QStringLiteral("звук устройства вывода «%1» включён для звонка в %2").arg(detail, bell));
        return;
    case MediaPlayer::OutputNotice::Restored:
        logSoundOutput(QStringLiteral("звук устройства вывода «%1» возвращён как был после звонка в %2").arg(detail, bell));
        return;
    }
}

void BellClock::reportSilentOutput(bool muted, const QString &detail, const QString &bell)
{
    // The last "%" has no digit after it, so arg() leaves it as a percent sign: "3" gives "3 %".
    const QString state = muted ? QStringLiteral("звук устройства вывода «%1» выключен").arg(detail)
                                : QStringLiteral("громкость устройства вывода %1 %").arg(detail);
    // The output will be raised for the bell, so the log line is enough and the user gets no
    // message.
    if (config_.raiseOutputForBells) {
        logSoundOutput(QStringLiteral("звонок в %1: %2; звук будет включён на время звонка").arg(bell, state));
        return;
    }
    logSoundOutput(QStringLiteral("звонок в %1 не будет слышен: %2").arg(bell, state));
    // Once a day: the message window is not for every bell.
    const QString key = QStringLiteral("sound/output/") + now().date().toString(Qt::ISODate);
    // The key holds the day but not the cause, so a muted and a quiet output share it, while
    // reportCannotSound() has a key for each cause.
    emit fileProblem(key, muted ? QStringLiteral("Звук компьютера выключен: звонок в %1 не будет слышен. Включите звук.").arg(bell)
                                : QStringLiteral("Звук компьютера почти выключен (громкость %1 %): звонок в %2 не будет слышен. "
                                                 "Сделайте звук громче.")
                                      .arg(detail, bell));
}

void BellClock::stopMusic()
{
    if (!breakMusicOn_)
        return;
    // Cleared before the player is released: a signal that arrives from the stopped track then
    // finds the music off and starts no other one.
    breakMusicOn_ = false;
    music_->stop();
    musicPlayer_->release();
}

void BellClock::startBreakMusic()
{
    // Music that is already on goes on; its wait and its count of failures do not begin again.
    if (!settings_.flag(Setting::musicInBreaks) || breakMusicOn_)
        return;
    breakMusicOn_ = true;
    musicStage_ = MusicStage::TrackDue;
    // Failures of an earlier break do not count, so the tracks are tried again in this one.
    failedTracks_ = 0;
    music_->start(); // the first track 7 s into the break
}

void BellClock::playNextBreakTrack()
{
    music_->stop();
    const int count = musicTrackCount();
    if (count > 0 && musicStage_ == MusicStage::TrackDue) {
        // The position outlives the break, so the next break goes on with the next track. With
        // three tracks, 2 is followed by 0.
        lastMusicTrack_ = lastMusicTrack_ + 1 > count - 1 ? 0 : lastMusicTrack_ + 1;
        // Output, file and volume are set before play(), so the track starts with them.
        musicPlayer_->clear();
        musicPlayer_->setOutput(config_.musicOutput);
        musicPlayer_->setFileName(musicFiles_.value(lastMusicTrack_));
        musicPlayer_->setVolume(volume(Setting::musicVolume));
        musicPlayer_->play();
        musicStage_ = MusicStage::TrackPlaying; // the end of the track comes from the player: no timer runs meanwhile
    }
    if (!settings_.flag(Setting::musicInBreaks))
        stopMusic();
}

void BellClock::trackEnded()
{
    // A track that reached its end breaks the row of failures that trackFailed() counts.
    failedTracks_ = 0;
    // A late signal, after the music was stopped, must not start a track.
    if (musicStage_ != MusicStage::TrackPlaying || !breakMusicOn_)
        return;
    musicStage_ = MusicStage::TrackDue;
    playNextBreakTrack(); // the next track follows at once
}

void BellClock::trackFailed(MediaPlayer::Failure why)
{
    if (musicStage_ != MusicStage::TrackPlaying || !breakMusicOn_)
        return;
    if (why == MediaPlayer::Failure::File) {
        logTrackSkipped(musicPlayer_->fileName(), QStringLiteral("файл не воспроизводится"));
    } else { // no track can sound: said as for the bells
        logTrackSkipped(musicPlayer_->fileName(), soundFailureReason(why));
        reportCannotSound(why);
    }
    // A file that cannot be played is skipped at once. When every track has failed in a row the
    // music rests until the next break instead of trying them over and over.
    if (++failedTracks_ >= musicTrackCount())
        return;
    // With three tracks, the first and second failures in a row get here and the third returns
    // above. The stage has to be TrackDue again, or playNextBreakTrack() would play nothing.
    musicStage_ = MusicStage::TrackDue;
    playNextBreakTrack();
}

void BellClock::moveToScheme(int position)
{
    // Positions count from 1. With an empty list every position is refused, and the current times
    // stay.
    if (position < 1 || position > schemeCount())
        return;
    currentScheme_ = position;
    loadScheme(schemes_.nameAt(position));
}

void BellClock::previousScheme()
{
    // A step by hand tells schoolDay_ to hold today; the move at the end of lessons in
    // followDayState() does not.
    schoolDay_.hold(now().date());
    const int count = schemeCount();
    // Wraps around backwards: from 1 to the last scheme. With an empty list this gives 0, which
    // moveToScheme() refuses.
    moveToScheme(currentScheme_ - 1 < 1 ? count : currentScheme_ - 1);
}

void BellClock::nextScheme()
{
    schoolDay_.hold(now().date());
    const int count = schemeCount();
    // Wraps around forwards: with four schemes, 4 is followed by 1.
    moveToScheme(currentScheme_ + 1 > count ? 1 : currentScheme_ + 1);
}
