#pragma once

#include "schemes/scheme_fields.h"

#include <QString>
#include <QStringList>

#include <array>

// The clock's form of a bell scheme, beside the file's fields (`SchemeFields`); indexed from 1 like
// the file.

constexpr int kBellTimesEntries = kWeekdays * 3;                // start, end, break a day

// `bellTimes`: the current scheme as the clock reads it. For lesson i and weekday d, entry
// 3(d-1)+1 is the start "H:MM", 3(d-1)+2 the end, 3(d-1)+3 the break in minutes; "" is unset.
struct BellTimes final {
    std::array<std::array<QString, kBellTimesEntries>, kLessons> entry;
    QString &operator()(int i, int j) { return entry[size_t(i - 1)][size_t(j - 1)]; }
    const QString &operator()(int i, int j) const { return entry[size_t(i - 1)][size_t(j - 1)]; }

    const QString &start(int i, int d) const { return (*this)(i, 3 * (d - 1) + 1); }
    const QString &end(int i, int d) const { return (*this)(i, 3 * (d - 1) + 2); }
    const QString &brk(int i, int d) const { return (*this)(i, 3 * (d - 1) + 3); }
};

// The clock's table of `scheme`: per lesson and weekday the start and end "H:MM" (empty when the
// hour is unset, "H:" when only the minute is) and the break; " " reads as unset. The lesson
// length is not read: the clock works from start and end.
BellTimes bellTimesOf(const SchemeFields &scheme);

// The clock's table of the scheme file's `lines`, read by the one reader of scheme lines
// (readSchemeLines). Every entry of `bellTimes` is written.
void readSchemeInto(BellTimes &bellTimes, const QStringList &lines);

// True when some weekday of the scheme has a lesson with a valid start and end: a scheme
// without one (an empty scheme, a damaged file) rings no bell on any day.
bool holdsAnyLesson(const BellTimes &bellTimes);

// The weekday's name, "Понедельник" .. "Воскресенье" for 1..7, "" for anything else.
QString weekdayName(int i);
