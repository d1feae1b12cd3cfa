// The settings window's part of the school calendar and the warning bell: the warning bell's
// group and the button of the calendar page, at the foot of the column "Прочее".

#include "settings_window/settings_window.h"

#include "settings_window/calendar_page.h"
#include "settings_window/warning_bell_box.h"

#include <QVBoxLayout>

void SettingsWindow::buildCalendarAndWarning()
{
    auto *column = qobject_cast<QVBoxLayout *>(Rct_prochee->layout());
    warningBell = new WarningBellBox(program_, Rct_prochee);
    ButtonCalendar = new QPushButton(QStringLiteral("Календарь..."), Rct_prochee);
    ButtonCalendar->setObjectName(QStringLiteral("ButtonCalendar"));
    // Above the stretch that closes the column.
    column->insertWidget(column->count() - 1, warningBell);
    column->insertWidget(column->count() - 1, ButtonCalendar);
    calendarPage = new CalendarPage(program_, this);
    connect(ButtonCalendar, &QPushButton::clicked, this, &SettingsWindow::ButtonCalendarClick);
}

void SettingsWindow::ButtonCalendarClick()
{
    calendarPage->LoadCalendar();
    calendarPage->open();
}
