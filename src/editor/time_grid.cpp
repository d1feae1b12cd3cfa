#include "editor/time_grid.h"

namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr int kLongestItem = 120;      // the longest length and break the boxes offer

QString itemText(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// " ", the values `first`..`last` in steps of `step`, then every other value of `from`..`to`:
// the usual choices first, and every value a scheme file may hold after them.
QStringList itemsFrom(int first, int last, int step, int from, int to, int width)
{
    QStringList items{blankItem()};
    for (int value = first; value <= last; value += step)
        items.append(itemText(value, width));
    for (int value = from; value <= to; ++value)
        if (value < first || value > last || (value - first) % step != 0)
            items.append(itemText(value, width));
    return items;
}

// A blank box counts as 0.
int valueOf(const TimeGrid &grid, int i, int j)
{
    return grid.isBlank(i, j) ? 0 : grid(i, j).toInt();
}

void resetBox(TimeGrid &grid, int i, int j)
{
    grid(i, j) = blankItem();
}

void resetBoxes(TimeGrid &grid, int i, std::initializer_list<int> columns)
{
    for (const int j : columns)
        resetBox(grid, i, j);
}

bool anyBlank(const TimeGrid &grid, int i, std::initializer_list<int> columns)
{
    for (const int j : columns)
        if (grid.isBlank(i, j))
            return true;
    return false;
}

// Shows `minutes` after midnight in an hour box and a minute box of lesson `i`; a time that is
// not within the day blanks both.
void showTime(TimeGrid &grid, int i, int hourColumn, int minuteColumn, int minutes)
{
    if (minutes >= kMinutesPerDay) {
        grid.pastMidnight = true;
        resetBoxes(grid, i, {hourColumn, minuteColumn});
        return;
    }
    const int hour = minutes / 60;
    selectItem(grid, i, hourColumn, QString::number(hour));
    selectItem(grid, i, minuteColumn, QStringLiteral("%1").arg(minutes - 60 * hour, 2, 10, QLatin1Char('0')));
}

int firstStartedLesson(const TimeGrid &grid)
{
    for (int i = 1; i <= kLessons; ++i)
        if (!grid.isBlank(i, StartHour))
            return i;
    return 1;
}

// The end of lesson `i` from its start and length.
void lengthStep(TimeGrid &grid, int i)
{
    const int end = valueOf(grid, i, StartHour) * 60 + valueOf(grid, i, StartMinute) + valueOf(grid, i, Length);
    if (anyBlank(grid, i, {StartHour, StartMinute, Length})) {
        resetBoxes(grid, i, {EndHour, EndMinute, Length, Break});
        return;
    }
    showTime(grid, i, EndHour, EndMinute, end);
}

// The start of lesson `i` + 1 from the end and break of lesson `i`.
void breakStep(TimeGrid &grid, int i)
{
    if (i >= kLessons)
        return;
    const int next = valueOf(grid, i, EndHour) * 60 + valueOf(grid, i, EndMinute) + valueOf(grid, i, Break);
    if (anyBlank(grid, i, {EndHour, EndMinute, Break})) {
        resetBoxes(grid, i + 1, {StartHour, StartMinute});
        return;
    }
    showTime(grid, i + 1, StartHour, StartMinute, next);
}

} // namespace

QString blankItem()
{
    return QStringLiteral(" ");
}

const QStringList &columnItems(int j)
{
    static const QStringList hours = itemsFrom(0, 23, 1, 0, 23, 1);
    static const QStringList minutes = itemsFrom(0, 55, 5, 0, 59, 2);
    static const QStringList lengths = itemsFrom(15, 55, 5, 1, kLongestItem, 1);
    static const QStringList breaks = itemsFrom(5, 55, 5, 0, kLongestItem, 1);
    switch (j) {
    case StartHour:
    case EndHour:
        return hours;
    case StartMinute:
    case EndMinute:
        return minutes;
    case Length:
        return lengths;
    default:
        return breaks;
    }
}

TimeGrid::TimeGrid()
{
    for (auto &lesson : item)
        lesson.fill(blankItem());
}

bool selectItem(TimeGrid &grid, int i, int j, const QString &text)
{
    if (columnItems(j).contains(text))
        grid(i, j) = text;
    return grid(i, j) == text;
}

TimeGrid recalcGrid(TimeGrid grid)
{
    grid.pastMidnight = false;
    const int first = firstStartedLesson(grid);
    for (int i = 1; i < first; ++i)
        resetBoxes(grid, i, {StartHour, StartMinute, EndHour, EndMinute, Length, Break});
    for (int i = first; i <= kLessons; ++i) {
        lengthStep(grid, i);
        breakStep(grid, i);
    }
    for (int i = first; i <= kLessons; ++i)
        if (grid.isBlank(i, StartHour))
            resetBoxes(grid, i, {StartMinute, EndHour, EndMinute, Length, Break});
    return grid;
}

TimeGrid withUserChoice(TimeGrid grid, int i, int j, const QString &text)
{
    selectItem(grid, i, j, text);
    return recalcGrid(grid);
}

bool isBoxEnabled(int i, int j, bool localSource, int schemeCount)
{
    if (!localSource || schemeCount < 1)
        return false;
    const bool computed = (i == 1 && (j == EndHour || j == EndMinute)) || (i >= 2 && j <= EndMinute);
    return !computed;
}

QString lessonLabelText(int i, bool lessonZero)
{
    return QString::number(lessonZero ? i - 1 : i);
}
