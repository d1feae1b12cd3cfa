#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

class Program;

// The clock widget (the main window): a small borderless, transparent, always-on-top window
// at the bottom centre of the screen with the clock's two-line status text and the arrows that
// step through the bell schemes. Closing it ends the program.
class TForm1 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(Program &program);

    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr; // left arrow, white
    QLabel *Image2 = nullptr; // right arrow, white
    QLabel *Image3 = nullptr; // left arrow, black
    QLabel *Image4 = nullptr; // right arrow, black
    QTimer *Timer1 = nullptr; // music during breaks
    QTimer *Timer2 = nullptr; // the clock tick

    static constexpr int designWidth = 302;
    static constexpr int designHeight = 36;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    QLabel *makeArrow(const QString &picture);

    Program &program_;
};
