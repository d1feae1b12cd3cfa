#pragma once

#include <QDateTime>

// Every "now" of the program comes from here, so tests can set the time.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
