#include "clock/tick_guard.h"

bool TickGuard::silent(const QDateTime &now)
{
    // msecsTo compares real (UTC) instants: it goes back only when the clock itself was set back.
    const bool setBack = last_.isValid() && last_.msecsTo(now) < 0;
    offsetGain_ = last_.isValid() ? now.offsetFromUtc() - last_.offsetFromUtc() : 0;
    last_ = now;

    const int second = now.time().msecsSinceStartOfDay() / 1000;
    const bool repeated = !setBack && now.date() == day_ && second < latestSecond_;
    if (repeated)
        return true;
    day_ = now.date();
    latestSecond_ = second;
    return false;
}
