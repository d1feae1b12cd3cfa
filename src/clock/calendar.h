#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The school calendar, "calendar.ini" beside the scheme list: one entry a line, a date or a
// range of dates, a colon, what those dates run on, and optionally a second colon and a note
// for the widget:
//   dd.mm.yyyy[-dd.mm.yyyy]:<scheme name>[:note]   that scheme is used on those dates
//   dd.mm.yyyy[-dd.mm.yyyy]:-[:note]               no lessons: no bells, no music
//   dd.mm.yyyy[-dd.mm.yyyy]:=N[:note]              the day runs as weekday N (1 = Monday)
// A later line wins over an earlier one for the same date. Empty lines are ignored; any other
// line that does not parse is kept aside and counted.

struct CalendarEntry final {
    enum Kind { UseScheme, NoLessons, AsWeekday };

    QDate from;
    QDate to;            // the last date of the range; equal to `from` for a single date
    Kind kind = NoLessons;
    QString scheme;      // for UseScheme
    int weekday = 0;     // for AsWeekday, 1..7
    QString note;        // shown on the widget; may be empty

    bool covers(const QDate &date) const { return from <= date && date <= to; }
    bool operator==(const CalendarEntry &other) const;
};

struct Calendar final {
    QList<CalendarEntry> entries; // in file order
    QStringList badLines;         // lines that did not parse, verbatim
};

QString calendarFileName(); // "calendar.ini"

// One line; nothing when it does not parse: a date that does not exist, a range that ends
// before it begins, an empty scheme name, a weekday outside 1..7, a missing colon.
std::optional<CalendarEntry> parseCalendarLine(const QString &line);

// The line an entry is written as.
QString calendarLine(const CalendarEntry &entry);

Calendar readCalendar(const QStringList &lines);

// The lines the file is written as: the entries in order, then the lines that did not parse,
// kept as they were so that an edit loses nothing of the file.
QStringList calendarLines(const Calendar &calendar);

// The entry that decides `date`: the last one that covers it, leaving out entries that name a
// scheme not in `names` (they decide nothing). Nothing when no entry applies.
std::optional<CalendarEntry> entryFor(const Calendar &calendar, const QDate &date, const QStringList &names);

// The entries that name a scheme missing from `names`.
int entriesWithUnknownScheme(const Calendar &calendar, const QStringList &names);

// The one message about lines of the calendar that are not used, "" when there are none.
QString skippedCalendarLinesMessage(int count);
