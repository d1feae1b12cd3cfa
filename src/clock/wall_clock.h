#pragma once

#include <QDateTime>

#include <chrono>

// Every "now" of the program comes from here, so tests can set the time.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // The same moment to the microsecond, from the Unix epoch: what a bell is timed by.
    virtual qint64 usecsSinceEpoch() const
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    // How far `now` is set ahead of this computer's own clock, in ms (0: it is that clock).
    virtual qint64 aheadOfComputerMs() const { return 0; }
};
