#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

class Program;

// Where the clock widget goes: its bottom edge on the bottom of the desktop (above a taskbar),
// centred on the screen's width, each half rounded to the nearest integer (a half to even).
QPoint widgetPlacement(const QRect &screen, const QRect &desktop, const QSize &widget);

// The side panel: three big picture buttons (timetable, menu, bells) resting at the left
// screen edge with a few pixels showing. Its window also owns the once-a-second placement
// timer of the clock widget.
class TForm4 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(Program &program);

    QLabel *sImage1 = nullptr; // timetable
    QLabel *sImage2 = nullptr; // menu
    QLabel *sImage3 = nullptr; // bells
    QTimer *Timer1 = nullptr;  // slide animation
    QTimer *Timer2 = nullptr;  // starts the slide back
    QTimer *Timer3 = nullptr;  // placement of the widget and of the panel

    int flx = -97; // resting left position
    int smes = 20; // animation step in pixels
    int mov = 0;   // 0 in, 1 moving, 2 last stage, 3 fully out
    int dx = 1;    // 1 sliding out, -1 sliding back

    // Puts the window at its resting place with the images at x 0.
    void restingPlace();
    // Once a second: the widget to the bottom centre, stay-on-top, show or hide it.
    void Timer3Timer();

private:
    void FormCreate();
    QLabel *makeButton(const QString &picture, int y);

    Program &program_;
};
