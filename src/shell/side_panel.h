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

// The side panel: three big picture buttons (timetable, menu, bells) resting at the left
// screen edge with a few pixels showing. A mouse over them slides them out one after another;
// a second after they are out they slide back. Once a second (from the clock's second tick)
// the panel returns to its resting place and asks for the clock widget to be placed.
class SidePanel final : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(ProgramContext &program);

    PictureButton *sImage1 = nullptr; // timetable
    PictureButton *sImage2 = nullptr; // menu
    PictureButton *sImage3 = nullptr; // bells
    QTimer *Timer1 = nullptr;  // slide animation
    QTimer *Timer2 = nullptr;  // starts the slide back

    int flx = -PanelSlide::kOut; // resting left position of the window
    PanelSlide slide;            // mov, dx and the pictures' places

    // A slide takes 13 events; at this interval it takes about a fifth of a second.
    static constexpr int kSlideStepMs = 15;

    void sImage1MouseMove();
    void Skrit();
    void slideStep();
    void sImage1Click();
    void sImage2Click();
    void sImage3Click();

    // Puts the window at its resting place with the pictures at x 0.
    void restingPlace();
    // Once a second: the widget placed (its background, the bottom centre, stay-on-top, shown
    // or hidden: `placementDue`), the panel on top and, unless it slides, at its resting place.
    void placeWindows();

    // Where windows cannot stand partly off screen (Wayland), the window stays on screen and
    // its content slides instead, so the 8-pixel strip is always there to reach.
    bool slidesContent() const { return slidesContent_; }
    void setSlidesContent(bool on) { slidesContent_ = on; applySlide(); }

    // The solid background where the screen does not composite (set with the widget's).
    void setBackdrop(std::optional<QColor> colour);
    std::optional<QColor> backdrop() const { return backdrop_; }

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
    void FormCreate();
    PictureButton *makeButton(const QString &picture, int y);
    void applySlide();
    bool inLocalMode(); // reports it: the timetable and menu need the server

    ProgramContext &program_;
    bool slidesContent_ = false;
    std::optional<QColor> backdrop_;
};
