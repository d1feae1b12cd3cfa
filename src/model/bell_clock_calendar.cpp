// The clock's school calendar, warning bell and bell on demand: what the clock does with the
// day's decision of clock/school_day.h and the warning window of clock/warning_bell.h.

#include "model/bell_clock.h"

#include "clock/announcement.h"
#include "clock/calendar.h"
#include "files/text_file.h"

#include <QFileInfo>

void BellClock::loadCalendar()
{
    const QString file = path(source_.folder() + QLatin1Char('/') + calendarFileName());
    // The calendar is optional: no file is no calendar. One that is there and cannot be read
    // (no permission, a folder, far too large) is told like a scheme file, since the bells
    // would ring on its holidays.
    QString error;
    std::optional<TextFile> text;
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        text = readTextFile(file, config_.codepage, &error);
    if (text || error.isEmpty())
        emit fileProblemSolved(file);
    else
        emit fileProblem(file, error + QStringLiteral(". Календарь звонков не действует: дни идут по списку схем"));
    Calendar calendar = readCalendar(text ? text->lines : QStringList());
    const QString report = skippedCalendarLinesMessage(calendar, schemes_.names());
    schoolDay_.setCalendar(std::move(calendar));
    // Each load of the list reads the calendar again (in server mode every refresh): the same
    // problems are told once.
    if (report != calendarReport_ && !report.isEmpty())
        emit calendarProblem(report);
    calendarReport_ = report;
}

void BellClock::followCalendar()
{
    const QDate today = now().date();
    if (!schoolDay_.isDue(today))
        return;
    const QStringList names = schemes_.names();
    const QString current = names.value(currentScheme_ - 1);
    const DayPlan before = schoolDay_.plan();
    const std::optional<QString> scheme = schoolDay_.decide(today, names, current);
    if (!scheme)
        return;
    if (!scheme->isEmpty() && *scheme != current)
        moveToScheme(int(names.indexOf(*scheme)) + 1); // a load: taken silently
    // A plan of the calendar's, or a new one after a load, begins silently. An ordinary day
    // after an ordinary day does not: a clock moved across midnight into a bell that is less
    // than a minute old still rings it, as on any other jump.
    const bool ordinaryNextDay = before.date.isValid() && before.date != today && !before.fromCalendar
        && !schoolDay_.plan().fromCalendar;
    if (!ordinaryNextDay)
        tickFlags_.schemeJustLoaded = true;
}

bool BellClock::showDayWithoutLessons(const QString &schemeName)
{
    if (!schoolDay_.noLessons(now().date()))
        return false;
    // Whatever comes after such a day (midnight, the arrows) is taken silently.
    tickFlags_.schemeJustLoaded = true;
    tickFlags_.holdListRefresh = false;
    emit stateReported();
    stopMusic();
    const QString text = noLessonsText(schemeName, schoolDay_.plan().note);
    status_.setDayState(text);
    emit stripTextChanged(text);
    return true;
}

void BellClock::ringWarningIfDue()
{
    const QDateTime time = now();
    const bool silent = tickFlags_.schemeJustLoaded || !config_.warningOn || !settings_.flag(Setting::announcementsOn)
        || schoolDay_.noLessons(time.date());
    const int second = time.time().msecsSinceStartOfDay() / 1000;
    if (!warningBell_.due(bellTimes_, schoolDay_.weekday(time.date()), second, config_.warningMinutes, silent))
        return;
    if (config_.warningFile.isEmpty())
        return;
    const QString file = path(QStringLiteral("sound/3/") + config_.warningFile);
    if (soundFileIsThere(file))
        ringSound(QStringLiteral("предупреждение"), minuteOf(time), {file}, config_.warningOutput);
}

void BellClock::ringBellNow()
{
    // Asked for by hand, so it rings even with the announcements switched off; which file
    // and how loud follow the lesson start bell.
    AnnouncementSettings chosen = announcementSettings();
    chosen.on = true;
    ringSound(QStringLiteral("звонок по кнопке"), now(), soundFiles(Announcement::LessonStart, chosen, false),
              config_.bellOutput);
}
