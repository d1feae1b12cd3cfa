#pragma once

#include "clock/bell_times.h"

// The warning bell: a sound some minutes before each lesson start. Its window for a lesson
// is from the start minus those minutes up to the start; the sound plays on the first tick
// inside a window, once. A window that would begin inside the lesson before, or on its end
// bell, is no window: that lesson gets no warning (the bell would ring into a lesson or over
// the break bell).
class WarningBell final {
public:
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 5;

    // One tick at `now` (seconds of the day) on weekday `d`: true when the warning is to sound.
    // With `silent` (after a load, or with the warning off) a window entered is only recorded.
    bool due(const BellTimes &bellTimes, int d, int now, int minutes, bool silent);

private:
    int window_ = -1; // the start (seconds of the day) of the lesson whose window holds now
};

// The warning window that holds `now`: the start of its lesson in seconds of the day, or -1.
int warningWindowAt(const BellTimes &bellTimes, int d, int now, int minutes);
