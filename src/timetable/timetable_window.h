#pragma once

#include "platform/panel.h"
#include "settings/settings_table.h"
#include "timetable/cell_grid.h"
#include "timetable/timetable_file.h"
#include "timetable/timetable_grid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <vector>

class PictureButton;
class ProgramContext;
class FreeRoomsWindow;
class WebBrowser;

// The timetable and menu window: the lessons of all classes for a date with a teacher filter,
// or the canteen menu page; its status strip repeats the clock's text. Its caption tells which
// of the two pages it shows, and a new date reloads that page. The free-rooms window takes its
// place for the free rooms of the shown timetable.
class TimetableWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TimetableWindow(ProgramContext &program);
    ~TimetableWindow() override;

    // The window that shows the free rooms in this one's place; closing it brings this one back.
    void setFreeRoomsWindow(FreeRoomsWindow &rooms);

    // Opens the window on today's timetable, or on today's menu.
    void showToday(bool menu);
    // Builds the cells of the stored grid size (start-up) and puts the animation at its
    // first frame.
    void prepareGrid();
    // The class columns and lesson rows the grid has cells for: the stored size, grown to the
    // largest timetable shown.
    int gridClasses() const { return rasp.columns() - 1; }
    int gridLessons() const { return rasp.rows() - 1; }

    // Fetches, reads and shows the timetable of the picker's date.
    void LoadRasp();
    // Fetches and shows the menu page of the picker's date.
    void LoadMenu();
    // Loads `s` as the document of `web`.
    void TextInWeb(WebBrowser *web, const QString &s);
    // A menu page that could not be shown: the view is emptied and the user told.
    void menuPageFinished(bool ok);

    // The grid: creates cell [i][j] from its neighbours to the left and above; lays the class
    // columns out at the column width of the settings and sizes the window to them (again
    // whenever that setting changes).
    void YachRaskCreate(int i, int j);
    void ShirColon();
    // The width the top bar's shown plates need, with the margins at both ends: the window is
    // never narrower, so the free-rooms and copy buttons stay reachable beside a small grid.
    int topBarWidth() const;
    // Puts the top bar's plates in their order from the left.
    void KoordPlashek();

    // Teacher box and filter.
    void DobVCombo(const QString &s);
    void SortCombo();
    void SbrosVidelen();
    void ComboBox1Change();
    void RaspRctClick(int i, int j);

    // Date picker: the date when it opened, and the reload when it closes on another date.
    void DateEdit1OpenPicker();
    void DateEdit1ClosePicker();

    // The next frame of the empty-state animation.
    void Timer1Timer();

    // Free rooms and copy to the clipboard.
    void Image2Click();
    void Image9Click();

    // The timetable that the grid shows (the last one read).
    const Timetable &shownTimetable() const { return shown_; }
    // The clock's text in the status strip.
    void showClockText(const QString &text);
    // The school's name after "Меню ": the configured one, else the last timetable's.
    QString organizac() const;

    // Timetable state: the cells, the counts of the last timetable, the lesson row height.
    TimetableCells rasp;
    int kol_ur = 0;
    int kol_klas = 0;
    int h = kRowHeight;
    QString vibr_dat;

    // Controls.
    Panel *Rct_fon = nullptr;
    Panel *Rectangle9 = nullptr;
    Panel *Rct_top = nullptr;
    Panel *Rct_prosl_1 = nullptr;
    Panel *Rct_dat = nullptr;
    QLabel *Label1 = nullptr;
    QDateEdit *DateEdit1 = nullptr; // the date shown
    Panel *Rct_prosl_2 = nullptr;
    Panel *Rct_uch = nullptr;       // teacher box, status strip and buttons
    Panel *Rectangle1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboBox1 = nullptr; // teacher filter
    Panel *Rectangle3 = nullptr;    // status strip, shown while the clock has a state to report
    Panel *Rct_prosl_3 = nullptr;
    Panel *Rectangle33 = nullptr;
    QLabel *Label3 = nullptr;       // the clock's text
    Panel *Rct_prosl_4 = nullptr;
    Panel *Rectangle5 = nullptr;
    Panel *Rectangle7 = nullptr;
    PictureButton *Image2 = nullptr; // free rooms
    Panel *Rectangle13 = nullptr;
    PictureButton *Image9 = nullptr; // copy to the clipboard
    Panel *Rectangle8 = nullptr;
    Panel *Rct_rasp = nullptr;       // the grid page
    QScrollArea *ScrollBox1 = nullptr;
    CellGrid *grid = nullptr;        // paints the cells of `rasp`
    Panel *Rct_menu = nullptr;       // the menu page
    WebBrowser *WebBrowser1 = nullptr;
    Panel *Rct_osh = nullptr;        // the empty-state page
    QLabel *Image1 = nullptr;        // the animation frame
    QLabel *Arc1 = nullptr;
    QLabel *Image20 = nullptr;
    QLabel *emptyText = nullptr;     // what the empty state means, in words
    QTimer *Timer1 = nullptr;        // animation step
    std::vector<QPixmap> ImageList1; // the animation frames, made when first shown

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString download(const QString &url);
    void FormCreate();
    void FormClose();
    void buildTopBar();
    void buildTeacherPlates();
    void buildPages();
    void buildEmptyState();

    // LoadRasp's branches.
    void showEmptyTimetable();
    void showTimetable(const Timetable &t);
    void growGridFor(const Timetable &t);
    void resetCells();
    void writeTexts(const Timetable &t);
    void showStatusStripForDate();
    void finishLoad(const QString &organisation);
    void putBackShownDate();
    void repaintTopBar();

    void buildStoredGrid();
    void settingChanged(Setting setting);
    void resetTeacherBox();
    void paintCell(int i, int j, const CellColours &colours);
    // Centres the window in the screen's free area, its corner never off it.
    void centreOnScreen();
    // Sizes the window to `wanted`, but never larger than the screen's free area.
    void resizeWithinScreen(QSize wanted);
    void keepOnScreen();
    int columnWidth() const;
    QString today() const;

    ProgramContext &program_;
    QPointer<FreeRoomsWindow> freeRooms_;
    Timetable shown_;
    QDate shownDate_;            // the date of the page last shown
    QWidget *picker_ = nullptr;  // the date picker's drop-down calendar
    QSet<QString> teacherNames_; // the names in the teacher box after item 0
};
