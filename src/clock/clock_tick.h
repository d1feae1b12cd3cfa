#pragma once

#include "clock/day_state.h"

#include <optional>

// The announcement a bell makes.
enum class Announcement { None, LessonStart, BreakStart, LessonsEnd };

// What the tick keeps from one second to the next. The clock holds it and gives it to each
// tick, which returns the flags for the next one.
struct TickFlags final {
    int lastState = NothingApplies; // the state last acted on (a DayStatus)
    int lastLesson = 0;             // and its lesson: another lesson is another state
    bool schemeJustLoaded = true;   // take the next state silently
    bool holdListRefresh = false;   // a bell is less than two minutes away

    bool operator==(const TickFlags &other) const
    {
        return lastState == other.lastState && lastLesson == other.lastLesson
            && schemeJustLoaded == other.schemeJustLoaded && holdListRefresh == other.holdListRefresh;
    }
};

// What one tick of the clock decides, apart from the widgets that carry it out.
struct TickDecision final {
    TickFlags next;           // the flags for the next tick
    DayState state;
    QString text;
    bool report = false;      // a state to show: copy the text to the timetable window
    Announcement sound = Announcement::None;
    bool breakMusic = false;  // in a break: the music timer should run
    bool stopMusic = false;   // not in a break (or a day without lessons): the music stops
    bool moveOn = false;      // lessons just ended: the next scheme may become current
};

// A bell rings when its state is entered less than this many seconds after its time: late is
// better than never (a slow tick, the clock moved a little forward), but a state met long
// after it began (the machine slept, the clock moved far forward) is taken silently.
constexpr int kLateBellSeconds = 60;

// One tick: the state at `now`, its text, what to do on entering it, and the flags `flags`
// become for the next tick. The same inputs always give the same decision. A state is acted on
// (its sound, the move to the next scheme) only on the tick that enters it, and only while its
// bell is less than `kLateBellSeconds` late; after a scheme load the first state is only
// recorded. A day without lessons is reported, with its text, and stops the music.
// `offsetGain` is how far the local clock jumped ahead of the real time at this tick (summer
// time begins): a bell due in the skipped hour is that much less late.
TickDecision decideTick(const TickFlags &flags, const BellTimes &bellTimes, int d, int now, const ClockTexts &texts,
                        int offsetGain = 0);

// The next bell after `now` on weekday `d`: the second of the day it rings and what it
// announces (`Announcement::None` for a bell without a sound). Nothing when none comes today.
struct NextBell final {
    int at = 0;
    Announcement sound = Announcement::None;
};
std::optional<NextBell> nextBell(const BellTimes &bellTimes, int d, int now);

// The event's name as the log writes it.
QString announcementName(Announcement event);
