#include "shell/side_panel.h"

#include "platform/window_flags.h"
#include "settings/settings_window.h"
#include "shell/clock_widget.h"
#include "shell/program.h"
#include "timetable/timetable_window.h"

#include <QGuiApplication>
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
    return int(std::nearbyint(size / 2.0));
}

} // namespace

QPoint widgetPlacement(const QRect &screen, const QRect &desktop, const QSize &widget)
{
    return {halfRoundedToEven(screen.width()) - halfRoundedToEven(widget.width()),
            desktop.y() + desktop.height() - widget.height()};
}

TForm4::TForm4(Program &program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , program_(program)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Информационная панель"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(105, 300);
    sImage1 = makeButton(QStringLiteral(":/images/panel_timetable.png"), 0);
    sImage2 = makeButton(QStringLiteral(":/images/panel_menu.png"), 100);
    sImage3 = makeButton(QStringLiteral(":/images/panel_bells.png"), 200);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &TForm4::Timer3Timer);

    FormCreate();
}

QLabel *TForm4::makeButton(const QString &picture, int y)
{
    auto *button = new QLabel(this);
    button->setGeometry(0, y, 105, 100);
    button->setPixmap(QPixmap(picture));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void TForm4::FormCreate()
{
    resize(sImage1->width(), height());
    setVisible(program_.Form3->sCheckBox1->isChecked());
    flx = -97;
    smes = 20;
    restingPlace();
    mov = 0;
    Timer3->start();
    program_.Form1->hide();
}

void TForm4::restingPlace()
{
    move(flx, screenGeometry().height() / 2 - 170);
    resize(sImage1->width(), height());
    for (QLabel *button : {sImage1, sImage2, sImage3})
        button->move(0, button->y());
}

void TForm4::Timer3Timer()
{
    TForm1 *widget = program_.Form1.get();
    widget->move(widgetPlacement(screenGeometry(), desktopGeometry(), widget->size()));
    setStayOnTop(widget, true);
    setStayOnTop(this, true);
    const bool othersHidden = !program_.Form3->isVisible() && !program_.Form2->isVisible();
    widget->setVisible(othersHidden && program_.Form3->CheckBox2->isChecked());
    if (program_.Form2->isVisible())
        program_.Form2->raise();
    if (!Timer1->isActive() && !Timer2->isActive())
        restingPlace();
}
