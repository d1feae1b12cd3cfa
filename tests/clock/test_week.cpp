// The clock over whole days, second by second with a set clock: a week of the demo schemes,
// schemes in turn, and the days on which summer time begins and ends.

#include "fakes.h"
#include "program_folder.h"
#include "shell_controls.h"

#include "files/text_file.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"

#include <QTimeZone>
#include <QtTest>

#include <map>

namespace {

// A program on the demo schemes (or on `schemes`) whose clock the test moves.
struct Week {
    explicit Week(const QDateTime &start, const std::map<QString, QStringList> &schemes = {},
                  const QStringList &calendar = {}, const ProgramConfig &warning = {})
    {
        const QString local = folder.file(QStringLiteral("local"));
        QDir().mkpath(local);
        if (schemes.empty()) {
            for (const QString &file : QDir(QStringLiteral(UROKOMER_APP_DIR "/local")).entryList(QDir::Files))
                QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/local/") + file, local + QLatin1Char('/') + file);
        } else {
            QStringList list = {QString(), QString(), QStringLiteral("---"), QString(), QString(), QStringLiteral("---")};
            QString error;
            for (const auto &[name, lines] : schemes) {
                list << name;
                writeTextLines(local + QLatin1Char('/') + name + QStringLiteral(".ini"), lines,
                               QStringLiteral("windows-1251"), &error);
            }
            writeTextLines(local + QStringLiteral("/spisok.ini"), list, QStringLiteral("windows-1251"), &error);
        }
        if (!calendar.isEmpty()) {
            QString error;
            writeTextLines(local + QStringLiteral("/calendar.ini"), calendar, QStringLiteral("windows-1251"), &error);
        }
        for (const char *file : {"sound/1/begin/b.mp3", "sound/1/peremena/p.mp3", "sound/1/end/e.mp3",
                                 "sound/3/w.mp3", "music/m1.mp3"})
            folder.writeFile(QString::fromLatin1(file), "mp3");
        if (warning.warningOn) {
            QString error;
            if (!warning.storeWarning(folder.path(), &error))
                qWarning("%s", qPrintable(error));
            program.config = ProgramConfig::load(folder.path()); // read back as at a start
        }
        clock->set(start);
        program.clock = clock;
        program.makeMediaPlayer = players.factory();
        program.onEnd = [] {};
        program.start();
        control<QCheckBox>(program.settingsWindow(), "musicBox")->setChecked(true);
    }

    struct Bell {
        QDateTime at;
        QString file;
    };

    // Ticks once a second for `seconds` seconds, recording every announcement and whether the
    // music timer runs in each state.
    void run(qint64 seconds)
    {
        RecordingPlayer &announcements = *players.made.at(0);
        for (qint64 i = 0; i < seconds; ++i) {
            const qsizetype before = announcements.played.size();
            program.bellClock->tick();
            if (announcements.played.size() != before)
                bells.push_back({clock->now(), QFileInfo(announcements.played.last()).fileName()});
            const int status = program.bellClock->tickFlags().lastState;
            if ((status == 3) != program.bellClock->breakMusicOn())
                musicMismatches << clock->now().toString(Qt::ISODate);
            clock->advanceSeconds(1);
        }
    }

    QStringList bellsOn(const QDate &day) const
    {
        QStringList out;
        for (const Bell &bell : bells)
            if (bell.at.date() == day)
                out << bell.at.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + bell.file;
        return out;
    }

    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    Program program{folder.path()};
    std::vector<Bell> bells;
    QStringList musicMismatches;
};

// A scheme with only Sunday set: lessons 2:30-3:15 (break 15) and 3:30-4:15, across the hour
// that summer time skips or repeats.
QStringList nightScheme()
{
    QStringList lines;
    for (int i = 1; i <= 10; ++i) {
        QStringList fields;
        for (int d = 1; d <= 7; ++d) {
            QStringList items(6, QStringLiteral(" "));
            if (d == 7 && i == 1)
                items = {QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("3"), QStringLiteral("15"),
                         QStringLiteral("45"), QStringLiteral("15")};
            if (d == 7 && i == 2)
                items = {QStringLiteral("3"), QStringLiteral("30"), QStringLiteral("4"), QStringLiteral("15"),
                         QStringLiteral("45"), QStringLiteral(" ")};
            if (i == 10)
                items[5] = QString();
            fields << items;
        }
        lines << fields.join(QLatin1Char(':')) + QLatin1Char(':');
    }
    return lines;
}

} // namespace

