#pragma once

#include "clock/bell_times.h"
#include "editor/time_grid.h"
#include "schemes/scheme_list.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

class PictureButton;
class ProgramContext;

// Asks the user a yes/no question and returns at once; the answer comes later, to
// `answered`: true for "Да".
using Answered = std::function<void(bool yes)>;
using AskQuestion = std::function<void(const QString &question, const Answered &answered)>;

// The bell schedule editor in the settings window's group "Звонки": the list of schemes with
// its file, and the grid that edits one weekday of the selected scheme. It shows the program's
// scheme list as the program's loader reads it, with the scheme the clock is on. The computing (list file, scheme
// file, recalculation, save rules, HTML table) lives in the editor's plain functions; this
// class applies their results to its controls and files.
//
// Its controls, by object name: "schemeList" with its menu "schemeMenu" ("moveUpEntry",
// "moveDownEntry", "deleteEntry"), "schemeNameField" and "addSchemeButton"; the panel
// "timePanel" with "headerStrip", "todayLabel", "clipboardButton", the time boxes
// "lesson<i><Column>" (i 1..10, Column StartHour, StartMinute, EndHour, EndMinute, Length,
// Break), the labels "lesson<i>Number", the weekday buttons "day<d>Button" (d 1..7) with
// their captions "day<d>Caption", "copyDayButton" with its menu "copyDayMenu" (entries
// "copyFromDay<d>") and "saveButton".
class BellEditor final : public QObject {
    Q_OBJECT
public:
    // The editor's controls are made in `group`; it asks its questions (deleting a scheme)
    // through `ask`.
    BellEditor(ProgramContext &program, QGroupBox *group, AskQuestion ask);

    // Enables the time boxes that can be edited: in local mode with a scheme in the list, the
    // start of lesson 1 and every lesson's length and break.
    void enableEditableBoxes();
    // The lesson numbers beside the rows and in the time boxes' accessible names, shifted by the
    // zero lesson.
    void renumberLessons();

    // The editor's share of opening the settings window: full form or bell schedules only,
    // showing the scheme the clock is on and the weekday it runs on `today` (a calendar's
    // day may run as another weekday).
    void showView(bool full, const QDate &today);
    // A control of the settings window that stands under the scheme list in the full form.
    void placeUnderList(QWidget *control);
    // Local schemes can be edited; schemes from the server are read-only.
    void setEditingAllowed(bool allowed);
    // Edits not yet saved: asks whether to save them, and saves them or drops them as answered
    // (before the window closes or another scheme is shown); then runs `then`, at once when
    // there is nothing to ask.
    void offerToSaveEdits(const std::function<void()> &then);

private:
    void buildList();
    void buildPanel();
    void buildHeader();
    void buildGrid();
    void buildWeekdays();
    void buildCopyMenu();
    void buildGroupLayout();
    void layOut(bool full);
    int boxColumnWidth() const;

    // The scheme list.
    // Writes the list file from the four closing texts and the list items; false (the error
    // shown) when it could not.
    bool saveSchemeList();
    // Writes the empty scheme file of `name`; false (the error shown) when it could not.
    bool createSchemeFile(const QString &name);
    // Reads the scheme file of `name` into the working copy; without a readable file the copy
    // is an empty scheme and the file is named in one message.
    void loadEditedScheme(const QString &name);
    // Takes the selected scheme into the grid (discarding edits that were not saved).
    void showSelectedScheme();
    // The user selected a scheme in the list: edits of the scheme before it are offered for
    // saving first; the same scheme selected again keeps its edits.
    void chooseSelectedScheme();
    // Adds the scheme named in the name field.
    void addTypedScheme();
    // Adds scheme `name` to the list, as item `selected`, with its empty file.
    void addSchemeNamed(const QString &name, int selected);
    // Deletes the selected scheme after asking.
    void deleteSelectedScheme();
    // Deletes scheme `name` in `row` of the list, if it still stands there.
    void deleteSchemeAt(int row, const QString &name);
    // Moves the selected scheme one place up or down, by the entry's data (-1 or 1).
    void moveSelectedScheme(const QAction *entry);

