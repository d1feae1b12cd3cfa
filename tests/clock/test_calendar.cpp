// The school calendar: the file reader, the day's decision from one date to the next, and the
// warning bell's window.

#include "scheme_lines.h"

#include "clock/bell_times.h"
#include "clock/calendar.h"
#include "clock/school_day.h"
#include "clock/warning_bell.h"

#include <QtTest>

Q_DECLARE_METATYPE(CalendarEntry::Kind)

namespace {

const QString kMain = QStringLiteral("Основное");
const QString kShort = QStringLiteral("Сокращённый");
// The schemes that exist. kMain plays the list's own scheme and kShort the one a calendar line
// puts in; any other name counts as unknown.
const QStringList kNames = {kMain, kShort};

int at(int h, int m, int s = 0)
{
    // Seconds since midnight, the unit of the warning bell's times: at(8, 30) is 30600.
    return h * 3600 + m * 60 + s;
}

// Winter holidays across the new year, a shortened day, a Saturday that runs as Monday.
Calendar winter()
{
    // A line is a date or a range, a colon, a decision and, after another colon, an optional note.
    // The decision is - for no lessons, = and a number for another weekday's lessons, or else a
    // scheme's name.
    return readCalendar({QStringLiteral("28.12.2026-10.01.2027:-:Каникулы"),
                         QStringLiteral("12.01.2027:Сокращённый"),
                         QStringLiteral("16.01.2027:=1:Рабочая суббота")});
}

} // namespace

// The slots go from one line to a whole file, then to SchoolDay and WarningBell, which carry state
// from call to call; there the order of the checks within a test matters.
class TestCalendar final : public QObject {
    Q_OBJECT

private slots:
    void readsOneLine_data();
    void readsOneLine();
    void fileKeepsWhatItCannotRead();
    void commentsStayWhereTheyStand();
    void skippedLinesAreNamed_data();
    void skippedLinesAreNamed();
    void laterLineWins_data();
    void laterLineWins();
    void dayDecisionFromDateToDate();
    void arrowsHoldUntilMidnight();
    void previewOfADate();
    void warningWindow_data();
    void warningWindow();
    void warningSoundsOncePerWindow();
};

void TestCalendar::readsOneLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<CalendarEntry::Kind>("kind");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("note");

    const QDate none;
    // The scheme is empty unless the kind is UseScheme, and the weekday is 0 unless it is
    // AsWeekday; the rows below keep to that.
    const auto ok = [](const char *name, const char *line, QDate from, QDate to, CalendarEntry::Kind kind,
                       const QString &scheme, int weekday, const QString &note) {
        QTest::newRow(name) << QString::fromUtf8(line) << true << from << to << kind << scheme << weekday << note;
    };
    const auto bad = [none](const char *name, const char *line) {
        QTest::newRow(name) << QString::fromUtf8(line) << false << none << none << CalendarEntry::NoLessons
                            << QString() << 0 << QString();
    };
    ok("single date, no lessons", "25.12.2026:-", QDate(2026, 12, 25), QDate(2026, 12, 25),
       CalendarEntry::NoLessons, QString(), 0, QString());
    ok("range across the new year with a note", "28.12.2026-10.01.2027:-:Каникулы", QDate(2026, 12, 28),
       QDate(2027, 1, 10), CalendarEntry::NoLessons, QString(), 0, QStringLiteral("Каникулы"));
    ok("scheme", "12.01.2027:Сокращённый день", QDate(2027, 1, 12), QDate(2027, 1, 12),
       CalendarEntry::UseScheme, QStringLiteral("Сокращённый день"), 0, QString());
    ok("weekday with a note", "16.01.2027:=1:Рабочая суббота", QDate(2027, 1, 16), QDate(2027, 1, 16),
       CalendarEntry::AsWeekday, QString(), 1, QStringLiteral("Рабочая суббота"));
    // Weekdays run from 1 for Monday to 7 for Sunday, as in QDate, so =7 is the upper end that
    // still reads; 0 and 8 are refused below.
    ok("one-digit day and month", "1.9.2026:=7", QDate(2026, 9, 1), QDate(2026, 9, 1),
       CalendarEntry::AsWeekday, QString(), 7, QString());
    ok("spaces around the parts", " 01.09.2026 - 02.09.2026 : Основное : День знаний ", QDate(2026, 9, 1),
       QDate(2026, 9, 2), CalendarEntry::UseScheme, QStringLiteral("Основное"), 0, QStringLiteral("День знаний"));
    // Only the first two colons separate; 9:00 stays whole in the note.
    ok("a note holding colons", "01.09.2026:-:Линейка в 9:00", QDate(2026, 9, 1), QDate(2026, 9, 1),
       CalendarEntry::NoLessons, QString(), 0, QStringLiteral("Линейка в 9:00"));
    ok("leap day", "29.02.2028:-", QDate(2028, 2, 29), QDate(2028, 2, 29), CalendarEntry::NoLessons,
       QString(), 0, QString());
    // Dates must exist in the calendar, not just look right: 29.02 reads for 2028, a leap year,
    // and is refused for 2027.
    bad("31 February", "31.02.2027:-");
    bad("29 February of a common year", "29.02.2027:-");
    bad("day 32", "32.01.2027:-");
    bad("month 13", "01.13.2027:-");
    bad("range ending before it begins", "10.01.2027-28.12.2026:-");
    bad("half a range", "28.12.2026-:-");
    bad("no colon", "01.09.2026");
    bad("nothing after the colon", "01.09.2026:");
    bad("weekday 0", "01.09.2026:=0");
    bad("weekday 8", "01.09.2026:=8");
    bad("weekday not a number", "01.09.2026:=пн");
    bad("ISO date", "2026-09-01:-");
    bad("two-digit year", "01.09.26:-");
    bad("text", "Каникулы");
}

