#pragma once

#include "clock/calendar.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// What the clock runs on one date: the calendar's entry for it, or the scheme list as usual.
struct DayPlan final {
    QDate date;
    bool fromCalendar = false;
    bool noLessons = false; // no bells, no music
    QString scheme;         // the calendar's scheme for the day; "" keeps the list's
    int weekday = 0;        // the weekday column the day runs as, 1 = Monday
    QString note;
};

DayPlan planDay(const Calendar &calendar, const QStringList &names, const QDate &date);

// The widget's two lines on a day without lessons: the scheme name, and the note or
// "Сегодня уроков нет".
QString noLessonsText(const QString &schemeName, const QString &note);

// What a chosen date gets, in words, for the calendar page's preview.
QString dayPreviewText(const Calendar &calendar, const QStringList &names, const QDate &date);

// The day's decision, kept between ticks. The clock asks at every tick; the answer is new at
// the first tick of a date (the start, midnight) and after a load. A scheme the calendar puts
// in for a day is taken out again on the next date the calendar says nothing about, and the
// scheme the list had before comes back. A move with the arrows holds until midnight: it
// brings back the lessons of a day without them, and a load on the same day keeps it.
class SchoolDay final {
public:
    void setCalendar(Calendar calendar);

    // After a load: the next tick decides again.
    void reconsider() { pending_ = true; }
    // The arrows moved the scheme on `date`.
    void hold(const QDate &date);

    // True when the next decide() for `date` gives a new decision.
    bool isDue(const QDate &date) const { return pending_ || plan_.date != date; }
    // The decision for `date` when it is new: the scheme to make current, "" to keep
    // `current`. Nothing when the day was decided already. `names` is the scheme list.
    std::optional<QString> decide(const QDate &date, const QStringList &names, const QString &current);

    // Today's plan once decided; before that, the weekday of `date` itself.
    int weekday(const QDate &date) const;
    bool noLessons(const QDate &date) const;
    const DayPlan &plan() const { return plan_; }

private:
    Calendar calendar_;
    DayPlan plan_;
    bool pending_ = true;
    bool held_ = false;
    QString listScheme_; // the list's scheme while the calendar's stands in for it
};
