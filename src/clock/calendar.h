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
// A later line wins over an earlier one for the same date. Empty lines are ignored, lines
// beginning with "#" are comments; any other line that does not parse is kept aside and told.

struct CalendarEntry final {
    enum Kind { UseScheme, NoLessons, AsWeekday };

    QDate from;
    QDate to;            // the last date of the range; equal to `from` for a single date
    Kind kind = NoLessons;
    QString scheme;      // for UseScheme
    int weekday = 0;     // for AsWeekday, 1..7
    QString note;        // shown on the widget; may be empty
    // The line of the file it was read from (1 for the first), 0 for an entry made in the
    // program; where it stands, not what it says, so equality leaves it out.
    int lineNumber = 0;

    bool covers(const QDate &date) const { return from <= date && date <= to; }
    bool operator==(const CalendarEntry &other) const;
};

// A comment line, kept as it is in its place: before the entry `beforeEntry` (the number of
// entries above it in the file).
struct CalendarComment final {
    int beforeEntry = 0;
    QString text;
    bool operator==(const CalendarComment &other) const
    {
        return beforeEntry == other.beforeEntry && text == other.text;
    }
};

struct Calendar final {
    QList<CalendarEntry> entries;   // in file order
    QStringList badLines;           // lines that did not parse, verbatim
    QList<int> badLineNumbers;      // their lines in the file, 1 for the first
    QList<CalendarComment> comments; // in file order
};

QString calendarFileName(); // "calendar.ini"

// One line; nothing when it does not parse: a date that does not exist, a range that ends
// before it begins, an empty scheme name, a weekday outside 1..7, a missing colon.
std::optional<CalendarEntry> parseCalendarLine(const QString &line);

// The line an entry is written as.
QString calendarLine(const CalendarEntry &entry);

Calendar readCalendar(const QStringList &lines);

// The lines the file is written as: the entries in order with the comments where they stood
// among them (an entry added at the end comes after them all), then the lines that did not
// parse, kept as they were so that an edit loses nothing of the file.
QStringList calendarLines(const Calendar &calendar);

// Removes entry `index`; the comments below it stay where they stand among the others.
void removeCalendarEntry(Calendar &calendar, int index);

// The entry that decides `date`: the last one that covers it, leaving out entries that name a
// scheme not in `names` (they decide nothing). Nothing when no entry applies.
std::optional<CalendarEntry> entryFor(const Calendar &calendar, const QDate &date, const QStringList &names);

// The entries that name a scheme missing from `names`.
int entriesWithUnknownScheme(const Calendar &calendar, const QStringList &names);

// The one message about lines of the calendar that are not used (lines that do not parse,
// entries of a scheme not in `names`): how many, and the first three of them with their line
// numbers. "" when there are none.
QString skippedCalendarLinesMessage(const Calendar &calendar, const QStringList &names);
