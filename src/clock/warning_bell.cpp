#include "clock/warning_bell.h"

#include "clock/day_state.h"

int warningWindowAt(const BellTimes &bellTimes, int d, int now, int minutes)
{
    if (minutes < WarningBell::kMinMinutes || minutes > WarningBell::kMaxMinutes)
        return -1;
    for (int i = 1; i <= kLessons; ++i) {
        const std::optional<int> start = minutesOfDay(bellTimes.start(i, d));
        if (!start)
            continue;
        const int lessonStart = *start * 60;
        const int warning = lessonStart - minutes * 60;
        if (warning < 0)
            continue;
        if (i > 1) {
            const std::optional<int> before = minutesOfDay(bellTimes.end(i - 1, d));
            if (before && warning <= *before * 60)
                continue;
        }
        if (warning <= now && now < lessonStart)
            return lessonStart;
    }
    return -1;
}

bool WarningBell::due(const BellTimes &bellTimes, int d, int now, int minutes, bool silent)
{
    const int window = warningWindowAt(bellTimes, d, now, minutes);
    if (window == window_)
        return false;
    window_ = window;
    return window >= 0 && !silent;
}
