/*
 * Holds the timetable window's rules as functions without widgets or stored state: the window
 * passes in counts, widths and a Timetable and applies the returned values itself. Indices i and j
 * count from 0 with the headers at 0, so lessons and classes start at 1. A cell's place is
 * computed directly from its indices, while growGrid lists cells in an order that lets the window
 * place each one beside neighbours already made.
 */
#include "timetable_ui/timetable_grid.h"

#include <algorithm>

// The grid is never built larger at start than a timetable can be.
static_assert(definitionOf(Setting::gridClasses).highest == kMaxClasses, "the grid's classes as a timetable has them");
static_assert(definitionOf(Setting::gridLessons).highest == kMaxLessons, "the grid's lessons as a timetable has them");

namespace {

// Each row and column starts one pixel before its neighbour ends.
int columnX(int j, int columnWidth)
{
    if (j == 0)
        return kGridMargin;
    // The -1 is the shared border. At width 55, column 1 starts at 5 + 25 - 1 = 29 and column 2 at
    // 29 + 54 = 83.
    return kGridMargin + kLessonColumnWidth - 1 + (columnWidth - 1) * (j - 1);
}

int rowY(int i)
{
    if (i == 0)
        return kGridMargin;
    return kGridMargin + kHeaderRowHeight - 1 + (kRowHeight - 1) * (i - 1);
}

bool lessByCodeUnit(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                        b.utf16() + b.size());
}

} // namespace

QRect cellGeometry(int i, int j, int columnWidth)
{
    const int width = j == 0 ? kLessonColumnWidth : columnWidth;
    const int height = i == 0 ? kHeaderRowHeight : kRowHeight;
    return QRect(columnX(j, columnWidth), rowY(i), width, height);
}

int columnWidthOnStep(int stored)
{
    constexpr int least = 55;
    constexpr int step = 5;
    // Adding half a step before the integer division rounds to the nearest step: 57 gives 55 + 4 /
    // 5 * 5 = 55, and 58 gives 55 + 5 / 5 * 5 = 60.
    return least + (stored - least + step / 2) / step * step;
}

bool cellShown(int i, int j, int lessonCount, int classCount)
{
    return i <= lessonCount && j <= classCount;
}

int timetableWindowWidth(int classCount, int columnWidth)
{
    return classCount * columnWidth + 45;
}

int timetableWindowHeight(int lessonCount, int topBarHeight)
{
    return topBarHeight + lessonCount * kRowHeight + 85;
}

QString labelText(const Timetable &t, int i, int j)
{
    if (i == 0 && j == 0)
        return QStringLiteral("№");
    // Class names count from 0 and columns from 1, so column 1 takes name 0.
    if (i == 0)
        return t.classNames.value(j - 1);
    if (j == 0)
        return QString::number(i);
    return t.cell(i, j).subject;
}

QString roomText(const Timetable &t, int i, int j)
{
    return i >= 1 && j >= 1 ? t.cell(i, j).room : QString();
}

// The grid's size comes as classes then lessons, the timetable's as lessons then classes. Growing
// 2 classes and 1 lesson to 3 and 2 first lists (0,3) and (1,3), then (2,0) to (2,3). The grid
// never shrinks: a smaller timetable gives no cells and no settings.
GridGrowth growGrid(int gridClasses, int gridLessons, int lessonCount, int classCount)
{
    GridGrowth growth{gridClasses, gridLessons, {}, {}};
    if (classCount > growth.classes) {
        for (int i = 0; i <= growth.lessons; ++i)
            for (int j = growth.classes + 1; j <= classCount; ++j)
                growth.newCells.push_back({i, j});
        growth.classes = classCount;
        growth.settings.push_back({Setting::gridClasses, growth.classes});
    }
    if (lessonCount > growth.lessons) {
        for (int i = growth.lessons + 1; i <= lessonCount; ++i)
            for (int j = 0; j <= growth.classes; ++j)
                growth.newCells.push_back({i, j});
        growth.lessons = lessonCount;
        growth.settings.push_back({Setting::gridLessons, growth.lessons});
    }
    return growth;
}

QString noTeacherItem()
{
    return QStringLiteral("(не выбран)");
}

void addTeacher(QStringList &items, const QString &name)
{
    // The search starts after item 0, which an empty list does not have, hence the check before
    // begin + 1.
    if (!items.isEmpty() && std::find(items.cbegin() + 1, items.cend(), name) != items.cend())
        return;
    items << name;
}

void sortTeachers(QStringList &items)
{
    if (items.size() > 2)
        std::sort(items.begin() + 1, items.end(), lessByCodeUnit);
}

QStringList teacherBoxItems(const Timetable &t)
{
    QStringList items{noTeacherItem()};
    for (const auto &row : t.cells)
        for (const TimetableCell &cell : row)
            for (const QString &name : cell.teachers)
                addTeacher(items, name);
    sortTeachers(items);
    return items;
}

CellMarks teacherHighlight(const Timetable &t, const QString &teacher)
{
    CellMarks marks(size_t(t.lessonCount), std::vector<bool>(size_t(t.classCount), false));
    if (teacher.isEmpty() || teacher == noTeacherItem())
        return marks;
    const QString key = QLatin1Char(',') + teacher + QLatin1Char(',');
    for (int i = 1; i <= t.lessonCount; ++i)
        for (int j = 1; j <= t.classCount; ++j)
            marks[size_t(i - 1)][size_t(j - 1)] = t.cell(i, j).teacherKey.contains(key);
    return marks;
}

CellColours dataCellColours(bool highlighted)
{
    if (highlighted)
        return {0xFF008000, 0xFFFFFFFF, 0xFFFFFFFF};
    return {0xFFFFFFFF, 0xFF000000, 0xFF4B4B4B};
}

AnimationStep nextAnimationStep(int nextFrame, int frameStep)
{
    AnimationStep step{nextFrame, nextFrame + frameStep, frameStep};
    // The direction turns one step early, as soon as an end frame is next. Showing 73 going up
    // leaves 74 next with step -1, so 74 is shown once and 73 follows; the index never reaches 75.
    if (step.nextFrame == kAnimationFrames - 1 || step.nextFrame == 0)
        step.frameStep = -frameStep;
    return step;
}

PageMode pageModeOfCaption(const QString &caption)
{
    // Only the start of the caption counts: the window's first title names both pages but begins
    // with the timetable's word, so it means Timetable.
    if (caption.startsWith(QStringLiteral("Меню")))
        return PageMode::Menu;
    if (caption.startsWith(QStringLiteral("Расписание")))
        return PageMode::Timetable;
    return PageMode::None;
}

QString noTimetableText()
{
    return QStringLiteral("Нет расписания на выбранную дату");
}

QString noMenuText()
{
    return QStringLiteral("Нет меню на выбранную дату");
}
