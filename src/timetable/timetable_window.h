#pragma once

#include "platform/panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QWidget>

class Program;

// The timetable and menu window: the lessons of all classes for a date with a teacher filter,
// or the canteen menu page; its status strip repeats the clock's text.
class TForm2 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(Program &program);

    // Opens the window on today's timetable, or on today's menu.
    void showToday(bool menu);
    void LoadRasp();
    void LoadMenu();
    // Lays the grid's columns out at the width of the settings window's slider.
    void ShirColon();

    QDateEdit *DateEdit1 = nullptr; // the date shown
    QComboBox *ComboBox1 = nullptr; // teacher filter
    Panel *Rectangle3 = nullptr;    // status strip; Tag 1 while the clock has a state to report
    QLabel *Label3 = nullptr;       // the clock's text
    Panel *Rct_uch = nullptr;
    Panel *Rct_rasp = nullptr;
    Panel *Rct_menu = nullptr;
    Panel *Rct_osh = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();

    Program &program_;
};
