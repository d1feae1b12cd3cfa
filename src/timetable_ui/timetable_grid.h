#pragma once

#include "settings/settings_table.h"
#include "timetable/timetable_file.h"

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// The arithmetic of the timetable grid as data: where each cell sits, how big the window gets,
// when the grid of cells must grow, what the teacher box lists, which cells the teacher filter
// paints, and the frames of the empty-state animation. The window applies it to its controls.

// Cell grid. Row 0 holds the class names, column 0 the lesson numbers; neighbouring cells
// overlap by one pixel so that their borders coincide.
constexpr int kGridMargin = 5;        // x of column 0, y of row 0
constexpr int kHeaderRowHeight = 18;  // row 0
constexpr int kLessonColumnWidth = 25; // column 0
constexpr int kRowHeight = 36;        // every lesson row

// Where cell [i][j] sits in the grid's scroll area, and its size, with class columns
// `columnWidth` wide: lesson row i >= 1 starts at y 22 + 35 (i - 1), class column j >= 1 at
// x 29 + (columnWidth - 1)(j - 1).
QRect cellGeometry(int i, int j, int columnWidth);

// The class columns' width for a stored width: the settings window's slider puts the stored
// width onto its step of 5 from 55, and the grid is laid out at the slider's width.
int columnWidthOnStep(int stored);

// Cell [i][j] is shown exactly when it belongs to the loaded timetable.
bool cellShown(int i, int j, int lessonCount, int classCount);

// Window size for a loaded timetable: `classCount` columns `columnWidth` wide plus 45, and the
// top bar, `lessonCount` rows and 85 for the rest.
constexpr int kTopBarHeight = 33;
int timetableWindowWidth(int classCount, int columnWidth);
int timetableWindowHeight(int lessonCount, int topBarHeight = kTopBarHeight);

// Text of the main label of cell [i][j] for the loaded timetable: "№" at [0][0], the class name
// in row 0, the lesson number in column 0, the subject in a data cell.
QString labelText(const Timetable &t, int i, int j);
// Text of the room label: the room of a data cell; other cells have no room label.
QString roomText(const Timetable &t, int i, int j);

// One cell of the grid, lesson row i and class column j.
struct CellIndex final {
    int i = 0;
    int j = 0;
    bool operator==(const CellIndex &o) const { return i == o.i && j == o.j; }
};

// One setting to write.
struct SettingCell final {
    Setting setting;
    int value;
    bool operator==(const SettingCell &o) const { return setting == o.setting && value == o.value; }
};

// How the grid of cells grows for a timetable: cells exist for rows 0..lessons and columns
// 0..classes and are never freed. New columns are made first (every existing row), then new rows
// (every column, the new ones included), each loop upwards, because a new cell takes its place
// from the cell to its left and the cell above it. The grown size is stored so that the next
// start builds it at once: `classes` as Setting::gridClasses, `lessons` as Setting::gridLessons.
struct GridGrowth final {
    int classes = 0;
    int lessons = 0;
    std::vector<CellIndex> newCells; // in the order they are to be created
    std::vector<SettingCell> settings; // in the order they are to be written
};
GridGrowth growGrid(int gridClasses, int gridLessons, int lessonCount, int classCount);

// Teacher box. Item 0 is always "(не выбран)"; the names follow it.
QString noTeacherItem();
// Appends `name` unless one of the items after item 0 is exactly `name`.
void addTeacher(QStringList &items, const QString &name);
// Sorts the items after item 0 by plain UTF-16 code unit, not by locale, so that
// capitals come before small letters and "Ё" before "А".
void sortTeachers(QStringList &items);
// The whole teacher box for a timetable: "(не выбран)" and every teacher named in a cell with
// a subject, once, sorted.
QStringList teacherBoxItems(const Timetable &t);

// The teacher filter: marks [i - 1][j - 1] for lesson i and class j (the loaded cells only).
using CellMarks = std::vector<std::vector<bool>>;
// Marks every lesson whose teacher key holds "," + teacher + ",", so a shared lesson is found
// by either name and a name never matches a longer one that starts with it. "(не выбран)" or
// an empty name marks nothing.
CellMarks teacherHighlight(const Timetable &t, const QString &teacher);

// Colours of a data cell, plain or painted by the teacher filter.
struct CellColours final {
    QRgb fill;
    QRgb subject;
    QRgb room;
};
CellColours dataCellColours(bool highlighted);

// Empty-state animation: frames 0..74 shown forwards and back, each end frame once a pass;
// `nextFrame` is the next frame, `frameStep` +1 or -1. Each step shows `frame` and moves on.
constexpr int kAnimationFrames = 75;
struct AnimationStep final {
    int frame;
    int nextFrame;
    int frameStep;
};
AnimationStep nextAnimationStep(int nextFrame, int frameStep);

// The words of the empty state: no timetable, or no menu, for the picked date.
QString noTimetableText();
QString noMenuText();

// Which page a window caption stands for: the date picker reloads the page of that mode.
enum class PageMode { None, Timetable, Menu };
PageMode pageModeOfCaption(const QString &caption);
