#pragma once

#include "clock/wall_clock.h"

#include <memory>
#include <utility>

// The clock the program rings, counts down and shows the time by: this computer's clock plus
// the offset to the school server's clock while the program follows that one (0 otherwise).
// A change of the offset moves this clock as setting the computer's clock would.
class SchoolClock final : public WallClock {
public:
    explicit SchoolClock(std::shared_ptr<WallClock> local) : local_(std::move(local)) {}

    // With no offset the computer's time is taken as it is: moving a local time by 0 ms still
    // costs a time zone lookup, and "now" is asked many times a tick.
    QDateTime now() const override { return offsetMs_ == 0 ? local_->now() : local_->now().addMSecs(offsetMs_); }
    qint64 usecsSinceEpoch() const override { return local_->usecsSinceEpoch() + offsetMs_ * 1000; }
    // This computer's own clock, which the exchanges with the server are timed by.
    qint64 localMsecs() const { return local_->now().toMSecsSinceEpoch(); }

    qint64 offsetMs() const { return offsetMs_; }
    qint64 aheadOfComputerMs() const override { return offsetMs_ + local_->aheadOfComputerMs(); }
    void setOffsetMs(qint64 offsetMs) { offsetMs_ = offsetMs; }

private:
    std::shared_ptr<WallClock> local_;
    qint64 offsetMs_ = 0;
};