class TestWeek final : public QObject {
    Q_OBJECT

private slots:
    void aWeekRingsEveryBellOnce();
    void schemesInTurnAcrossTheWeek();
    void summerTime_data();
    void summerTime();
    void holidayWeekRingsNothing();
    void calendarChangesTheDays();
    void arrowsBringTheLessonsBackUntilMidnight();
    void warningBellRingsOnceBeforeEachLesson();
};

void TestWeek::aWeekRingsEveryBellOnce()
{
    const QDate monday(2026, 12, 21);
    Week week(QDateTime(monday, QTime(0, 0)));
    week.run(7 * 24 * 3600);

    // The demo's main scheme: six lessons of 45 minutes from 8:30 on weekdays, five on Saturday.
    const QStringList weekday = {
        "08:30:00 b.mp3", "09:15:00 p.mp3", "09:25:00 b.mp3", "10:10:00 p.mp3", "10:30:00 b.mp3",
        "11:15:00 p.mp3", "11:35:00 b.mp3", "12:20:00 p.mp3", "12:30:00 b.mp3", "13:15:00 p.mp3",
        "13:25:00 b.mp3", "14:10:00 e.mp3"};
    for (int d = 0; d < 5; ++d)
        QCOMPARE(week.bellsOn(monday.addDays(d)), weekday);
    QStringList saturday = weekday.mid(0, 9);
    saturday << "13:15:00 e.mp3"; // the fifth lesson is the last
    QCOMPARE(week.bellsOn(monday.addDays(5)), saturday);
    QCOMPARE(week.bellsOn(monday.addDays(6)), QStringList()); // Sunday
    QCOMPARE(int(week.bells.size()), 5 * 12 + 10);
    QVERIFY2(week.musicMismatches.isEmpty(), qPrintable(week.musicMismatches.mid(0, 5).join(QLatin1Char(' '))));
    QCOMPARE(week.program.bellClock->currentScheme(), 1);
}

void TestWeek::schemesInTurnAcrossTheWeek()
{
    const QDate monday(2026, 12, 21);
    Week week(QDateTime(monday, QTime(0, 0)));
    control<QCheckBox>(week.program.settingsWindow(), "inTurnBox")->setChecked(true);
    int moves = 0;
    int last = week.program.bellClock->currentScheme();
    for (int hour = 0; hour < 7 * 24 * 60; ++hour) {
        week.run(60);
        if (week.program.bellClock->currentScheme() != last) {
            ++moves;
            last = week.program.bellClock->currentScheme();
            // A move happens only on the tick that plays an end of lessons.
            QCOMPARE(week.bells.back().file, QStringLiteral("e.mp3"));
        }
    }
    int ends = 0;
    for (const Week::Bell &bell : week.bells)
        ends += bell.file == QLatin1String("e.mp3");
    QCOMPARE(moves, ends);
    QVERIFY(moves >= 6);
    // No bell twice in a row for the same second.
    for (size_t i = 1; i < week.bells.size(); ++i)
        QVERIFY(week.bells[i].at != week.bells[i - 1].at);
}

void TestWeek::summerTime_data()
{
    QTest::addColumn<QDate>("sunday");
    QTest::addColumn<QStringList>("bells");
    QTest::addColumn<QString>("lineAtThree");
    // Spring: 1:59:59 is followed by 3:00:00. The lesson due at 2:30 rings when the clock
    // lands in it, with the right count to its end.
    QTest::newRow("summer time begins") << QDate(2026, 3, 29)
                                        << QStringList{"03:00:00 b.mp3", "03:15:00 p.mp3", "03:30:00 b.mp3", "04:15:00 e.mp3"}
                                        << QStringLiteral("Идет 1 урок до 3:15. До конца 15 мин.");
    // Autumn: 2:59:59 is followed by 2:00:00 again. The repeated hour rings nothing twice.
    QTest::newRow("summer time ends") << QDate(2026, 10, 25)
                                      << QStringList{"02:30:00 b.mp3", "03:15:00 p.mp3", "03:30:00 b.mp3", "04:15:00 e.mp3"}
                                      << QStringLiteral("Идет 1 урок до 3:15. До конца 15 мин.");
}

