#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class Program;

// The message window: a small always-on-top window with one button that tells the user
// things. A message with code 1 ends the program when the window closes, however it closes.
// Its creation is the program's start-up proper.
class TForm6 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(Program &program);

    // Shows `s` with code `er` (0 information, 1 fatal); returns at once.
    void Soob(const QString &s, int er);
    void FClose();

    QLabel *Label1 = nullptr;
    QLabel *LabError = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void tidyAfterInterruptedSaves();
    void fillSoundChoosers();
    void Timer1Timer();

    Program &program_;
};
