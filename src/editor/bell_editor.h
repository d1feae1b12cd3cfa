#pragma once

#include "clock/bell_schedule.h"
#include "editor/time_grid.h"
#include "server/server_connection.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <functional>

class PictureButton;
class ProgramContext;

// Asks the user a yes/no question and waits for the answer: true for "Да".
using AskQuestion = std::function<bool(const QString &question)>;

// The bell schedule editor in the settings window's group "Звонки": the list of schemes with
// its file, and the grid that edits one weekday of the selected scheme. Loading the list also
// makes a scheme current for the clock and starts the tick. The computing (list file, scheme
// file, recalculation, save rules, HTML table) lives in the editor's plain functions; this
// class applies their results to its controls and files.
class BellEditor final : public QObject, public ShownSchemeList {
    Q_OBJECT
public:
    // The editor asks its questions (deleting a scheme) through `ask`.
    BellEditor(ProgramContext &program, QGroupBox *sGroupBox5, AskQuestion ask);

    // The scheme list.
    // Refills the list from the list file of the current source and makes one scheme current.
    void LoadSpisok();
    // Writes the list file from the four closing texts and the list items; false (the error
    // shown) when it could not.
    bool SaveSpisokLocal();
    // The list as the server link sees it.
    int shownSchemeCount() const override;
    void clearShownSchemes() override;
    void reloadShownSchemes() override;
    // Writes the empty scheme file of `im`; false (the error shown) when it could not.
    bool createSchemeFile(const QString &im);
    // Reads the scheme file of `im` into the working copy; without a readable file the copy is
    // an empty scheme and the file is named in one message.
    void loadEditedScheme(const QString &im);
    // Takes the selected scheme into the grid (discarding edits that were not saved).
    void ListView2Click();
    void sListView2Click();
    // Adds the scheme named in sEdit6.
    void Image4Click();
    // Deletes the selected scheme after asking.
    void E1Click();
    // Moves the selected scheme one place up or down, by the entry's Tag.
    void MenuItem8Click(const QAction *entry);

    // The time grid.
    // Recalculates the grid after a user's edit of any box.
    void sCombChange();
    // Shows weekday `den` of the working copy in the grid.
    void LoadDen(int den);
    // A weekday button: the shown weekday is stored into the working copy, `d` is shown.
    void DenClick(int d);
    // Opens the weekday copy menu.
    void Image8Click();
    // Copies the entry's weekday over the shown one.
    void MenuItem1Click(const QAction *entry);
    // Saves the selected scheme, all weekdays, and reloads the clock.
    void Rectangle9Click();
    // Puts the shown weekday on the clipboard as an HTML table.
    void Image9Click();
    // Which time boxes can be edited.
    void ComboEnabl();
    // The lesson numbers beside the rows, shifted by the zero lesson.
    void renumberLessons();

    // The editor's share of opening the settings window: full form or bell schedules only,
    // showing weekday `today`.
    void showView(bool full, int today);
    // Local schemes can be edited; schemes from the server are read-only.
    void setEditingAllowed(bool allowed);

    // The program's scheme list, which the list box shows.
    QStringList schemeNames() const;
    // The items the 60 boxes have selected.
    TimeGrid grid() const;
    // The weekday the grid shows, 1..7.
    int shownDay() const { return shownDay_; }

    // Left: the scheme list with its menu, the name field and the add button.
    QGroupBox *sGroupBox5 = nullptr;
    QListWidget *sListView2 = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *MenuItem8 = nullptr;      // "↑ выше", Tag -1
    QAction *MenuItem9 = nullptr;      // "↓ ниже", Tag 1
    QAction *E1 = nullptr;             // "Удалить"
    QLineEdit *sEdit6 = nullptr;
    PictureButton *Image4 = nullptr;   // "Добавить"

    // Right: the time editor panel.
    QGroupBox *sGroupBox6 = nullptr;
    QFrame *Rectangle16 = nullptr;     // header strip over the columns
    QLabel *sLabelFX1 = nullptr;       // "сегодня " and today's weekday
    PictureButton *Image9 = nullptr;   // copy the shown weekday to the clipboard
    // 1-based like the scheme: comb[i][j] is lesson i, column j; index 0 stays empty.
    std::array<std::array<QComboBox *, kItemsPerDay + 1>, kLessons + 1> comb{};
    std::array<QLabel *, kLessons + 1> labnom{};
    std::array<QRadioButton *, kWeekdays + 1> denradbut{};
    std::array<QLabel *, kWeekdays + 1> denradlab{};
    PictureButton *Image8 = nullptr;   // copy another weekday
    QMenu *PopupMenu4 = nullptr;
    QPushButton *Rectangle9 = nullptr; // "Сохранить"

signals:
    // The list of the local folder is read again: nothing waits for the server any more.
    void localListLoading();

private:
    void buildList();
    void buildPanel();
    void buildHeader();
    void buildGrid();
    void buildWeekdays();
    void buildCopyMenu();
    void layOut(bool full);

    void showEmptyList();
    void makeCurrent(int position);
    void restartClockOn(const QString &name);
    void resetGrid();
    void showGrid(const TimeGrid &shown);
    int selectedRow() const;
    void selectRow(int row);
    void userChangedRow(int row);
    void setNames(const QStringList &names);
    void showSchemes();
    void setShownDay(int day);
    QString schemeFolder() const;

    ProgramContext &program_;
    AskQuestion ask_;
    int shownDay_ = 1;          // the weekday the grid shows
    bool full_ = true;          // the full settings window is shown
    bool selecting_ = false;    // the program itself changes the list's current item
};
