// The settings window's part of the school calendar and the warning bell: the warning bell's
// group and the button of the calendar page, at the foot of the column "Прочее".

#include "settings_ui/settings_window.h"

#include "settings_ui/calendar_page.h"
#include "settings_ui/warning_bell_box.h"

#include <QVBoxLayout>

void SettingsWindow::buildCalendarAndWarning()
{
    auto *column = qobject_cast<QVBoxLayout *>(otherGroup_->layout());
    warningBell_ = new WarningBellBox(program_, otherGroup_);
    calendarButton_ = new QPushButton(QStringLiteral("Календарь..."), otherGroup_);
    calendarButton_->setObjectName(QStringLiteral("calendarButton"));
    // Above the stretch that closes the column.
    column->insertWidget(column->count() - 1, warningBell_);
    column->insertWidget(column->count() - 1, calendarButton_);
    calendarPage_ = new CalendarPage(program_, this);
    connect(calendarButton_, &QPushButton::clicked, this, &SettingsWindow::openCalendar);
}

void SettingsWindow::openCalendar()
{
    calendarPage_->loadCalendar();
    calendarPage_->open();
}
