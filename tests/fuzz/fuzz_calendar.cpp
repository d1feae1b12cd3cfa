// A calendar file from anywhere, in the encoding found in it: read, written back and read again
// to the same entries and comments, its skipped lines told, and the day decided for the dates it
// names.

#include "fuzz_input.h"

#include "clock/calendar.h"
#include "clock/school_day.h"
#include "files/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const TextEncoding encoding = encodingOfText(bytes, QStringLiteral("windows-1251"));
    const QStringList lines = splitLines(decodeText(bytes, encoding.codepage));
    const Calendar calendar = readCalendar(lines);
    const Calendar again = readCalendar(calendarLines(calendar));
    if (again.entries != calendar.entries || again.badLines != calendar.badLines || again.comments != calendar.comments)
        __builtin_trap();
    const QStringList names = {QStringLiteral("Основное"), QStringLiteral("Сокращённый день")};
    skippedCalendarLinesMessage(calendar, names);
    SchoolDay day;
    day.setCalendar(calendar);
    for (const CalendarEntry &entry : calendar.entries) {
        if (!entry.from.isValid() || entry.to < entry.from)
            __builtin_trap();
        day.decide(entry.from, names, names.first());
        const int weekday = day.weekday(entry.from);
        if (weekday < 1 || weekday > 7)
            __builtin_trap();
        dayPreviewText(calendar, names, entry.to);
    }
    return 0;
}
