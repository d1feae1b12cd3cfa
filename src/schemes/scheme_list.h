#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The list of bell schemes (the file "spisok.ini" and the list box of the settings window) as
// data, and the list operations of the editor: add, move, delete and the choice of the scheme
// to select. The window applies the results to its controls and files.

constexpr int kMaxSchemes = 10;

// The list file's name without ".ini", the same in every scheme folder and on the server.
inline const QString kSchemeListName = QStringLiteral("spisok");
// The school calendar's file name without ".ini", beside the list in every scheme folder.
inline const QString kCalendarName = QStringLiteral("calendar");

// "spisok.ini": the four closing texts and up to ten scheme names in list order.
struct SchemeList final {
    QString afterLessonsText;          // after the last lesson, shown by the clock
    QString secondAfterLessonsText;          // kept and written back
    QString beforeLessonsText;          // before the first lesson, shown by the clock
    QString secondBeforeLessonsText;          // kept and written back
    QStringList names;
    // As read: the file reached its sixth line. An empty file, or one cut off before the names
    // begin, is no list the program wrote, even one emptied by deleting every scheme.
    bool whole = true;
};

QString defaultAfterLessonsText();   // "Уроки закончились."
QString defaultBeforeLessonsText();  // "Уроки еще не начались. Ожидайте."

// The list with every empty closing text replaced by its default.
SchemeList withDefaultTexts(SchemeList list);

// Reads the lines of a list file: lines 1, 2, 4, 5 are the texts (an empty one takes its
// default), lines 3 and 6 are ignored, lines 7 to 16 hold the names. An empty name line, or one
// that is no plain scheme name, is skipped but still counts as one of the ten.
SchemeList readSchemeList(const QStringList &lines);

// The lines the list file is written as: the texts (defaults for empty ones), "---" after the
// second and the fourth, then one line per name.
QStringList schemeListLines(const SchemeList &list);

// A scheme name is the base name of its file: it must be a plain file name. Refused: the
// empty name, "." and "..", names holding "\\", "/", ":", a line break or a NUL, names longer
// than kLongestSchemeName, and the names of the folder's other files in any letter case:
// "spisok" (the list itself) and "calendar" (the school calendar), whose files a scheme of
// that name would overwrite and delete.
constexpr qsizetype kLongestSchemeName = 100;
bool isPlainSchemeName(const QString &name);
QString badSchemeNameMessage();      // "Недопустимое имя расписания"
// The list file holds names in the program's code page, so a name with characters the code
// page lacks would come back from it as another name. The message refusing such a name, or
// "" when the code page holds it.
QString unsavableNameMessage(const QString &name, const QString &codepage);

// The list position to select when the list has been loaded: the last name equal to
// `schemeToReselect`, else the first (0). -1 for an empty list.
int schemeToSelect(const QStringList &names, const QString &schemeToReselect);

// Adding the name typed into the name field.
struct AddOutcome final {
    enum Result { Added, Ignored, Refused };
    Result result = Ignored;
    QString message;           // for Refused: the text to show the user
    QStringList names;         // the list afterwards
    int selected = -1;         // for Added: the new item; the clock's scheme does not change
};
AddOutcome addScheme(const QStringList &names, const QString &name, const QString &codepage);

// Which of the two move entries of the list's menu can be used for the selected item.
struct MoveEntries final {
    bool up = false;           // "↑ выше"
    bool down = false;         // "↓ ниже"
};
// Nothing when no item is selected (the entries keep their state).
std::optional<MoveEntries> moveEntriesFor(int count, int selected);

constexpr int kMoveUp = -1;
constexpr int kMoveDown = 1;

// Moving the selected item one place by the step its menu entry carries (-1 up, 1 down).
// Nothing when no item is selected or the item is already at that end. The clock's scheme
// number is unchanged.
struct MoveOutcome final {
    QStringList names;
    int selected = -1;
};
std::optional<MoveOutcome> moveScheme(const QStringList &names, int selected, int tag);

// The question asked before a scheme is deleted.
QString deleteQuestion(const QString &name);

// Deleting the selected item.
struct DeleteOutcome final {
    QStringList names;
    bool wasOnlyScheme = false;   // the editor is disabled and the widget's arrows and label hidden
    int selected = -1;            // the item to select afterwards; -1 when the list is empty
    std::optional<int> currentScheme;  // the clock's new scheme number; unset when the list is empty
};
// Nothing when no item is selected.
std::optional<DeleteOutcome> deleteScheme(const QStringList &names, int selected);