void TestWeek::summerTime()
{
    QFETCH(QDate, sunday);
    QFETCH(QStringList, bells);
    QFETCH(QString, lineAtThree);
    const QTimeZone berlin("Europe/Berlin");
    QVERIFY(berlin.isValid());
    Week week(QDateTime(sunday, QTime(1, 0), berlin), {{QStringLiteral("Ночь"), nightScheme()}});
    QString atThree;
    for (int i = 0; i < 6 * 3600; ++i) {
        week.run(1);
        const QDateTime shown = week.clock->now().addSecs(-1);
        if (shown.time() == QTime(3, 0) && atThree.isEmpty())
            atThree = clockText(*week.program.clockWidget).section(QStringLiteral("\r\n"), 1);
    }
    QCOMPARE(week.bellsOn(sunday), bells);
    QCOMPARE(atThree, lineAtThree);
}

// The demo's main scheme on a weekday, as rung.
const QStringList kWeekdayBells = {
    "08:30:00 b.mp3", "09:15:00 p.mp3", "09:25:00 b.mp3", "10:10:00 p.mp3", "10:30:00 b.mp3",
    "11:15:00 p.mp3", "11:35:00 b.mp3", "12:20:00 p.mp3", "12:30:00 b.mp3", "13:15:00 p.mp3",
    "13:25:00 b.mp3", "14:10:00 e.mp3"};

void TestWeek::holidayWeekRingsNothing()
{
    // From the Sunday noon before the holidays to the Tuesday after them: the midnight into the
    // first day and out of the last one.
    const QDate monday(2026, 12, 28);
    Week week(QDateTime(monday.addDays(-1), QTime(12, 0)), {},
              {QStringLiteral("28.12.2026-03.01.2027:-:Каникулы")});
    QStringList noon;
    for (int day = 0; day < 9; ++day) {
        week.run(24 * 3600);
        noon << clockText(*week.program.clockWidget).section(QStringLiteral("\r\n"), 1);
    }
    for (int d = 0; d < 7; ++d)
        QCOMPARE(week.bellsOn(monday.addDays(d)), QStringList());
    QCOMPARE(week.bellsOn(monday.addDays(7)), kWeekdayBells);
    QCOMPARE(noon.mid(0, 7), QStringList(7, QStringLiteral("Каникулы")));
    QCOMPARE(noon.at(7), QStringLiteral("Идет 4 урок до 12:20. До конца 21 мин."));
    QVERIFY2(week.musicMismatches.isEmpty(), qPrintable(week.musicMismatches.mid(0, 5).join(QLatin1Char(' '))));
}

void TestWeek::calendarChangesTheDays()
{
    // Tuesday on the shortened scheme, Friday without lessons and without a note, Saturday run
    // as a Monday; a line that names no scheme of the list and a bad date are skipped.
    const QDate monday(2026, 12, 21);
    Week week(QDateTime(monday, QTime(0, 0)), {},
              {QStringLiteral("22.12.2026:Сокращённый день:Сокращённый день"), QStringLiteral("25.12.2026:-"),
               QStringLiteral("26.12.2026:=1:Рабочая суббота"), QStringLiteral("23.12.2026:Нет такой"),
               QStringLiteral("30.02.2026:-")});
    QString friday;
    int schemeOnWednesday = 0;
    for (int hour = 0; hour < 7 * 24; ++hour) {
        week.run(3600);
        const QDateTime now = week.program.clock->now();
        if (now == QDateTime(monday.addDays(4), QTime(9, 0)))
            friday = clockText(*week.program.clockWidget);
        if (now == QDateTime(monday.addDays(2), QTime(9, 0)))
            schemeOnWednesday = week.program.bellClock->currentScheme();
    }
    const QStringList shortDay = {"08:30:00 b.mp3", "09:05:00 p.mp3", "09:15:00 b.mp3", "09:50:00 p.mp3",
                                  "10:00:00 b.mp3", "10:35:00 p.mp3"};
    QCOMPARE(week.bellsOn(monday), kWeekdayBells);
    QCOMPARE(week.bellsOn(monday.addDays(1)).mid(0, 6), shortDay);
    QCOMPARE(week.bellsOn(monday.addDays(2)), kWeekdayBells);
    QCOMPARE(schemeOnWednesday, 1);
    QCOMPARE(week.bellsOn(monday.addDays(4)), QStringList());
    QCOMPARE(friday, QStringLiteral("Основное расписание\r\nСегодня уроков нет"));
    QCOMPARE(week.bellsOn(monday.addDays(5)), kWeekdayBells);
    QCOMPARE(week.bellsOn(monday.addDays(6)), QStringList());
    // The two lines it could not use are told in one message, with their line numbers.
    QCoreApplication::processEvents();
    QCOMPARE(shownMessage(week.program.messageWindow()),
             QStringLiteral("Календарь звонков (calendar.ini): строк с ошибками пропущено - 2\n"
                            "строка 4: 23.12.2026:Нет такой (схемы «Нет такой» нет в списке)\nстрока 5: 30.02.2026:-"));
}

