/*
 * A frameless strip of three picture buttons that slides out when the mouse moves over it, and the
 * arithmetic that places the clock widget. Mouse moves and clicks only change the PanelSlide state
 * and start timers; slideStep advances that state and applySlide turns it into window and button
 * positions. Timer1 drives the animation and Timer2 the pause before the way back. Clicks leave
 * through ProgramContext requests or signals, so the panel needs no pointer to another window.
 */
#include "shell/side_panel.h"

#include "model/program_context.h"
#include "platform/picture_button.h"
#include "platform/window_flags.h"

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

QRect desktopGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Half of a size, rounded to the nearest integer with an exact half going to the even one.
int halfRoundedToEven(int size)
{
    // nearbyint follows the current rounding mode, by default half to even: 1025 gives 512, 1027
    // gives 514. std::round would give 513 for 1025.
    return int(std::nearbyint(size / 2.0));
}

} // namespace

// Centres on the full screen's width but takes the bottom from the desktop area. With both at
// 1024x768 and a 302x36 widget, x is 512 - 151 = 361 and y is 768 - 36 = 732.
QPoint widgetPlacement(const QRect &screen, const QRect &desktop, const QSize &widget)
{
    return {halfRoundedToEven(screen.width()) - halfRoundedToEven(widget.width()),
            desktop.y() + desktop.height() - widget.height()};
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
    resize(PanelSlide::kPicture, 300);
    sImage1 = makeButton(QStringLiteral(":/images/panel_timetable.png"), 0);
    sImage2 = makeButton(QStringLiteral(":/images/panel_menu.png"), 100);
    sImage3 = makeButton(QStringLiteral(":/images/panel_bells.png"), 200);
    connect(sImage1, &PictureButton::clicked, this, &SidePanel::sImage1Click);
    connect(sImage2, &PictureButton::clicked, this, &SidePanel::sImage2Click);
    connect(sImage3, &PictureButton::clicked, this, &SidePanel::sImage3Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kSlideStepMs);
    connect(Timer1, &QTimer::timeout, this, &SidePanel::slideStep);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &SidePanel::Skrit);

    // Matches any platform name beginning with "wayland". It has to be known before FormCreate,
    // whose first placement already depends on it.
    slidesContent_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    FormCreate();
}

PictureButton *SidePanel::makeButton(const QString &picture, int y)
{
    auto *button = new PictureButton(this);
    button->setGeometry(0, y, PanelSlide::kPicture, 100);
    button->setPixmap(QPixmap(picture));
    connect(button, &PictureButton::mouseMoved, this, &SidePanel::sImage1MouseMove);
    return button;
}

void SidePanel::FormCreate()
{
    setVisible(program_.settings.flag(Setting::sidePanelShown));
    slide = PanelSlide();
    restingPlace();
}

// Either the window moves to flx, or it stays at 0 and the negative flx is taken off its width and
// every button's x. A button ends up at flx plus its slide x on screen both ways.
void SidePanel::applySlide()
{
    const int top = screenGeometry().height() / 2 - 170;
    const int shift = slidesContent_ ? flx : 0;
    move(slidesContent_ ? 0 : flx, top);
    resize(slide.width + shift, height());
    sImage1->move(slide.x1 + shift, sImage1->y());
    sImage2->move(slide.x2 + shift, sImage2->y());
    sImage3->move(slide.x3 + shift, sImage3->y());
}

void SidePanel::restingPlace()
{
    slide.x1 = slide.x2 = slide.x3 = 0;
    slide.width = PanelSlide::kPicture;
    applySlide();
}

void SidePanel::sImage1MouseMove()
{
    // Mouse moves come in bursts from all three buttons; a non-zero mov makes them do nothing, so
    // a slide is not restarted midway.
    if (slide.mov != 0)
        return;
    slide.startOut();
    Timer1->start();
}

// Reached from Timer2 and from the clicks. Stopping Timer2 makes the repeating timer fire once per
// slide out.
void SidePanel::Skrit()
{
    slide.startBack();
    Timer1->start();
    Timer2->stop();
}

void SidePanel::slideStep()
{
    const bool ended = slide.step();
    applySlide();
    if (!ended)
        return;
    Timer1->stop();
    // Only a slide that ended with mov at 3 is followed by the one-second wait that leads to
    // Skrit.
    if (slide.mov == 3)
        Timer2->start();
    else
        Timer2->stop();
}

// Not a plain query: in local mode it also shows the message, so call it once per click.
bool SidePanel::inLocalMode()
{
    if (!program_.state.localSource)
        return false;
    program_.showMessage(QStringLiteral("Вы не подключены к серверу"));
    return true;
}

void SidePanel::sImage1Click()
{
    if (inLocalMode())
        return;
    Skrit();
    program_.showTimetable(false);
}

void SidePanel::sImage2Click()
{
    if (inLocalMode())
        return;
    Skrit();
    program_.showTimetable(true);
}

void SidePanel::sImage3Click()
{
    Skrit();
    // Emitted before the settings open, so directly connected receivers have finished by then.
    emit bellsChosen();
    program_.openSettings(false);
}

void SidePanel::placeWindows()
{
    emit placementDue();
    setStayOnTop(this, true);
    // Timer2 running means the panel is out and waiting; resetting it then would snap it back
    // without the animation.
    if (!Timer1->isActive() && !Timer2->isActive())
        restingPlace();
}


void SidePanel::contextMenuEvent(QContextMenuEvent *event)
{
    if (program_.trayAvailable())
        return;
    emit menuAsked(event->globalPos());
}

void SidePanel::setBackdrop(std::optional<QColor> colour)
{
    // Repeated calls with the same colour, or with none again, cost no repaint.
    if (colour == backdrop_)
        return;
    backdrop_ = colour;
    update();
}

void SidePanel::paintEvent(QPaintEvent *)
{
    if (backdrop_)
        QPainter(this).fillRect(rect(), *backdrop_);
}
