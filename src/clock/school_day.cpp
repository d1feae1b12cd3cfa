#include "clock/school_day.h"

#include "clock/bell_times.h"

#include <utility>

DayPlan planDay(const Calendar &calendar, const QStringList &names, const QDate &date)
{
    DayPlan plan;
    plan.date = date;
    plan.weekday = date.dayOfWeek();
    const std::optional<CalendarEntry> entry = entryFor(calendar, date, names);
    if (!entry)
        return plan;
    plan.fromCalendar = true;
    plan.note = entry->note;
    switch (entry->kind) {
    case CalendarEntry::UseScheme:
        plan.scheme = entry->scheme;
        break;
    case CalendarEntry::NoLessons:
        plan.noLessons = true;
        break;
    case CalendarEntry::AsWeekday:
        plan.weekday = entry->weekday;
        break;
    }
    return plan;
}

QString noLessonsText(const QString &schemeName, const QString &note)
{
    return schemeName + QStringLiteral("\r\n") + (note.isEmpty() ? QStringLiteral("Сегодня уроков нет") : note);
}

QString dayPreviewText(const Calendar &calendar, const QStringList &names, const QDate &date)
{
    const DayPlan plan = planDay(calendar, names, date);
    QString text = date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" (")
        + weekdayName(date.dayOfWeek()).toLower() + QStringLiteral("): ");
    if (plan.noLessons)
        text += QStringLiteral("уроков нет");
    else if (!plan.scheme.isEmpty())
        text += QStringLiteral("схема «") + plan.scheme + QStringLiteral("»");
    else if (plan.weekday != date.dayOfWeek())
        text += QStringLiteral("схема по списку, как ") + weekdayName(plan.weekday).toLower();
    else
        text += QStringLiteral("схема по списку");
    if (!plan.note.isEmpty())
        text += QStringLiteral(". ") + plan.note;
    return text;
}

void SchoolDay::setCalendar(Calendar calendar)
{
    calendar_ = std::move(calendar);
    pending_ = true;
}

void SchoolDay::hold(const QDate &date)
{
    if (plan_.date != date)
        return;
    held_ = true;
    plan_.noLessons = false;
}

std::optional<QString> SchoolDay::decide(const QDate &date, const QStringList &names, const QString &current)
{
    if (!isDue(date))
        return std::nullopt;
    pending_ = false;
    if (plan_.date != date)
        held_ = false;
    plan_ = planDay(calendar_, names, date);
    if (held_) {
        plan_.noLessons = false;
        return QString();
    }
    if (!plan_.scheme.isEmpty()) {
        if (listScheme_.isEmpty())
            listScheme_ = current;
        return plan_.scheme;
    }
    QString back;
    if (!listScheme_.isEmpty() && names.contains(listScheme_))
        back = listScheme_;
    listScheme_.clear();
    return back;
}

int SchoolDay::weekday(const QDate &date) const
{
    return plan_.date == date ? plan_.weekday : date.dayOfWeek();
}

bool SchoolDay::noLessons(const QDate &date) const
{
    return plan_.date == date && plan_.noLessons;
}