void TestWeek::arrowsBringTheLessonsBackUntilMidnight()
{
    const QDate monday(2026, 12, 28);
    Week week(QDateTime(monday, QTime(8, 0)), {}, {QStringLiteral("28.12.2026-29.12.2026:-:Каникулы")});
    week.run(1);
    QCOMPARE(clockText(*week.program.clockWidget), QStringLiteral("Основное расписание\r\nКаникулы"));
    clickArrow(*week.program.clockWidget, true);
    week.run(1);
    QCOMPARE(clockText(*week.program.clockWidget).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Сокращённый день"));
    // A load of the list on the same day keeps the lessons on.
    week.program.settingsWindow().applyBellSource();
    week.run(30 * 60);
    QCOMPARE(week.bellsOn(monday).value(0), QStringLiteral("08:30:00 b.mp3"));
    week.run(24 * 3600 - 30 * 60 - 2);
    QCOMPARE(clockText(*week.program.clockWidget).section(QStringLiteral("\r\n"), 1), QStringLiteral("Каникулы"));
    QCOMPARE(week.bellsOn(monday.addDays(1)), QStringList());
}

void TestWeek::warningBellRingsOnceBeforeEachLesson()
{
    ProgramConfig warning;
    warning.warningOn = true;
    warning.warningMinutes = 3;
    warning.warningFile = QStringLiteral("w.mp3");
    const QDate monday(2026, 12, 21);
    {
        Week week(QDateTime(monday, QTime(8, 0)), {}, {}, warning);
        week.run(2 * 3600);
        QCOMPARE(week.bellsOn(monday).mid(0, 5),
                 QStringList({"08:27:00 w.mp3", "08:30:00 b.mp3", "09:15:00 p.mp3", "09:22:00 w.mp3",
                              "09:25:00 b.mp3"}));
    }
    {
        // Started inside a warning window: taken silently, as the other bells are. The list
        // loaded again inside the next window, after its warning: no second warning.
        Week week(QDateTime(monday, QTime(8, 28)), {}, {}, warning);
        week.run(54 * 60 + 30); // to 9:22:30, inside the window of the 9:25 lesson
        week.program.settingsWindow().applyBellSource();
        week.run(3 * 60);
        QCOMPARE(week.bellsOn(monday),
                 QStringList({"08:30:00 b.mp3", "09:15:00 p.mp3", "09:22:00 w.mp3", "09:25:00 b.mp3"}));
    }
    {
        // The arrows move at 9:58 onto the shortened scheme, whose 10:00 lesson is 2 minutes away.
        Week week(QDateTime(monday, QTime(9, 50)), {}, {}, warning);
        week.run(8 * 60);
        clickArrow(*week.program.clockWidget, true);
        week.run(3 * 60);
        QCOMPARE(week.bellsOn(monday), QStringList({"10:00:00 b.mp3"}));
    }
}

int runWeekTests(int argc, char **argv)
{
    TestWeek tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_week.moc"
