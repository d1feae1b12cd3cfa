#pragma once

#include <QDateTime>

// Every "now" of the program comes from here, so tests can set the time.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // How far `now` is set ahead of this computer's own clock, in ms (0: it is that clock).
    virtual qint64 aheadOfComputerMs() const { return 0; }
};
