#include "clock/calendar.h"

#include "schemes/scheme_list.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

std::optional<QDate> parseDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// "dd.mm.yyyy" or "dd.mm.yyyy-dd.mm.yyyy".
bool parseDates(const QString &text, CalendarEntry &entry)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const std::optional<QDate> from = parseDate(dash < 0 ? text : text.left(dash));
    const std::optional<QDate> to = dash < 0 ? from : parseDate(text.mid(dash + 1));
    if (!from || !to || *to < *from)
        return false;
    entry.from = *from;
    entry.to = *to;
    return true;
}

bool parseWhat(const QString &text, CalendarEntry &entry)
{
    if (text == QLatin1String("-")) {
        entry.kind = CalendarEntry::NoLessons;
        return true;
    }
    if (text.startsWith(QLatin1Char('='))) {
        bool ok = false;
        const int weekday = text.mid(1).trimmed().toInt(&ok);
        if (!ok || weekday < 1 || weekday > 7)
            return false;
        entry.kind = CalendarEntry::AsWeekday;
        entry.weekday = weekday;
        return true;
    }
    if (text.isEmpty())
        return false;
    entry.kind = CalendarEntry::UseScheme;
    entry.scheme = text;
    return true;
}

} // namespace

bool CalendarEntry::operator==(const CalendarEntry &other) const
{
    return from == other.from && to == other.to && kind == other.kind && scheme == other.scheme
        && weekday == other.weekday && note == other.note;
}

QString calendarFileName()
{
    return kCalendarName + QStringLiteral(".ini");
}

std::optional<CalendarEntry> parseCalendarLine(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    CalendarEntry entry;
    if (!parseDates(line.left(colon), entry))
        return std::nullopt;
    // The note is everything after the second colon: it may hold colons of its own.
    const QString rest = line.mid(colon + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(':'));
    if (!parseWhat((second < 0 ? rest : rest.left(second)).trimmed(), entry))
        return std::nullopt;
    if (second >= 0)
        entry.note = rest.mid(second + 1).trimmed();
    return entry;
}

QString calendarLine(const CalendarEntry &entry)
{
    QString line = dateText(entry.from);
    if (entry.to != entry.from)
        line += QLatin1Char('-') + dateText(entry.to);
    line += QLatin1Char(':');
    switch (entry.kind) {
    case CalendarEntry::UseScheme:
        line += entry.scheme;
        break;
    case CalendarEntry::NoLessons:
        line += QLatin1Char('-');
        break;
    case CalendarEntry::AsWeekday:
        line += QLatin1Char('=') + QString::number(entry.weekday);
        break;
    }
    if (!entry.note.isEmpty())
        line += QLatin1Char(':') + entry.note;
    return line;
}

Calendar readCalendar(const QStringList &lines)
{
    Calendar calendar;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char('#'))) {
            calendar.comments.append({int(calendar.entries.size()), line});
        } else if (std::optional<CalendarEntry> entry = parseCalendarLine(line)) {
            entry->lineNumber = int(i) + 1;
            calendar.entries.append(*entry);
        } else {
            calendar.badLines.append(line);
            calendar.badLineNumbers.append(int(i) + 1);
        }
    }
    return calendar;
}

QStringList calendarLines(const Calendar &calendar)
{
    QStringList lines;
    qsizetype comment = 0;
    const auto commentsBefore = [&](qsizetype entry) {
        for (; comment < calendar.comments.size() && calendar.comments.at(comment).beforeEntry <= entry; ++comment)
            lines.append(calendar.comments.at(comment).text);
    };
    for (qsizetype i = 0; i < calendar.entries.size(); ++i) {
        commentsBefore(i);
        lines.append(calendarLine(calendar.entries.at(i)));
    }
    commentsBefore(std::numeric_limits<qsizetype>::max());
    lines += calendar.badLines;
    return lines;
}

void removeCalendarEntry(Calendar &calendar, int index)
{
    if (index < 0 || index >= calendar.entries.size())
        return;
    calendar.entries.removeAt(index);
    for (CalendarComment &comment : calendar.comments)
        if (comment.beforeEntry > index)
            --comment.beforeEntry;
}

std::optional<CalendarEntry> entryFor(const Calendar &calendar, const QDate &date, const QStringList &names)
{
    for (qsizetype i = calendar.entries.size() - 1; i >= 0; --i) {
        const CalendarEntry &entry = calendar.entries.at(i);
        if (!entry.covers(date))
            continue;
        if (entry.kind == CalendarEntry::UseScheme && !names.contains(entry.scheme))
            continue;
        return entry;
    }
    return std::nullopt;
}

int entriesWithUnknownScheme(const Calendar &calendar, const QStringList &names)
{
    int count = 0;
    for (const CalendarEntry &entry : calendar.entries)
        if (entry.kind == CalendarEntry::UseScheme && !names.contains(entry.scheme))
            ++count;
    return count;
}

QString skippedCalendarLinesMessage(const Calendar &calendar, const QStringList &names)
{
    // Line number, the line as the file has it, why it is not used.
    struct Skipped {
        int number;
        QString text;
        QString why;
    };
    QList<Skipped> skipped;
    for (qsizetype i = 0; i < calendar.badLines.size(); ++i)
        skipped.append({calendar.badLineNumbers.value(i), calendar.badLines.at(i), QString()});
    for (const CalendarEntry &entry : calendar.entries)
        if (entry.kind == CalendarEntry::UseScheme && !names.contains(entry.scheme))
            skipped.append({entry.lineNumber, calendarLine(entry),
                            QStringLiteral(" (схемы «") + entry.scheme + QStringLiteral("» нет в списке)")});
    if (skipped.isEmpty())
        return QString();
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const Skipped &a, const Skipped &b) { return a.number < b.number; });
    // A line of a damaged file may be very long: the message shows its beginning.
    constexpr qsizetype kShownCharacters = 60;
    constexpr qsizetype kShownLines = 3;
    QString message = QStringLiteral("Календарь звонков (calendar.ini): строк с ошибками пропущено - ")
        + QString::number(skipped.size());
    for (qsizetype i = 0; i < qMin(skipped.size(), kShownLines); ++i) {
        const Skipped &line = skipped.at(i);
        const QString text = line.text.trimmed();
        message += QStringLiteral("\nстрока ") + QString::number(line.number) + QStringLiteral(": ")
            + (text.size() > kShownCharacters ? text.left(kShownCharacters) + QStringLiteral("…") : text) + line.why;
    }
    if (skipped.size() > kShownLines)
        message += QStringLiteral("\nи ещё ") + QString::number(skipped.size() - kShownLines);
    return message;
}
