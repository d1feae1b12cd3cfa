#pragma once

#include "window_controls.h"

#include "timetable_ui/timetable_window.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>

// Picks `date` in the timetable window's date picker as the user does: opens its calendar,
// chooses, closes it; the page follows once the calendar has closed.
inline void pickDate(TimetableWindow &window, QDate date)
{
    QDateEdit *picker = control<QDateEdit>(window, "datePicker");
    QWidget *calendar = picker->calendarWidget()->window();
    calendar->show();
    picker->setDate(date);
    calendar->hide();
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
}
