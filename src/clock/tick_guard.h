#pragma once

#include <QDateTime>

// Tells the clock when to take the state it finds silently, as after a scheme load, so that
// no stale or repeated bell rings: a tick long after the one before (the machine slept or
// hung), a clock set back, and a local time of day that repeats a stretch already passed
// today (the hour repeated when summer time ends). A bell skipped by a jump forward still
// rings: the state entered after the jump differs from the one before it.
class TickGuard final {
public:
    static constexpr qint64 kStaleTickMs = 5000;

    // Records a tick at `now`; true when its state is to be taken silently.
    bool silent(const QDateTime &now);

private:
    QDateTime last_;
    QDate day_;
    int latestSecond_ = -1; // the latest local second of `day_` ticked so far
};
