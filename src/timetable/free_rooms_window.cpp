#include "timetable/free_rooms_window.h"

#include "shell/program.h"

TForm7::TForm7(Program &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
    , program_(program)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Свободные кабинеты"));
    resize(846, 245);
}
