#include "clock/tick_guard.h"

bool TickGuard::silent(const QDateTime &now)
{
    bool silent = false;
    if (last_.isValid()) {
        const qint64 gap = last_.msecsTo(now);
        silent = gap > kStaleTickMs || gap < 0;
    }
    last_ = now;

    const int second = now.time().msecsSinceStartOfDay() / 1000;
    if (now.date() == day_ && second < latestSecond_)
        return true;
    day_ = now.date();
    latestSecond_ = second;
    return silent;
}
