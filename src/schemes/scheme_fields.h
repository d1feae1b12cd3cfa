#pragma once

#include <QList>
#include <QString>

#include <array>

// The fields of a bell scheme file as they stand in it. Lessons are 1..10, weekdays 1 = Monday
// .. 7 = Sunday, as everywhere in the program; the table is indexed from 1 like the file.

constexpr int kLessons = 10;
constexpr int kWeekdays = 7;
constexpr int kItemsPerDay = 6;                            // start h, start m, end h, end m, length, break
constexpr int kSchemeFields = kWeekdays * kItemsPerDay;    // 42 fields a line

// The raw fields of a scheme file, as the editor works on them. A single space means
// "not set".
struct SchemeFields final {
    std::array<std::array<QString, kSchemeFields>, kLessons> field;
    // The lessons past the tenth that the file holds times for (its lines 11 on), by number:
    // no window shows them and a save of the ten lessons drops them.
    QList<int> lessonsPastTen;
    QString &operator()(int i, int j) { return field[size_t(i - 1)][size_t(j - 1)]; }
    const QString &operator()(int i, int j) const { return field[size_t(i - 1)][size_t(j - 1)]; }
};
