#pragma once

#include <QWidget>

class Program;

// The free-rooms window: for every lesson of the shown timetable, the rooms no class uses.
class TForm7 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm7(Program &program);

private:
    Program &program_;
};
