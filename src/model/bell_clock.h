#pragma once

#include "clock/announcement.h"
#include "clock/bell_times.h"
#include "clock/clock_tick.h"
#include "clock/school_day.h"
#include "clock/second_timer.h"
#include "clock/tick_guard.h"
#include "clock/wall_clock.h"
#include "clock/warning_bell.h"
#include "model/bell_source.h"
#include "model/clock_status.h"
#include "model/scheme_list_model.h"
#include "settings/program_config.h"
#include "settings/settings.h"
#include "sound/media_player.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class BellSound;

// The bell clock without its widget: every second it decides the state of the day from the
// current scheme, writes its text into the clock's status, rings the announcements and the
// warning bell, plays music during breaks, follows the school calendar and moves through the
// schemes. It reads its settings from the settings object and its lists from the model; what
// the windows must show it reports through the status and its signals.
class BellClock final : public QObject {
    Q_OBJECT
public:
    // What the clock works on and with, all owned by the program and outliving the clock. The
    // time, the random draw and the player maker are read through on every use, so a test may
    // replace them on the program.
    struct Parts {
        const QString &programFolder;
        const BellSource &source;
        const Settings &settings;
        const SchemeListModel &schemes;
        ClockStatus &status;
        const ProgramConfig &config;
        const std::shared_ptr<WallClock> &clock;
        const std::function<MediaPlayer *(QObject *parent)> &makeMediaPlayer;
        const std::function<int(int n)> &randomIndex;
    };
    explicit BellClock(const Parts &parts, QObject *parent = nullptr);

    // Makes scheme `name` of the current source folder the clock's scheme. A missing or
    // unreadable file gives a scheme without bells and one problem naming the file.
    void loadScheme(const QString &name);
    // Reads the calendar of the current source folder; the next tick decides the day again.
    void loadCalendar();
    // Loads scheme `name` and starts the clock on it afresh: its first state is taken silently
    // and the calendar decides the day again.
    void restartOn(const QString &name);

    // The scheme the clock runs on: its 1-based place in the list (0 before any), and its times.
    int currentScheme() const { return currentScheme_; }
    void setCurrentScheme(int position) { currentScheme_ = position; }
    const BellTimes &bellTimes() const { return bellTimes_; }
    // Times put in place of the scheme's, without its file (a test's change of the day).
    void setBellTimes(const BellTimes &times) { bellTimes_ = times; }
    // The calendar and what today runs on.
    const SchoolDay &schoolDay() const { return schoolDay_; }
    // What the tick keeps between seconds. A test may put the clock into a state with them.
    const TickFlags &tickFlags() const { return tickFlags_; }
    void setTickFlags(const TickFlags &flags) { tickFlags_ = flags; }
    // The next bells of today after `now` that ring with a sound, at most `count`; none while
    // the announcements are off, since then no bell rings.
    QList<QDateTime> nextSoundingBells(const QDateTime &now, int count) const;
    // A bell is less than two minutes away: the server refresh waits.
    bool holdsListRefresh() const { return tickFlags_.holdListRefresh; }

    // The day has a lesson 0: lessons are counted from 0. Follows its check box for the run,
    // even when the settings database refuses to store it.
    bool lessonZero() const { return lessonZero_; }
    void setLessonZero(bool on) { lessonZero_ = on; }

    // The sound files, full paths in the order the settings window's choosers list them: the
    // voices of the three announcements, and the music of the breaks.
    const QStringList &voiceFiles(Announcement event) const;
    void setVoiceFiles(Announcement event, const QStringList &files);
    void setMusicFiles(const QStringList &files);
    int musicTrackCount() const { return int(musicFiles_.size()); }
    // The music track played last, -1 before the first.
    int lastMusicTrack() const { return lastMusicTrack_; }

    // One tick of the clock: the calendar, the warning bell and the state of the day.
    void tick();
    // The state of the day, its text, its sound, the break music.
    void followDayState();
    // The break music: its first track, 7 s into the break (the music timer).
    void playNextBreakTrack();

    // The scheme before and after the current one in the list, wrapping round; the calendar's
    // choice for today gives way to it.
    void previousScheme();
    void nextScheme();
    // "Подать звонок": the lesson start bell at once.
    void ringBellNow();

    SecondTimer *tickTimer() const { return tick_; }
    QTimer *musicTimer() const { return music_; }
    // True from the first tick of a break with the music box ticked until the break, or the box, ends.
    bool breakMusicOn() const { return breakMusicOn_; }