void TestCalendar::readsOneLine()
{
    QFETCH(QString, line);
    QFETCH(bool, parses);
    const std::optional<CalendarEntry> entry = parseCalendarLine(line);
    QCOMPARE(entry.has_value(), parses);
    if (!parses)
        return;
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(CalendarEntry::Kind, kind);
    QFETCH(QString, scheme);
    QFETCH(int, weekday);
    QFETCH(QString, note);
    QCOMPARE(entry->from, from);
    QCOMPARE(entry->to, to);
    QCOMPARE(entry->kind, kind);
    QCOMPARE(entry->scheme, scheme);
    QCOMPARE(entry->weekday, weekday);
    QCOMPARE(entry->note, note);
    // Written back, the entry reads the same.
    QCOMPARE(parseCalendarLine(calendarLine(*entry)), entry);
}

void TestCalendar::fileKeepsWhatItCannotRead()
{
    // The two blank lines, one of them made of spaces, are neither entries nor errors and are not
    // written back. Unreadable lines are kept word for word but come after the entries: 31.02.2027
    // stood above 12.01.2027 and ends up below it.
    const Calendar calendar = readCalendar({QStringLiteral("25.12.2026:-"), QString(), QStringLiteral("   "),
                                            QStringLiteral("31.02.2027:-"), QStringLiteral("12.01.2027:Сокращённый"),
                                            QStringLiteral("мусор")});
    QCOMPARE(calendar.entries.size(), 2);
    QCOMPARE(calendar.badLines, QStringList({QStringLiteral("31.02.2027:-"), QStringLiteral("мусор")}));
    QCOMPARE(calendarLines(calendar), QStringList({QStringLiteral("25.12.2026:-"), QStringLiteral("12.01.2027:Сокращённый"),
                                                   QStringLiteral("31.02.2027:-"), QStringLiteral("мусор")}));
    QCOMPARE(skippedCalendarLinesMessage(readCalendar({QStringLiteral("25.12.2026:-")}), kNames), QString());
    QVERIFY(skippedCalendarLinesMessage(calendar, kNames).contains(QStringLiteral(" - 2\n")));
    // A scheme that is not in the list decides nothing and is counted with the bad lines.
    QCOMPARE(entriesWithUnknownScheme(readCalendar({QStringLiteral("12.01.2027:Нет такой")}), kNames), 1);
}

// A file as people write it: comments anywhere, kept where they stand through an edit.
void TestCalendar::commentsStayWhereTheyStand()
{
    // A comment may be indented and may hold colons, and it comes back with its leading spaces:
    // the whole list is compared as text.
    const QStringList file = {QStringLiteral("# Календарь 2026/27 учебного года"), QStringLiteral("25.12.2026:-"),
                              QStringLiteral("  # каникулы: со 2-го по 10-е"), QStringLiteral("28.12.2026-10.01.2027:-:Каникулы"),
                              QStringLiteral("12.01.2027:Сокращённый"), QStringLiteral("#конец")};
    Calendar calendar = readCalendar(file);
    QCOMPARE(calendar.entries.size(), 3);
    QCOMPARE(calendar.badLines, QStringList());
    QCOMPARE(skippedCalendarLinesMessage(calendar, kNames), QString());
    QCOMPARE(calendarLines(calendar), file);
    // The entry under the second comment goes; the comments stay in their order among the rest.
    removeCalendarEntry(calendar, 1);
    // Index 1 counts entries and not lines: it was the holiday range, file.at(3). The comment
    // above it, file.at(2), does not go with it.
    QCOMPARE(calendarLines(calendar), QStringList({file.at(0), file.at(1), file.at(2), file.at(4), file.at(5)}));
    // A new entry goes to the end of the file.
    calendar.entries.append(*parseCalendarLine(QStringLiteral("23.02.2027:-")));
    QCOMPARE(calendarLines(calendar).mid(3), QStringList({file.at(4), file.at(5), QStringLiteral("23.02.2027:-")}));
}

