#include "clock/calendar.h"

#include <QRegularExpression>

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
    return QStringLiteral("calendar.ini");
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
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<CalendarEntry> entry = parseCalendarLine(line))
            calendar.entries.append(*entry);
        else
            calendar.badLines.append(line);
    }
    return calendar;
}

QStringList calendarLines(const Calendar &calendar)
{
    QStringList lines;
    for (const CalendarEntry &entry : calendar.entries)
        lines.append(calendarLine(entry));
    lines += calendar.badLines;
    return lines;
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

QString skippedCalendarLinesMessage(int count)
{
    if (count <= 0)
        return QString();
    return QStringLiteral("Календарь звонков: строк с ошибками пропущено - ") + QString::number(count);
}
