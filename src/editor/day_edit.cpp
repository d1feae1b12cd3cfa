#include "editor/day_edit.h"

namespace {

void setLesson(SchemeFields &shema, int i, int d, const QString &text)
{
    for (int k = 1; k <= kItemsPerDay; ++k)
        shema(i, schemeField(d, k)) = text;
}

bool isUnset(const SchemeFields &shema, int i, int d, int k)
{
    return shema(i, schemeField(d, k)) == blankItem();
}

// A lesson from the second on without an end hour is dropped, and so is the break before it.
void dropLessonsWithoutEnd(SchemeFields &shema, int d)
{
    for (int i = 2; i <= kLessons; ++i) {
        if (isUnset(shema, i, d, EndHour)) {
            setLesson(shema, i, d, blankItem());
            shema(i - 1, schemeField(d, Break)) = blankItem();
        }
    }
}

// A weekday whose first lesson has no start or no end minute has no lessons at all.
void dropDayWithoutFirstLesson(SchemeFields &shema, int d)
{
    if (isUnset(shema, 1, d, StartHour) || isUnset(shema, 1, d, StartMinute) || isUnset(shema, 1, d, EndMinute))
        for (int i = 1; i <= kLessons; ++i)
            setLesson(shema, i, d, blankItem());
}

// The grid after the program shows `text` in box (i, j) as a user's edit: recalculated when
// the box changed.
TimeGrid loadBoxAsEdit(TimeGrid grid, int i, int j, const QString &text)
{
    if (grid(i, j) == text || !selectItem(grid, i, j, text))
        return grid;
    return recalcGrid(grid);
}

} // namespace

TimeGrid loadDay(const TimeGrid &grid, const SchemeFields &shema, int den)
{
    TimeGrid shown = grid;
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            selectItem(shown, i, k, shema(i, schemeField(den, k)));
    return shown;
}

SchemeFields storeDay(SchemeFields shema, const TimeGrid &grid, int w)
{
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            shema(i, schemeField(w, k)) = grid(i, k);
    return shema;
}

std::array<DayCopyEntry, kWeekdays> dayCopyEntries()
{
    return {{{QStringLiteral("понедельник"), 1}, {QStringLiteral("вторник"), 2},
             {QStringLiteral("среда"), 3}, {QStringLiteral("черверг"), 4},
             {QStringLiteral("пятница"), 5}, {QStringLiteral("суббота"), 6},
             {QStringLiteral("воскресенье"), 7}}};
}

QString weekdayButtonCaption(int d)
{
    static const QStringList captions{QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                                      QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                                      QStringLiteral("вс")};
    return d >= 1 && d <= kWeekdays ? captions.at(d - 1) : QString();
}

DayCopy copyDay(const SchemeFields &shema, const TimeGrid &grid, int from, int shown)
{
    DayCopy copy{shema, grid};
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            copy.shema(i, schemeField(shown, k)) = shema(i, schemeField(from, k));
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            copy.grid = loadBoxAsEdit(copy.grid, i, k, copy.shema(i, schemeField(shown, k)));
    return copy;
}

SchemeFields normalizedForSave(SchemeFields shema)
{
    for (int d = 1; d <= kWeekdays; ++d)
        dropLessonsWithoutEnd(shema, d);
    for (int d = 1; d <= kWeekdays; ++d)
        dropDayWithoutFirstLesson(shema, d);
    for (int d = 1; d <= kWeekdays; ++d)
        shema(kLessons, schemeField(d, Break)) = QString();
    return shema;
}

SchemeFields schemeToSave(const SchemeFields &shema, const TimeGrid &grid, int w)
{
    return normalizedForSave(storeDay(shema, grid, w));
}