void TestCalendar::skippedLinesAreNamed_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");

    const QString head = QStringLiteral("Календарь звонков (calendar.ini): строк с ошибками пропущено - ");
    QTest::newRow("one bad line, counted with the blank and comment lines above it")
        << QStringList({QStringLiteral("# заметка"), QString(), QStringLiteral("31.02.2027:-")})
        << head + QStringLiteral("1\nстрока 3: 31.02.2027:-");
    QTest::newRow("five: the first three in file order, unknown scheme among them")
        << QStringList({QStringLiteral("12.01.2027:Сокращённый"), QStringLiteral("мусор"), QStringLiteral("13.01.2027:Нет такой"),
                        QStringLiteral("01.13.2027:-"), QStringLiteral("x"), QStringLiteral("y")})
        << head + QStringLiteral("5\nстрока 2: мусор\nстрока 3: 13.01.2027:Нет такой (схемы «Нет такой» нет в списке)"
                                 "\nстрока 4: 01.13.2027:-\nи ещё 2");
    QTest::newRow("a long line shows its beginning")
        << QStringList({QString(200, QLatin1Char('z'))}) << head + QStringLiteral("1\nстрока 1: ") + QString(60, QLatin1Char('z'))
            + QStringLiteral("…");
}

void TestCalendar::skippedLinesAreNamed()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QCOMPARE(skippedCalendarLinesMessage(readCalendar(lines), kNames), message);
}

void TestCalendar::laterLineWins_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("decides"); // the winning line, "" for none

    // The three lines all cover 5 January 2027. The last is passed over because its scheme is not
    // in kNames, so the choice falls to the one before it, not to the holidays at the top.
    const QStringList overlap = {QStringLiteral("28.12.2026-10.01.2027:-:Каникулы"),
                                 QStringLiteral("04.01.2027-05.01.2027:Сокращённый:Олимпиада"),
                                 QStringLiteral("05.01.2027:Нет такой")};
    QTest::newRow("first day of the range") << overlap << QDate(2026, 12, 28) << overlap.at(0);
    QTest::newRow("31 December") << overlap << QDate(2026, 12, 31) << overlap.at(0);
    QTest::newRow("1 January") << overlap << QDate(2027, 1, 1) << overlap.at(0);
    QTest::newRow("later range over it") << overlap << QDate(2027, 1, 4) << overlap.at(1);
    QTest::newRow("unknown scheme decides nothing") << overlap << QDate(2027, 1, 5) << overlap.at(1);
    QTest::newRow("last day of the range") << overlap << QDate(2027, 1, 10) << overlap.at(0);
    QTest::newRow("the day before") << overlap << QDate(2026, 12, 27) << QString();
    QTest::newRow("the day after") << overlap << QDate(2027, 1, 11) << QString();
    const QStringList twice = {QStringLiteral("12.01.2027:Сокращённый"), QStringLiteral("12.01.2027:-")};
    QTest::newRow("the same date twice") << twice << QDate(2027, 1, 12) << twice.at(1);
}

void TestCalendar::laterLineWins()
{
    QFETCH(QStringList, lines);
    QFETCH(QDate, date);
    QFETCH(QString, decides);
    const std::optional<CalendarEntry> entry = entryFor(readCalendar(lines), date, kNames);
    QCOMPARE(entry ? calendarLine(*entry) : QString(), decides);
}

