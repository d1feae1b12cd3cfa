#pragma once

#include "clock/bell_times.h"
#include "editor/time_grid.h"

#include <QString>

#include <array>

// Moving one weekday of the editor's working copy of a scheme into the grid and back, the copy
// of another weekday, and the rules by which the save normalises a scheme before writing it.

// Field number of item `k` (1..6) of weekday `day` (1..7) in a scheme line.
constexpr int schemeField(int day, int k) { return kItemsPerDay * (day - 1) + k; }

// The grid showing weekday `day` of `scheme`. A field that equals no item of its box
// (the empty field among them) leaves that box as `grid` had it; no recalculation runs.
TimeGrid loadDay(const TimeGrid &grid, const SchemeFields &scheme, int day);

// Whether weekday `day` has the same fields in both schemes.
bool sameDay(const SchemeFields &a, const SchemeFields &b, int day);

// The grid stored into `scheme` as weekday `day` (before a weekday change and before a save).
SchemeFields storeDay(SchemeFields scheme, const TimeGrid &grid, int day);

// The entries of the weekday copy menu: the text and the weekday copied from.
struct DayCopyEntry final {
    QString text;
    int fromDay = 0;
};
std::array<DayCopyEntry, kWeekdays> dayCopyEntries();

// The captions under the weekday buttons, "пн" .. "вс".
QString weekdayButtonCaption(int day);

// The weekday copy: weekday `from` of `scheme` copied over the shown weekday `shown`. The
// grid is loaded box by box as a user's edits would be, each changed box followed by the
// recalculation, so what the copy shows is what the editor computes from it.
struct DayCopy final {
    SchemeFields scheme;
    TimeGrid grid;
};
DayCopy copyDay(const SchemeFields &scheme, const TimeGrid &grid, int from, int shown);

// The save's rules on a scheme: on every weekday, a lesson from the second on without an end
// hour is emptied along with the break before it; a weekday whose first lesson lacks its start
// hour, start minute or end minute is emptied whole; the break of lesson 10 becomes "".
SchemeFields normalizedForSave(SchemeFields scheme);
// The same rules on the weekdays that differ from `asRead` only (the break of lesson 10 becomes
// "" on every weekday): a weekday the user did not change is written as the file had it.
SchemeFields normalizedForSave(SchemeFields scheme, const SchemeFields &asRead);

// The scheme the save writes: the shown weekday `day` stored from the grid, then normalised.
SchemeFields schemeToSave(const SchemeFields &scheme, const TimeGrid &grid, int day);
