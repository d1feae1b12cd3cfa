#include "clock/second_timer.h"

#include <utility>

SecondTimer::SecondTimer(Now now, QObject *parent)
    : QObject(parent)
    , now_(std::move(now))
{
    shot_.setSingleShot(true);
    shot_.setTimerType(Qt::PreciseTimer);
    connect(&shot_, &QTimer::timeout, this, &SecondTimer::fire);
}

void SecondTimer::start()
{
    const bool was = std::exchange(active_, true);
    arm();
    if (!was)
        emit activeChanged(true);
}

void SecondTimer::stop()
{
    const bool was = std::exchange(active_, false);
    shot_.stop();
    if (was)
        emit activeChanged(false);
}

int SecondTimer::delayAfter(int msec)
{
    const int delay = 1000 + kLateMs - msec;
    return delay > 1000 ? delay - 1000 : delay;
}

void SecondTimer::arm()
{
    shot_.start(delayAfter(now_().time().msec()));
}

void SecondTimer::fire()
{
    if (!active_)
        return;
    arm(); // before the handler, which may stop the timer
    emit timeout();
}