void TestCalendar::dayDecisionFromDateToDate()
{
    // decide() answers in three ways: nullopt when the date is decided already, an empty string
    // when it is decided with no scheme to change, and a name when that scheme must be put in. Its
    // last argument is the scheme in use at that moment, which the test supplies by hand. One
    // SchoolDay goes through all the dates, so each answer leans on those before it.
    SchoolDay day;
    day.setCalendar(winter());
    // The start, on a day the calendar says nothing about: the list's scheme stays.
    QCOMPARE(day.decide(QDate(2026, 12, 27), kNames, kMain), QString());
    QCOMPARE(day.decide(QDate(2026, 12, 27), kNames, kMain), std::nullopt); // decided already
    QVERIFY(!day.noLessons(QDate(2026, 12, 27)));
    // Midnight into the holidays, and out of them.
    QCOMPARE(day.decide(QDate(2026, 12, 28), kNames, kMain), QString());
    QVERIFY(day.noLessons(QDate(2026, 12, 28)));
    QCOMPARE(day.plan().note, QStringLiteral("Каникулы"));
    QVERIFY(!day.noLessons(QDate(2026, 12, 29))); // a date not decided yet is not the holiday's
    QCOMPARE(day.decide(QDate(2027, 1, 10), kNames, kMain), QString());
    QVERIFY(day.noLessons(QDate(2027, 1, 10)));
    QCOMPARE(day.decide(QDate(2027, 1, 11), kNames, kMain), QString());
    QVERIFY(!day.noLessons(QDate(2027, 1, 11)));
    QCOMPARE(day.weekday(QDate(2027, 1, 11)), 1);
    // A shortened day puts its scheme in, and the next day the list's scheme comes back.
    QCOMPARE(day.decide(QDate(2027, 1, 12), kNames, kMain), kShort);
    QCOMPARE(day.decide(QDate(2027, 1, 13), kNames, kShort), kMain);
    // A load on the shortened day decides again: its scheme again, the list's one kept aside.
    QCOMPARE(day.decide(QDate(2027, 1, 12), kNames, kMain), kShort);
    // reconsider() lets the same date be decided again; without it the next call would give
    // nullopt, as on 27 December. kMain is passed because a load has put the list's scheme back.
    day.reconsider();
    QCOMPARE(day.decide(QDate(2027, 1, 12), kNames, kMain), kShort);
    QCOMPARE(day.decide(QDate(2027, 1, 13), kNames, kShort), kMain);
    // A Saturday that runs as Monday.
    QCOMPARE(day.decide(QDate(2027, 1, 16), kNames, kMain), QString());
    // 16 January 2027 is a Saturday, 6 by the calendar, yet the day runs as 1. decide() gave an
    // empty string, since only the weekday changes and the scheme stays.
    QCOMPARE(day.weekday(QDate(2027, 1, 16)), 1);
    QCOMPARE(day.decide(QDate(2027, 1, 17), kNames, kMain), QString());
    QCOMPARE(day.weekday(QDate(2027, 1, 17)), 7);
    // A new calendar is taken at once on the same date.
    day.setCalendar(readCalendar({QStringLiteral("17.01.2027:-")}));
    // No reconsider() is needed here: setCalendar() alone makes a date already decided open again.
    QCOMPARE(day.decide(QDate(2027, 1, 17), kNames, kMain), QString());
    QVERIFY(day.noLessons(QDate(2027, 1, 17)));
}

void TestCalendar::arrowsHoldUntilMidnight()
{
    SchoolDay day;
    day.setCalendar(winter());
    // The check is that the optional holds an answer, an empty string included; nullopt would fail
    // it.
    QVERIFY(day.decide(QDate(2026, 12, 28), kNames, kMain));
    QVERIFY(day.noLessons(QDate(2026, 12, 28)));
    day.hold(QDate(2026, 12, 28)); // the arrows: the lessons are back
    QVERIFY(!day.noLessons(QDate(2026, 12, 28)));
    day.reconsider();              // a load on the same day keeps the choice
    // An empty string and not nullopt: the day is decided anew, but the hold keeps the calendar
    // from bringing the holiday back or changing kShort, the scheme passed as in use.
    QCOMPARE(day.decide(QDate(2026, 12, 28), kNames, kShort), QString());
    QVERIFY(!day.noLessons(QDate(2026, 12, 28)));
    QCOMPARE(day.decide(QDate(2026, 12, 29), kNames, kShort), QString()); // midnight: holidays again
    QVERIFY(day.noLessons(QDate(2026, 12, 29)));

    // On the shortened day the arrows' scheme holds; the next day the list's own comes back.
    QCOMPARE(day.decide(QDate(2027, 1, 12), kNames, kMain), kShort);
    day.hold(QDate(2027, 1, 12));
    day.reconsider();
    QCOMPARE(day.decide(QDate(2027, 1, 12), kNames, kMain), QString());
    // The hold belongs to the 12th alone. The scheme given back is the list's one from before the
    // shortened day, not kShort, which is passed as in use.
    QCOMPARE(day.decide(QDate(2027, 1, 13), kNames, kShort), kMain);
}

