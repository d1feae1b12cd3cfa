#pragma once

#include "clock/day_state.h"

// What one tick of the clock decides, apart from the widgets that carry it out.
enum class Announcement { None, LessonStart, BreakStart, LessonsEnd };

struct TickDecision final {
    DayState state;
    QString text;
    bool report = false;      // a state to show: copy the text to the timetable window
    Announcement sound = Announcement::None;
    bool breakMusic = false;  // in a break: the music timer should run
    bool stopMusic = false;   // not in a break: the music stops
    bool moveOn = false;      // lessons just ended: the next scheme may become current
};

// The flags the tick keeps between seconds (members of the shared state).
struct TickFlags final {
    int &star_status;     // the state last acted on
    int &start_prog;      // 1: take the next state silently
    int &stop_obnov_spis; // 1: a bell is less than two minutes away
};

// One tick: the state at `now`, its text, and what to do on entering it. A state is acted on
// (its sound, the move to the next scheme) only on the tick that enters it; after a scheme
// load the first state is only recorded.
TickDecision decideTick(TickFlags flags, const Zvon &zvon, int d, int now, const ClockTexts &texts);

// The event's name as the log writes it.
QString announcementName(Announcement event);
