/*
 * Builds the panel window at the left screen edge and runs its slide on two timers. A mouse move
 * over a button starts the slide timer, whose ticks advance slide_ and lay out the window and
 * buttons from it. Once the panel is fully out, the second timer waits a second and starts the way
 * back. applySlide turns the slide state into positions, so code that changes slide_ or
 * slidesContent_ has to be followed by a call to it.
 */
#include "shell_ui/side_panel.h"

#include "model/program_context.h"
#include "platform_ui/window_flags.h"
#include "widgets_ui/picture_button.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

QRect screenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Leaves out the space reserved for taskbars, so a window placed on its bottom edge stands above
// them.
QRect desktopGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Half of a size, rounded to the nearest integer with an exact half going to the even one.
int halfRoundedToEven(int size)
{
    return int(std::nearbyint(size / 2.0));
}

} // namespace

QPoint widgetPlacement(const QRect &screen, const QRect &desktop, const QSize &widget)
{
    // For a screen 1366 wide at x 0 and a widget 301 wide, 150.5 rounds to the even 150 and x is
    // 683 - 150 = 533.
    return {screen.x() + halfRoundedToEven(screen.width()) - halfRoundedToEven(widget.width()),
            desktop.y() + desktop.height() - widget.height()};
}

QPoint panelRestingPlace(const QRect &screen)
{
    // On a screen 1080 high at y 0 the top comes to 540 - 170 = 370.
    return {screen.x() - PanelSlide::kOut, screen.y() + screen.height() / 2 - 170};
}

QPoint widgetPlacementOnScreen(const QSize &widget)
{
    return widgetPlacement(screenGeometry(), desktopGeometry(), widget);
}

SidePanel::SidePanel(ProgramContext &program)
    : QWidget(nullptr, placedWindowFlags())
    , program_(program)
{
    setObjectName(QStringLiteral("sidePanel"));
    setWindowTitle(QStringLiteral("Информационная панель"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(PanelSlide::kPictureWidth, 300);
    timetableButton_ = makeButton(QStringLiteral("timetableButton"), QStringLiteral("Расписание уроков"),
                                  QStringLiteral(":/images/panel_timetable.png"), 0);
    menuButton_ = makeButton(QStringLiteral("menuButton"), QStringLiteral("Меню"), QStringLiteral(":/images/panel_menu.png"), 100);
    bellsButton_ = makeButton(QStringLiteral("bellsButton"), QStringLiteral("Звонки"), QStringLiteral(":/images/panel_bells.png"), 200);
    connect(timetableButton_, &PictureButton::clicked, this, &SidePanel::openTimetable);
    connect(menuButton_, &PictureButton::clicked, this, &SidePanel::openMenu);
    connect(bellsButton_, &PictureButton::clicked, this, &SidePanel::openBellSchedules);

    slideTimer_ = new QTimer(this);
    slideTimer_->setObjectName(QStringLiteral("slideTimer"));
    slideTimer_->setInterval(kSlideStepMs);
    connect(slideTimer_, &QTimer::timeout, this, &SidePanel::slideStep);
    slideBackTimer_ = new QTimer(this);
    slideBackTimer_->setObjectName(QStringLiteral("slideBackTimer"));
    slideBackTimer_->setInterval(1000);
    connect(slideBackTimer_, &QTimer::timeout, this, &SidePanel::slideBack);

    // Set before moveToRest below, whose layout depends on it.
    slidesContent_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    setVisible(program_.settings.flag(Setting::sidePanelShown));
    moveToRest();
}

PictureButton *SidePanel::makeButton(const QString &name, const QString &accessibleName, const QString &picture, int y)
{
    auto *button = new PictureButton(this);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setGeometry(0, y, PanelSlide::kPictureWidth, 100);
    button->setPixmap(QPixmap(picture));
    connect(button, &PictureButton::mouseMoved, this, &SidePanel::slideOut);
    return button;
}

void SidePanel::setSlidesContent(bool on)
{
    slidesContent_ = on;
    applySlide();
}

void SidePanel::applySlide()
{
    const QRect screen = screenGeometry();
    const QPoint rest = panelRestingPlace(screen);
    // When the content slides, the window stands at the screen's edge and the pictures move left
    // by the distance the window would have stood off screen. The width shrinks by the same
    // amount, so the window covers just the part that shows.
    const int shift = slidesContent_ ? kRestingLeft : 0;
    move(slidesContent_ ? screen.x() : rest.x(), rest.y());
    resize(slide_.width + shift, height());
    timetableButton_->move(slide_.topX + shift, timetableButton_->y());
    menuButton_->move(slide_.middleX + shift, menuButton_->y());
    bellsButton_->move(slide_.bottomX + shift, bellsButton_->y());
}

void SidePanel::moveToRest()
{
    // The stage is left as it is, so this suits only a panel that is not sliding; placeWindows
    // checks both timers before it calls here.
    slide_.topX = slide_.middleX = slide_.bottomX = 0;
    slide_.width = PanelSlide::kPictureWidth;
    applySlide();
}

void SidePanel::slideOut()
{
    // Mouse moves come in a stream. Those during a slide, or while the panel stands out, neither
    // restart it nor prolong the wait.
    if (slide_.stage != PanelSlide::atRest)
        return;
    slide_.startOut();
    slideTimer_->start();
}

void SidePanel::slideBack()
{
    slide_.startBack();
    slideTimer_->start();
    // The timer repeats until stopped; left running, it would start the way back again every
    // second.
    slideBackTimer_->stop();
}

void SidePanel::slideStep()
{
    const bool ended = slide_.step();
    // Applied before the end is checked, so the last step is laid out too.
    applySlide();
    if (!ended)
        return;
    slideTimer_->stop();
    if (slide_.stage == PanelSlide::fullyOut)
        slideBackTimer_->start();
    else
        slideBackTimer_->stop();
}

// Also shows the message, so a caller asks once per click and simply returns on true.
bool SidePanel::inLocalMode()
{
    if (!program_.source.isLocal())
        return false;
    program_.showMessage(QStringLiteral("Вы не подключены к серверу"));
    return true;
}

void SidePanel::openTimetable()
{
    // Returning before slideBack leaves the panel out; the timer then brings it back as usual.
    if (inLocalMode())
        return;
    slideBack();
    program_.showTimetable(false);
}

void SidePanel::openMenu()
{
    if (inLocalMode())
        return;
    slideBack();
    program_.showTimetable(true);
}

// Works in local mode too, unlike the other two buttons. The signal goes out first, so a directly
// connected receiver has acted before the settings open.
void SidePanel::openBellSchedules()
{
    slideBack();
    emit bellsChosen();
    program_.openSettings(false);
}

void SidePanel::placeWindows()
{
    emit placementDue();
    setStayOnTop(this, true);
    // One timer runs while the panel moves and the other while it stands out, so it is at rest
    // only when both are idle. Resting it anew follows a changed screen size.
    if (!slideTimer_->isActive() && !slideBackTimer_->isActive())
        moveToRest();
}

void SidePanel::contextMenuEvent(QContextMenuEvent *event)
{
    if (program_.trayAvailable())
        return;
    emit menuAsked(event->globalPos());
}

void SidePanel::setBackdrop(std::optional<QColor> colour)
{
    if (colour == backdrop_)
        return;
    backdrop_ = colour;
    update();
}

void SidePanel::paintEvent(QPaintEvent *)
{
    // With no backdrop nothing is painted, and the translucent window stays see-through around the
    // pictures.
    if (backdrop_)
        QPainter(this).fillRect(rect(), *backdrop_);
}
