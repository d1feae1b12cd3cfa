#pragma once

#include <QDateTime>

// Watches the clock between ticks for what the state of the day alone cannot tell. A local
// time of day that repeats a stretch already passed today while the real time went on (the
// hour repeated when summer time ends) is taken silently, so no bell rings twice. A clock set
// back is a new time: its bells ring as they come. How late a bell may still ring after a jump
// forward or a stall is the tick's rule (`kLateBellSeconds`); the guard only says by how much a
// change of the UTC offset moved the local clock ahead at this tick.
class TickGuard final {
public:
    // Records a tick at `now`; true when its state is to be taken silently.
    bool silent(const QDateTime &now);

    // Seconds the UTC offset grew since the tick before (3600 on the tick summer time begins).
    int offsetGain() const { return offsetGain_; }

private:
    QDateTime last_;
    QDate day_;
    int latestSecond_ = -1; // the latest local second of `day_` ticked so far
    int offsetGain_ = 0;
};
