// The clock widget's school calendar, warning bell and bell on demand: what the widget does
// with the day's decision of clock/school_day.h and the warning window of clock/warning_bell.h.

#include "shell/clock_widget.h"

#include "clock/announcement.h"
#include "editor/bell_editor.h"
#include "platform/media_player.h"
#include "platform/text_file.h"
#include "settings_window/settings_window.h"
#include "shell/message_window.h"
#include "shell/program.h"
#include "timetable/timetable_window.h"

#include <QListWidget>
#include <QMetaObject>

void TForm1::loadCalendar()
{
    AppState &s = program_.state;
    const QString path = program_.path(s.dir_spis + QLatin1Char('/') + calendarFileName());
    Calendar calendar = readCalendar(readTextLines(path, program_.config.codepage).value_or(QStringList()));
    const QStringList names = program_.schemes.names();
    const int skipped = int(calendar.badLines.size()) + entriesWithUnknownScheme(calendar, names);
    s.schoolDay.setCalendar(std::move(calendar));
    // Each load of the list reads the calendar again (in server mode every refresh): the same
    // problems are told once.
    const QString report = skippedCalendarLinesMessage(skipped);
    if (report != s.calendarReport && !report.isEmpty())
        tellCalendarProblem(report);
    s.calendarReport = report;
}

void TForm1::tellCalendarProblem(const QString &report)
{
    // The first load runs while the message window is being made: it is told once that exists.
    if (program_.Form6)
        program_.showMessage(report);
    else
        QMetaObject::invokeMethod(this, [this, report] { program_.showMessage(report); }, Qt::QueuedConnection);
}

void TForm1::followCalendar()
{
    AppState &s = program_.state;
    const QDate today = program_.clock->now().date();
    if (!s.schoolDay.isDue(today))
        return;
    const QStringList names = program_.schemes.names();
    const QString current = names.value(s.shem_num - 1);
    const DayPlan before = s.schoolDay.plan();
    const std::optional<QString> scheme = s.schoolDay.decide(today, names, current);
    if (!scheme)
        return;
    if (!scheme->isEmpty() && *scheme != current)
        moveToScheme(int(names.indexOf(*scheme)) + 1); // a load: taken silently
    // A plan of the calendar's, or a new one after a load, begins silently. An ordinary day
    // after an ordinary day does not: a clock moved across midnight into a bell that is less
    // than a minute old still rings it, as on any other jump.
    const bool ordinaryNextDay = before.date.isValid() && before.date != today && !before.fromCalendar
        && !s.schoolDay.plan().fromCalendar;
    if (!ordinaryNextDay)
        s.start_prog = 1;
}

bool TForm1::showDayWithoutLessons(const QString &schemeName)
{
    AppState &s = program_.state;
    if (!s.schoolDay.noLessons(program_.clock->now().date()))
        return false;
    // Whatever comes after such a day (midnight, the arrows) is taken silently.
    s.start_prog = 1;
    s.stop_obnov_spis = 0;
    program_.state.clockTextCurrent = true;
    showIfAllowed();
    stopMusic();
    const QString text = noLessonsText(schemeName, s.schoolDay.plan().note);
    program_.clockStatus.setText(text);
    program_.Form2->Label3->setText(text);
    return true;
}

void TForm1::ringWarningIfDue()
{
    AppState &s = program_.state;
    const ProgramConfig &config = program_.config;
    const QDateTime now = program_.clock->now();
    const bool silent = s.start_prog == 1 || !config.warningOn || !program_.Form3->CheckBox1->isChecked()
        || s.schoolDay.noLessons(now.date());
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    if (!s.warningBell.due(s.zvon, s.schoolDay.weekday(now.date()), second, config.warningMinutes, silent))
        return;
    if (!config.warningFile.isEmpty())
        playFile(program_.path(QStringLiteral("sound/3/") + config.warningFile));
}

void TForm1::ringBellNow()
{
    // Asked for by hand, so it rings even with the announcements switched off; which file
    // and how loud follow the lesson start bell.
    AnnouncementSettings settings = program_.Form3->announcementSettings();
    settings.on = true;
    const QString file = announcementFile(Announcement::LessonStart, settings, false, program_.state.adr,
                                          program_.randomIndex);
    if (!file.isEmpty())
        playFile(file);
}

void TForm1::playFile(const QString &file)
{
    prepared_.loaded = false; // the next bell's prepared sound leaves the player
    MediaPlayer1->clear();
    MediaPlayer1->setFileName(file);
    MediaPlayer1->setVolume(program_.Form3->TrackBar1->value() / 100.0);
    MediaPlayer1->play();
}
