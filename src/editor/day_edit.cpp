/*
 * Moves a weekday between a scheme's flat lesson lines and the grid, and normalises schemes for
 * saving. The functions keep no state: they take the scheme and grid as arguments and hand back
 * changed copies, so a caller must keep the result. An edit in the grid reaches the scheme only
 * through storeDay, which therefore has to run before another weekday is loaded or the scheme is
 * normalised.
 */
#include "editor/day_edit.h"

namespace {

void setLesson(SchemeFields &scheme, int i, int day, const QString &text)
{
    // With six items a day, weekday 2 occupies fields 7 to 12 of the lesson's line.
    for (int k = 1; k <= kItemsPerDay; ++k)
        scheme(i, schemeField(day, k)) = text;
}

bool isUnset(const SchemeFields &scheme, int i, int day, int k)
{
    return scheme(i, schemeField(day, k)) == blankItem();
}

// A lesson from the second on without an end hour is dropped, and so is the break before it.
void dropLessonsWithoutEnd(SchemeFields &scheme, int day)
{
    // Starting at 2 keeps i - 1 a valid lesson. If lesson 4 has no end hour, its six fields and
    // the break of lesson 3 are blanked, while lesson 5 stays if it has an end hour.
    for (int i = 2; i <= kLessons; ++i) {
        if (isUnset(scheme, i, day, EndHour)) {
            setLesson(scheme, i, day, blankItem());
            scheme(i - 1, schemeField(day, Break)) = blankItem();
        }
    }
}

// A weekday whose first lesson has no start or no end minute has no lessons at all.
void dropDayWithoutFirstLesson(SchemeFields &scheme, int day)
{
    if (isUnset(scheme, 1, day, StartHour) || isUnset(scheme, 1, day, StartMinute) || isUnset(scheme, 1, day, EndMinute))
        for (int i = 1; i <= kLessons; ++i)
            setLesson(scheme, i, day, blankItem());
}

// The grid after the program shows `text` in box (i, j) as a user's edit: recalculated when
// the box changed.
TimeGrid loadBoxAsEdit(TimeGrid grid, int i, int j, const QString &text)
{
    // A box that already shows the text, or has no such item, triggers no recalculation.
    if (grid(i, j) == text || !selectItem(grid, i, j, text))
        return grid;
    return recalcGrid(grid);
}

} // namespace

TimeGrid loadDay(const TimeGrid &grid, const SchemeFields &scheme, int day)
{
    TimeGrid shown = grid;
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            selectItem(shown, i, k, scheme(i, schemeField(day, k)));
    return shown;
}

SchemeFields storeDay(SchemeFields scheme, const TimeGrid &grid, int day)
{
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            scheme(i, schemeField(day, k)) = grid(i, k);
    return scheme;
}

std::array<DayCopyEntry, kWeekdays> dayCopyEntries()
{
    return {{{QStringLiteral("понедельник"), 1}, {QStringLiteral("вторник"), 2},
             {QStringLiteral("среда"), 3}, {QStringLiteral("четверг"), 4},
             {QStringLiteral("пятница"), 5}, {QStringLiteral("суббота"), 6},
             {QStringLiteral("воскресенье"), 7}}};
}

QString weekdayButtonCaption(int day)
{
    static const QStringList captions{QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                                      QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                                      QStringLiteral("вс")};
    return day >= 1 && day <= kWeekdays ? captions.at(day - 1) : QString();
}

DayCopy copyDay(const SchemeFields &scheme, const TimeGrid &grid, int from, int shown)
{
    DayCopy copy{scheme, grid};
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            copy.scheme(i, schemeField(shown, k)) = scheme(i, schemeField(from, k));
    // Boxes are loaded in lesson and item order because each recalculation may alter later boxes,
    // which are then compared in their new state. The returned grid can therefore differ from the
    // fields copied into the scheme.
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            copy.grid = loadBoxAsEdit(copy.grid, i, k, copy.scheme(i, schemeField(shown, k)));
    return copy;
}

bool sameDay(const SchemeFields &a, const SchemeFields &b, int day)
{
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            if (a(i, schemeField(day, k)) != b(i, schemeField(day, k)))
                return false;
    return true;
}

SchemeFields normalizedForSave(SchemeFields scheme, const SchemeFields &asRead)
{
    for (int day = 1; day <= kWeekdays; ++day) {
        // The comparison comes before this weekday's fields are altered, and the rules touch no
        // other weekday.
        if (!sameDay(scheme, asRead, day)) {
            dropLessonsWithoutEnd(scheme, day);
            dropDayWithoutFirstLesson(scheme, day);
        }
        // This comes after the drops, which may have put blankItem() into the same field.
        scheme(kLessons, schemeField(day, Break)) = QString();
    }
    return scheme;
}

SchemeFields normalizedForSave(SchemeFields scheme)
{
    for (int day = 1; day <= kWeekdays; ++day)
        dropLessonsWithoutEnd(scheme, day);
    for (int day = 1; day <= kWeekdays; ++day)
        dropDayWithoutFirstLesson(scheme, day);
    for (int day = 1; day <= kWeekdays; ++day)
        scheme(kLessons, schemeField(day, Break)) = QString();
    return scheme;
}

SchemeFields schemeToSave(const SchemeFields &scheme, const TimeGrid &grid, int day)
{
    // Storing first lets the rules see the edits still held only in the grid.
    return normalizedForSave(storeDay(scheme, grid, day));
}
