#pragma once

#include <QString>

#include <array>

// The two in-memory forms of a bell scheme. Lessons are 1..10, weekdays 1 = Monday .. 7 =
// Sunday, as everywhere in the program; both tables are indexed from 1 like the file.

constexpr int kLessons = 10;
constexpr int kWeekdays = 7;
constexpr int kItemsPerDay = 6;                            // start h, start m, end h, end m, length, break
constexpr int kSchemeFields = kWeekdays * kItemsPerDay;    // 42 fields a line
constexpr int kZvonEntries = kWeekdays * 3;                // start, end, break a day

// `shema`: the raw fields of a scheme file, the editor's working copy. A single space means
// "not set".
struct Shema final {
    std::array<std::array<QString, kSchemeFields>, kLessons> field;
    QString &operator()(int i, int j) { return field[size_t(i - 1)][size_t(j - 1)]; }
    const QString &operator()(int i, int j) const { return field[size_t(i - 1)][size_t(j - 1)]; }
};

// `zvon`: the current scheme as the clock reads it. For lesson i and weekday d, entry
// 3(d-1)+1 is the start "H:MM", 3(d-1)+2 the end, 3(d-1)+3 the break in minutes; "" is unset.
struct Zvon final {
    std::array<std::array<QString, kZvonEntries>, kLessons> entry;
    QString &operator()(int i, int j) { return entry[size_t(i - 1)][size_t(j - 1)]; }
    const QString &operator()(int i, int j) const { return entry[size_t(i - 1)][size_t(j - 1)]; }

    const QString &start(int i, int d) const { return (*this)(i, 3 * (d - 1) + 1); }
    const QString &end(int i, int d) const { return (*this)(i, 3 * (d - 1) + 2); }
    const QString &brk(int i, int d) const { return (*this)(i, 3 * (d - 1) + 3); }
};

// The weekday's name, "Понедельник" .. "Воскресенье" for 1..7, "" for anything else.
QString DenNed(int i);
