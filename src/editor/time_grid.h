#pragma once

#include "clock/bell_times.h"

#include <QString>
#include <QStringList>

#include <array>

// The time editor's grid of 10 lessons x 6 combo boxes as data: the text of the item each box
// has selected, and the recalculation that runs after every user edit. Lessons are 1..10 and
// columns 1..6 as in the scheme file; the item " " means "not set" (the box is blank).

enum GridColumn : int {
    StartHour = 1,
    StartMinute = 2,
    EndHour = 3,
    EndMinute = 4,
    Length = 5,
    Break = 6,
};

QString blankItem();                         // " ", item 0 of every box
// The items of column `j`, " " first: hours "0".."23"; minutes "00".."55", length "15".."55" and
// break "5".."55" in steps of 5, followed by the other minutes "01".."59", lengths "1".."120" and
// breaks "0".."120", so that every time a scheme file holds can be shown.
const QStringList &columnItems(int j);

struct TimeGrid final {
    TimeGrid();                              // every box blank
    std::array<std::array<QString, kItemsPerDay>, kLessons> item;
    // Set by the recalculation when a lesson would end, or the next one start, at or after
    // 24:00 (those boxes are then blank).
    bool pastMidnight = false;

    QString &operator()(int i, int j) { return item[size_t(i - 1)][size_t(j - 1)]; }
    const QString &operator()(int i, int j) const { return item[size_t(i - 1)][size_t(j - 1)]; }
    bool isBlank(int i, int j) const { return (*this)(i, j) == blankItem(); }
    bool operator==(const TimeGrid &other) const { return item == other.item; }
    bool operator!=(const TimeGrid &other) const { return !(*this == other); }
};

// Selects the item equal to `text` in box (i, j); a text that is no item of the box leaves the
// box as it was. True when the box now shows `text`.
bool selectItem(TimeGrid &grid, int i, int j, const QString &text);

// The grid after the recalculation. Each lesson's end follows from its start and
// length, the next lesson starts a break after that end, and a missing value empties what
// depends on it. A time at or after 24:00 has no hour item: both of its boxes become blank.
TimeGrid recalcGrid(TimeGrid grid);

// The user picks `text` in box (i, j): the box changes, then the grid is recalculated.
TimeGrid withUserChoice(TimeGrid grid, int i, int j, const QString &text);

// Whether box (i, j) is enabled. Only with local schemes (`localSource`) and at least one
// scheme; then lesson 1's start, length and break, and every other lesson's length and break.
bool isBoxEnabled(int i, int j, bool localSource, int schemeCount);

// The text of lesson label `i`, counted from 0 when the day has a lesson 0.
QString lessonLabelText(int i, bool lessonZero);
