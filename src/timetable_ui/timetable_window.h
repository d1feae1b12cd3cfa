#pragma once

#include "server/http_downloader.h"
#include "settings/settings_table.h"
#include "timetable/timetable_file.h"
#include "timetable_ui/cell_grid.h"
#include "timetable_ui/timetable_grid.h"
#include "widgets_ui/panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BusyCursor;
class PictureButton;
class ProgramContext;
class FreeRoomsWindow;
class MenuPageView;

// The timetable and menu window: the lessons of all classes for a date with a teacher filter,
// or the canteen menu page; its status strip repeats the clock's text. Its caption tells which
// of the two pages it shows, and a new date reloads that page. The free-rooms window takes its
// place for the free rooms of the shown timetable.
//
// Its requests never wait in a handler: the answer comes later, through the program's queue
// of requests (ServerClient). While one waits, the window shows it (the busy pointer, the
// teacher box and the free-rooms and copy buttons disabled, since they would act on the page
// that is about to go); a newer choice (another date, the menu page, the timetable again)
// replaces the request that waits, whose answer is then dropped, and so is an answer that
// comes for a date the picker no longer shows. Closing or hiding the window drops its request.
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
    int gridClasses() const { return cells_.columns() - 1; }
    int gridLessons() const { return cells_.rows() - 1; }

    // The clock's text in the status strip.
    void showClockText(const QString &text);
    // The next frame of the empty-state animation (the animation timer's step).
    void showNextFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Asks the server for `url`; `answered` gets the answer (its body as `text` reads it),
    // unless a newer request of this window or its closing came first.
    void ask(const QString &url, std::function<void(const QString &answer)> answered, BodyText text = httpBodyText);
    void showWaiting(bool waiting);
    void buildTopBar();
    void buildTeacherPlates();
    void buildPages();
    void buildEmptyState();

    // Where the keys go when the window opens; a date stepped with the keys or the wheel
    // keeps the date field for the next step.
    void giveOpeningFocus();
    // Fetches, reads and shows the timetable of the picker's date.
    void loadTimetable();
    void timetableAnswered(const QString &answer);
    // Fetches and shows the menu page of the picker's date.
    void loadMenu();
    void menuAnswered(const QString &answer);
    // A menu page that could not be shown: the view is emptied and the user told.
    void menuPageFinished(bool ok);
    // The school's name after "Меню ": the configured one, else the last timetable's.
    QString schoolName() const;

    // loadTimetable's branches.
    void showEmptyTimetable();
    void showTimetable(const Timetable &t);
    void growGridFor(const Timetable &t);
    void resetCells();
    void writeTexts(const Timetable &t);
    void showStatusStripForDate();
    void finishLoad(const QString &organisation);
    void putBackShownDate();
    void repaintTopBar();

    // The grid: creates cell [i][j] from its neighbours to the left and above; lays the class
    // columns out at the column width of the settings and sizes the window to them (again
    // whenever that setting changes).
    void buildStoredGrid();
    void createCell(int i, int j);
    void layOutColumns();
    void settingChanged(Setting setting);
    // The width the top bar's shown plates need, with the margins at both ends: the window is
    // never narrower, so the free-rooms and copy buttons stay reachable beside a small grid.
    int topBarWidth() const;

    // Teacher box and filter: the box lists the teachers of the shown timetable; choosing one
    // paints their lessons, a click on a lesson clears the paint and the choice.
    void resetTeacherBox();
    void addToTeacherBox(const QString &name);
    void sortTeacherBox();
    void clearHighlight();
    void highlightChosenTeacher();
    void onCellClicked(int i, int j);
    void paintCell(int i, int j, const CellColours &colours);

    // The date field: whatever changes its date (the keys, the wheel, typing, the calendar)
    // loads the page of that date once the change has settled; the program's own changes
    // (today's date, the shown page's after a damaged file) load nothing more.
    void dateEdited();
    void loadEditedDate();
    void setDateQuietly(const QDate &date);

    // Free rooms and copy to the clipboard.
    void showFreeRooms();
    void roomsAnswered(const QString &answer);
    void copyTimetable();

    // Centres the window in the screen's free area, its corner never off it.
    void centreOnScreen();
    // Sizes the window to `wanted`, but never larger than the screen's free area.
    void keepOnScreen();
    int columnWidth() const;
    QString today() const;

    ProgramContext &program_;
    QPointer<FreeRoomsWindow> freeRooms_;

    // Timetable state: the cells, the counts of the last timetable, the timetable itself.
    TimetableCells cells_;
    int lessonCount_ = 0;
    int classCount_ = 0;
    Timetable shown_;
    QDate shownDate_;               // the date of the timetable last shown
    QDate loadedDate_;              // the date whose page (timetable or menu) was asked for last
    QSet<QString> teacherNames_;    // the names in the teacher box after item 0

    // Controls. The top bar on the white background: the date plate, and the teacher bar with
    // the teacher box, the status strip and the buttons.
    Panel *background_ = nullptr;
    Panel *topBar_ = nullptr;
    Panel *datePlate_ = nullptr;
    QLabel *dateCaption_ = nullptr;
    QDateEdit *datePicker_ = nullptr;  // the date shown
    QWidget *calendarPopup_ = nullptr; // the date picker's drop-down calendar
    QTimer *dateSettle_ = nullptr;     // a held key or a turned wheel loads only the date it stops on
    Panel *teacherBar_ = nullptr;      // teacher box, status strip and buttons
    Panel *teacherPlate_ = nullptr;
    QLabel *teacherCaption_ = nullptr;
    QComboBox *teacherFilter_ = nullptr;
    Panel *statusStrip_ = nullptr;     // shown while the clock has a state to report
    QLabel *clockText_ = nullptr;
    Panel *buttonsPlate_ = nullptr;
    PictureButton *freeRoomsButton_ = nullptr;
    PictureButton *copyButton_ = nullptr;
    // The three pages, one shown at a time.
    Panel *timetablePage_ = nullptr;
    QScrollArea *gridScroll_ = nullptr;
    CellGrid *cellGrid_ = nullptr;     // paints `cells_`
    Panel *menuPage_ = nullptr;
    MenuPageView *menuBrowser_ = nullptr;
    Panel *emptyPage_ = nullptr;       // no timetable or no menu for the date
    QLabel *animationFrame_ = nullptr;
    QLabel *emptyArc_ = nullptr;
    QLabel *emptyBadge_ = nullptr;
    QLabel *emptyText_ = nullptr;      // what the empty state means, in words
    QTimer *animationTimer_ = nullptr;
    std::vector<QPixmap> animationFrames_; // made when first shown
    int nextFrame_ = 0;  // the animation's next frame
    int frameStep_ = 1;  // and its direction through the frames
    std::unique_ptr<BusyCursor> busy_;     // while a request of this window waits
};
