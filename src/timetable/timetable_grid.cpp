#include "timetable/timetable_grid.h"

#include <algorithm>

// The grid is never built larger at start than a timetable can be.
static_assert(definitionOf(Setting::gridClasses).highest == kMaxClasses, "the grid's classes as a timetable has them");
static_assert(definitionOf(Setting::gridLessons).highest == kMaxLessons, "the grid's lessons as a timetable has them");

namespace {

// Each row and column starts one pixel before its neighbour ends.
int columnX(int j, int w)
{
    if (j == 0)
        return kGridMargin;
    return kGridMargin + kLessonColumnWidth - 1 + (w - 1) * (j - 1);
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

QRect cellGeometry(int i, int j, int w)
{
    const int width = j == 0 ? kLessonColumnWidth : w;
    const int height = i == 0 ? kHeaderRowHeight : kRowHeight;
    return QRect(columnX(j, w), rowY(i), width, height);
}

int columnWidthOnStep(int stored)
{
    constexpr int least = 55;
    constexpr int step = 5;
    return least + (stored - least + step / 2) / step * step;
}

bool cellShown(int i, int j, int kol_ur, int kol_klas)
{
    return i <= kol_ur && j <= kol_klas;
}

int timetableWindowWidth(int kol_klas, int w)
{
    return kol_klas * w + 45;
}

int timetableWindowHeight(int kol_ur, int topBarHeight)
{
    return topBarHeight + kol_ur * kRowHeight + 85;
}

QPoint centredOnScreen(QSize screen, QSize window)
{
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

QSize cappedWindowSize(QSize wanted, QSize available, QSize frame)
{
    return QSize(std::max(0, std::min(wanted.width(), available.width() - frame.width())),
                 std::max(0, std::min(wanted.height(), available.height() - frame.height())));
}

QPoint placedOnScreen(const QRect &area, QSize window)
{
    const QPoint centred = area.topLeft() + centredOnScreen(area.size(), window);
    return QPoint(std::max(area.left(), centred.x()), std::max(area.top(), centred.y()));
}

QString urText(const Timetable &t, int i, int j)
{
    if (i == 0 && j == 0)
        return QStringLiteral("№");
    if (i == 0)
        return t.classNames.value(j - 1);
    if (j == 0)
        return QString::number(i);
    return t.cell(i, j).subject;
}

QString kabText(const Timetable &t, int i, int j)
{
    return i >= 1 && j >= 1 ? t.cell(i, j).room : QString();
}

GridGrowth growGrid(int klass, int max_ur, int kol_ur, int kol_klas)
{
    GridGrowth growth{klass, max_ur, {}, {}};
    if (kol_klas > growth.klass) {
        for (int i = 0; i <= growth.max_ur; ++i)
            for (int j = growth.klass + 1; j <= kol_klas; ++j)
                growth.newCells.push_back({i, j});
        growth.klass = kol_klas;
        growth.settings.push_back({Setting::gridClasses, growth.klass});
    }
    if (kol_ur > growth.max_ur) {
        for (int i = growth.max_ur + 1; i <= kol_ur; ++i)
            for (int j = 0; j <= growth.klass; ++j)
                growth.newCells.push_back({i, j});
        growth.max_ur = kol_ur;
        growth.settings.push_back({Setting::gridLessons, growth.max_ur});
    }
    return growth;
}

QString noTeacherItem()
{
    return QStringLiteral("(не выбран)");
}

void DobVCombo(QStringList &items, const QString &s)
{
    if (!items.isEmpty() && std::find(items.cbegin() + 1, items.cend(), s) != items.cend())
        return;
    items << s;
}

void SortCombo(QStringList &items)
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
                DobVCombo(items, name);
    SortCombo(items);
    return items;
}

CellMarks teacherHighlight(const Timetable &t, const QString &teacher)
{
    CellMarks marks(size_t(t.kol_ur), std::vector<bool>(size_t(t.kol_klas), false));
    if (teacher.isEmpty() || teacher == noTeacherItem())
        return marks;
    const QString key = QLatin1Char(',') + teacher + QLatin1Char(',');
    for (int i = 1; i <= t.kol_ur; ++i)
        for (int j = 1; j <= t.kol_klas; ++j)
            marks[size_t(i - 1)][size_t(j - 1)] = t.cell(i, j).uch.contains(key);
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
    if (step.nextFrame == kAnimationFrames - 1 || step.nextFrame == 0)
        step.frameStep = -frameStep;
    return step;
}

PageMode pageModeOfCaption(const QString &caption)
{
    if (caption.startsWith(QStringLiteral("Меню")))
        return PageMode::Menu;
    if (caption.startsWith(QStringLiteral("Расписание")))
        return PageMode::Timetable;
    return PageMode::None;
}

PlateRow packedPlates(const std::vector<int> &widths, const std::vector<bool> &shown)
{
    PlateRow row;
    for (size_t k = 0; k < widths.size(); ++k) {
        row.x.push_back(row.end);
        if (k < shown.size() && shown[k])
            row.end += widths[k];
    }
    return row;
}

QString noTimetableText()
{
    return QStringLiteral("Нет расписания на выбранную дату");
}

QString noMenuText()
{
    return QStringLiteral("Нет меню на выбранную дату");
}