void TestCalendar::previewOfADate()
{
    const Calendar calendar = winter();
    QCOMPARE(dayPreviewText(calendar, kNames, QDate(2026, 12, 31)),
             QStringLiteral("31.12.2026 (четверг): уроков нет. Каникулы"));
    QCOMPARE(dayPreviewText(calendar, kNames, QDate(2027, 1, 12)),
             QStringLiteral("12.01.2027 (вторник): схема «Сокращённый»"));
    QCOMPARE(dayPreviewText(calendar, kNames, QDate(2027, 1, 16)),
             QStringLiteral("16.01.2027 (суббота): схема по списку, как понедельник. Рабочая суббота"));
    QCOMPARE(dayPreviewText(calendar, kNames, QDate(2027, 1, 11)),
             QStringLiteral("11.01.2027 (понедельник): схема по списку"));
    // A note takes the place of the standard sentence and is not added to it.
    QCOMPARE(noLessonsText(kMain, QString()), kMain + QStringLiteral("\r\nСегодня уроков нет"));
    QCOMPARE(noLessonsText(kMain, QStringLiteral("Каникулы")), kMain + QStringLiteral("\r\nКаникулы"));
}

void TestCalendar::warningWindow_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("window"); // the lesson start, -1 for none

    // Monday: 8:30-9:15 with a 10-minute break, 9:25-10:10.
    QTest::newRow("before the window") << 5 << at(8, 24, 59) << -1;
    // The window holds its first second and not its end: with 5 minutes and a lesson at 8:30:00 it
    // runs from 8:25:00 to 8:29:59.
    QTest::newRow("its first second") << 5 << at(8, 25) << at(8, 30);
    QTest::newRow("its last second") << 5 << at(8, 29, 59) << at(8, 30);
    QTest::newRow("the lesson start") << 5 << at(8, 30) << -1;
    QTest::newRow("in the break") << 5 << at(9, 20) << at(9, 25);
    QTest::newRow("break as long as the warning") << 10 << at(9, 15) << -1;
    QTest::newRow("one minute") << 1 << at(9, 24) << at(9, 25);
    QTest::newRow("0 minutes is off") << 0 << at(8, 30) << -1;
    // 8:25 lies within six minutes of 8:30, so the -1 comes from the limit on the setting and not
    // from the time.
    QTest::newRow("6 minutes is off") << 6 << at(8, 25) << -1;
}

void TestCalendar::warningWindow()
{
    QFETCH(int, minutes);
    QFETCH(int, now);
    QFETCH(int, window);
    BellTimes bellTimes;
    // Each lesson is its start hour, start minute, length and the break after it: 8:30 plus 45 is
    // 9:15, plus 10 is 9:25, where the second begins. The key 1 is Monday.
    readSchemeInto(bellTimes, schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}}}));
    QCOMPARE(warningWindowAt(bellTimes, 1, now, minutes), window);
    QCOMPARE(warningWindowAt(bellTimes, 2, now, minutes), -1); // nothing on Tuesday
}

void TestCalendar::warningSoundsOncePerWindow()
{
    BellTimes bellTimes;
    readSchemeInto(bellTimes, schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}}}));
    // Plays the clock second by second from `from` up to but not including `to`, and returns the
    // seconds at which the bell rings. The bell is taken by reference, for it remembers the window
    // it has rung for; silentFirst applies to the first second alone.
    const auto dueAt = [&bellTimes](WarningBell &bell, int from, int to, bool silentFirst) {
        QList<int> rings;
        for (int now = from; now < to; ++now)
            if (bell.due(bellTimes, 1, now, 3, silentFirst && now == from))
                rings << now;
        return rings;
    };
    WarningBell bell;
    // Three minutes before 8:30 and 9:25. due() is true at the first second of each window and
    // false for the other 179.
    QCOMPARE(dueAt(bell, at(8, 0), at(10, 0), false), QList<int>({at(8, 27), at(9, 22)}));
    // Started (or loaded) inside a window: that one is taken silently, the next one sounds.
    WarningBell late;
    // 8:28 is inside the window that opened at 8:27. The silent first call marks it as taken, so
    // no ring follows at 8:28:01.
    QCOMPARE(dueAt(late, at(8, 28), at(10, 0), true), QList<int>({at(9, 22)}));
}

// A function in place of a QTest main macro, so a caller can run this suite along with others; the
// result is 0 when every check passes. No application object is made here.
int runCalendarTests(int argc, char **argv)
{
    TestCalendar tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_calendar.moc"
