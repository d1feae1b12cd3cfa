#pragma once

#include "shell/panel_slide.h"

#include <optional>

#include <QColor>
#include <QTimer>
#include <QWidget>

class PictureButton;
class ProgramContext;

// Where the clock widget goes: its bottom edge on the bottom of the desktop (above a taskbar),
// centred on the screen's width, each half rounded to the nearest integer (a half to even).
QPoint widgetPlacement(const QRect &screen, const QRect &desktop, const QSize &widget);
// The same on the primary screen.
QPoint widgetPlacementOnScreen(const QSize &widget);
// Where the side panel rests on `screen`: only its pictures' right 8 pixels on the screen at its
// left edge, its top 170 above the screen's middle.
QPoint panelRestingPlace(const QRect &screen);

// The side panel: three big picture buttons (timetable, menu, bells) resting at the left
// screen edge with a few pixels showing. A mouse over them slides them out one after another;
// a second after they are out they slide back. Once a second (from the clock's second tick)
// the panel returns to its resting place and asks for the clock widget to be placed.
class SidePanel final : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(ProgramContext &program);

    // A slide takes 13 events; at this interval it takes about a fifth of a second.
    static constexpr int kSlideStepMs = 15;

    // One event of the slide, as the slide timer gives it.
    void slideStep();
    // Once a second: the widget placed (its background, the bottom centre, stay-on-top, shown
    // or hidden: `placementDue`), the panel on top and, unless it slides, at its resting place.
    void placeWindows();

    // Where windows cannot stand partly off screen (Wayland), the window stays on screen and
    // its content slides instead, so the 8-pixel strip is always there to reach.
    void setSlidesContent(bool on);

    // The solid background where the screen does not composite (set with the widget's).
    void setBackdrop(std::optional<QColor> colour);

signals:
    // The clock widget is to be placed now.
    void placementDue();
    // The bells button: the bell schedules are about to open.
    void bellsChosen();
    // A right click where the desktop has no tray: the tray menu at `where`.
    void menuAsked(const QPoint &where);

protected:
    // Where the desktop has no tray, the tray menu opens on a right click on the panel too.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PictureButton *makeButton(const QString &name, const QString &accessibleName, const QString &picture, int y);
    // A mouse over the buttons slides them out; they slide back a second after they are out,
    // or at once when one is clicked.
    void slideOut();
    void slideBack();
    // Puts the window at its resting place with the pictures at x 0.
    void moveToRest();
    void applySlide();
    bool inLocalMode(); // reports it: the timetable and menu need the server
    void openTimetable();
    void openMenu();
    void openBellSchedules();

    // The window's left edge at rest: only the pictures' right 8 pixels are on screen.
    static constexpr int kRestingLeft = -PanelSlide::kOut;

    ProgramContext &program_;
    PictureButton *timetableButton_ = nullptr;
    PictureButton *menuButton_ = nullptr;
    PictureButton *bellsButton_ = nullptr;
    QTimer *slideTimer_ = nullptr;     // one event of the slide
    QTimer *slideBackTimer_ = nullptr; // starts the slide back a second after the slide out
    PanelSlide slide_;
    bool slidesContent_ = false;
    std::optional<QColor> backdrop_;
};