    // The time grid.
    // Recalculates the grid after a user's edit of any box.
    void recalculateAfterEdit();
    // Shows weekday `day` of the working copy in the grid.
    void showStoredDay(int day);
    // A weekday button: the shown weekday is stored into the working copy, `day` is shown.
    void switchToDay(int day);
    // Opens the weekday copy menu.
    void openCopyDayMenu();
    // Copies the entry's weekday over the shown one.
    void copyDayFrom(const QAction *entry);
    // Saves the selected scheme, all weekdays, and reloads the clock.
    void saveSelectedScheme();
    // Writes the working copy as the file of the scheme it was read from. A copy without edits
    // leaves the file as it is; one whose file holds lessons past the tenth is written only
    // when the user agrees to drop them. `done` is told whether it was written.
    void writeEditedScheme(const std::function<void(bool written)> &done);
    // Writes `working`, normalized for the file; false (the error shown) when it could not.
    bool writeWorkingScheme(const SchemeFields &working);
    // Shows weekday `day`, the working copy keeping the edits of the one shown before.
    void keepEditsAndShowDay(int day);
    // The working copy with the shown weekday's edits stored into it.
    SchemeFields workingScheme() const;
    bool shownDayEdited() const;
    bool hasUnsavedEdits() const;
    // Puts the shown weekday on the clipboard as an HTML table.
    void copyDayToClipboard();

    // The program's scheme list has been read again: the working copy is dropped while it
    // loads, and the grid shows the scheme made current (`position`, -1 for an empty list).
    void dropEditedScheme();
    void showLoadedList(int position);
    void restartClockOn(const QString &name);
    // The clock restarted on the scheme it is on (the first when its place is gone).
    void restartClockOnItsScheme();
    void resetGrid();
    void showGrid(const TimeGrid &shown);
    // The items the 60 boxes have selected.
    TimeGrid currentGrid() const;
    int selectedRow() const;
    void selectRow(int row);
    void userChangedRow(int row);
    // The program's scheme list, which the list box shows.
    QStringList schemeNames() const;
    void setNames(const QStringList &names);
    void showSchemes();
    void setShownDay(int day);
    QString schemeFolder() const;

    ProgramContext &program_;
    AskQuestion ask_;

    // Left: the scheme list with its menu, the name field and the add button.
    QGroupBox *group_ = nullptr;
    QListWidget *schemeList_ = nullptr;
    QMenu *schemeMenu_ = nullptr;
    QAction *moveUpEntry_ = nullptr;    // "↑ выше", data -1
    QAction *moveDownEntry_ = nullptr;  // "↓ ниже", data 1
    QAction *deleteEntry_ = nullptr;    // "Удалить"
    QLineEdit *schemeNameField_ = nullptr;
    PictureButton *addSchemeButton_ = nullptr;  // "Добавить"

    // Right: the time editor panel.
    QGroupBox *timePanel_ = nullptr;
    QFrame *headerStrip_ = nullptr;     // header strip over the columns
    QLabel *todayLabel_ = nullptr;      // "сегодня " and today's weekday
    PictureButton *clipboardButton_ = nullptr;  // copy the shown weekday to the clipboard
    // 1-based like the scheme: timeBoxes_[i][j] is lesson i, column j; index 0 stays empty.
    std::array<std::array<QComboBox *, kItemsPerDay + 1>, kLessons + 1> timeBoxes_{};
    std::array<QLabel *, kLessons + 1> lessonNumbers_{};
    std::array<QRadioButton *, kWeekdays + 1> dayButtons_{};
    std::array<QLabel *, kWeekdays + 1> dayCaptions_{};
    PictureButton *copyDayButton_ = nullptr;    // copy another weekday
    QMenu *copyDayMenu_ = nullptr;
    QPushButton *saveButton_ = nullptr;         // "Сохранить"
    QVBoxLayout *listColumn_ = nullptr;  // the list, the name field, what the window adds
    QGridLayout *headerGrid_ = nullptr;  // the captions, column for column over the boxes
    QList<QLabel *> columnCaptions_;     // the captions that set their columns' width
    QGridLayout *timeGrid_ = nullptr;    // the lesson numbers, the boxes, the weekday row
    QHBoxLayout *daysRow_ = nullptr;     // the weekday buttons, the copy and save buttons
    QSpacerItem *saveGap_ = nullptr;     // between the copy and the save button

    // The scheme in the working copy as its file was read (empty when there was no file), and
    // its name; the grid of the shown weekday as loaded, before the user's edits; the grid as
    // the program last showed it, which a refused edit returns to.
    SchemeFields editedScheme_; // the working copy of the selected scheme
    SchemeFields schemeAsRead_;
    bool schemeFromFile_ = false;
    QString editedName_;
    TimeGrid dayAsShown_;
    TimeGrid lastShown_;

    int shownDay_ = 1;          // the weekday the grid shows
    bool full_ = true;          // the full settings window is shown
    bool selecting_ = false;    // the program itself changes the list's current item
};