    // The announcement settings as the settings window shows them: the switches from the
    // settings object, the sound files from the model's sound lists.
    AnnouncementSettings announcementSettings() const;

signals:
    // The tick entered a new state of the day, or a day without lessons: the widget shows
    // itself where it may. `text` is what the timetable's strip shows.
    void stateReported();
    void stripTextChanged(const QString &text);
    // A lasting file problem under `key` (the file), to tell once; `fileProblemSolved` when the
    // file is readable again.
    void fileProblem(const QString &key, const QString &text);
    void fileProblemSolved(const QString &key);
    // The calendar has lines the clock skips, told in a message.
    void calendarProblem(const QString &report);
    // A bell, the warning bell or a bell on demand has begun to sound (`heard`, `lateMs` after
    // `due`) or has stayed silent.
    void bellRung(const QString &event, const QDateTime &due, bool heard, qint64 lateMs);

private:
    // The time the clock goes by: a bell let go now is heard `outputLatencyMs` later, so the
    // clock runs that much ahead, and `kTellAheadMs` more, so that the player is told of the bell
    // in time to place it on its moment itself (the tick's margin more still, so that the tick
    // falls after the second it rings for). Until the player has measured the latency, the
    // clock's own time, and the tick's margin comes after the second. Moving a local time, even
    // by 0 ms, costs a time zone lookup: none while there is no lead.
    QDateTime now() const
    {
        const int lead = leadMs();
        return lead == 0 ? clock_->now() : clock_->now().addMSecs(lead);
    }
    int leadMs() const;
    // However late the tick and the way to the sound helper, a bell reaches its player this
    // long before the player is to let it go: a school's worth of programs waking on the same
    // second can hold a tick back by more than 25 ms.
    static constexpr int kTellAheadMs = 50;
    // When a sound let go now is heard, by which a bell is late.
    QDateTime heardNow() const;
    // The moment the clock comes to `time`, on the computer's steady clock: a bell timed by it
    // is heard on its second however the clock's tick falls. A time already past is due now.
    QDeadlineTimer deadlineOf(const QDateTime &time) const;
    // Bells fall on whole minutes: a bell is late by how far into its minute it starts.
    static QDateTime minuteOf(const QDateTime &time);
    QString path(const QString &relative) const;
    double volume(Setting setting) const;
    int schemeCount() const { return schemes_.count(); }
    bool isLastScheme() const { return currentScheme_ >= schemeCount(); }

    void reportState(const QString &text);
    void moveToScheme(int position);

    void playAnnouncement(Announcement event, const QDateTime &now);
    // True when the sound file is there; a missing one is reported as a file problem.
    bool soundFileIsThere(const QString &file);
    // The files to try for `sound`, best first, the missing ones left out (the chosen one
    // reported), the bell built into the player last; empty for no sound.
    QStringList soundFiles(Announcement sound, const AnnouncementSettings &settings, bool isLastScheme);
    void prepareNextBell(const QDateTime &now);
    void reportFileDoesNotPlay(const QString &file, const QString &instead);
    void reportCannotSound(MediaPlayer::Failure why);
    // The bell due at `due` goes to `output` (one of the config's): the player is told where, and
    // whether to turn a muted output on.
    void useOutput(const QString &output, const QDateTime &due);
    // What the player found out about the output of the bell, of the music (`bellDue` invalid).
    void reportOutput(MediaPlayer::OutputNotice notice, const QString &detail, const QDateTime &bellDue);
    // The output of the bell at `bell` is muted, or at `detail` percent: logged, and told once a
    // day unless it is to be turned on for the bell.
    void reportSilentOutput(bool muted, const QString &detail, const QString &bell);
    // Rings `files` at once to `output` (the warning bell, a bell asked for): `event` names it in the log.
    void ringSound(const QString &event, const QDateTime &due, const QStringList &files, const QString &output);

    void stopMusic();
    void startBreakMusic();
    void trackEnded();
    void trackFailed(MediaPlayer::Failure why);

    // The calendar and the warning bell (bell_clock_calendar.cpp).
    void followCalendar();
    bool showDayWithoutLessons(const QString &schemeName);
    void ringWarningIfDue();

    // The announcement of the next bell, chosen and loaded into the player a few seconds before
    // it, and what it was chosen from: a change of any of that chooses again.
    struct PreparedAnnouncement {
        QDate day;
        int at = -1; // the bell's second of the day
        Announcement sound = Announcement::None;
        AnnouncementSettings settings;
        bool isLastScheme = false;
        QString output;       // where it plays
        QString file;         // the first choice
        QStringList files;    // what is tried, the first choice first
        QDateTime fileModified;
        qint64 fileSize = -1;
        bool loaded = false; // in the player, not played yet
    };
    static constexpr int kPrepareSeconds = 5;
    PreparedAnnouncement chooseAnnouncement(Announcement sound, const QDate &day, int at);
    bool stillChosen(const PreparedAnnouncement &prepared, Announcement sound, const QDateTime &now) const;

    const QString &programFolder_;
    const BellSource &source_;
    const Settings &settings_;
    const SchemeListModel &schemes_;
    ClockStatus &status_;
    const ProgramConfig &config_;
    const std::shared_ptr<WallClock> &clock_;
    const std::function<int(int n)> &randomIndex_;

    SecondTimer *tick_ = nullptr;          // the clock tick, just after each second
    QTimer *music_ = nullptr;              // music during breaks
    BellSound *bellSound_ = nullptr;       // announcements and bells
    MediaPlayer *musicPlayer_ = nullptr;   // music
    TickGuard tickGuard_;
    PreparedAnnouncement prepared_;
    QDateTime bellDue_;    // of the bell whose sound is prepared or ringing
    int failedTracks_ = 0; // music tracks that failed one after another
    bool breakMusicOn_ = false;

    BellTimes bellTimes_;     // the current scheme's times
    int currentScheme_ = 0;   // 1-based position of the current scheme in the list
    TickFlags tickFlags_;
    bool lessonZero_ = false;
    SchoolDay schoolDay_;
    WarningBell warningBell_; // the warning window last entered
    QString calendarReport_;  // the calendar problems last reported, so each is told once

    std::array<QStringList, 3> voices_; // of the lesson start, the break, the end of lessons
    QStringList musicFiles_;
    int lastMusicTrack_ = -1;
    // The break music between its tracks: waiting for a break, a track due, a track playing.
    enum class MusicStage { Idle, TrackDue, TrackPlaying };
    MusicStage musicStage_ = MusicStage::Idle;
};
