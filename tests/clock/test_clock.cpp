// The bell clock: the scheme file reader, the state of the day and its text, and the tick
// driven second by second with a set clock and recording players.

#include "error_reports.h"
#include "fakes.h"
#include "program_folder.h"
#include "scheme_lines.h"
#include "shell_controls.h"

#include "clock/bell_times.h"
#include "clock/day_state.h"
#include "clock/second_timer.h"
#include "files/text_file.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"
#include "timetable_ui/timetable_window.h"

#include <QtTest>

namespace {


// Monday: the day of the edge cases. Tuesday: a gap between the break and the next lesson.
// Wednesday and Thursday: a 60- and a 90-minute lesson. Friday: a break after lesson 10.
QStringList weekScheme()
{
    std::vector<Lesson> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({8 + i, 0, 45, 10});
    return schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}},
                        {2, {{8, 30, 45, 5}, {9, 25, 45, 0}}},
                        {3, {{8, 0, 60, 0}}},
                        {4, {{8, 0, 90, 0}}},
                        {5, ten}});
}

int at(int h, int m, int s = 0)
{
    return h * 3600 + m * 60 + s;
}

const QString kAfter = QStringLiteral("Уроки закончились.");
const QString kBefore = QStringLiteral("Уроки еще не начались. Ожидайте.");

} // namespace

class TestClock final : public QObject {
    Q_OBJECT

private slots:

    void readerEdgeCases();
    void breakLongerThanADayIsNoBreak();
    void dayState_data();
    void dayState();
    void tickAlignsToTheSecond_data();
    void tickAlignsToTheSecond();

    void announcementsPlayOncePerState();
    void startedMidLessonIsSilentUntilTheNextBell();
    void soundChoices_data();
    void soundChoices();
    void schemesInTurnAndArrowsWrap();
    void lessonsInARowRingEachStart_data();
    void lessonsInARowRingEachStart();
    void musicFollowsTheBreaks();
    void staleTickIsSilent();
    void clockJumps_data();
    void clockJumps();
    void bellIsLetGoAheadByTheOutputLatency_data();
    void bellIsLetGoAheadByTheOutputLatency();
    void announcementIsPreparedAhead_data();
    void announcementIsPreparedAhead();
    void unplayableTrackIsSkipped();
    void folderOfUnplayableTracksRests();
    void widgetPlacementOnScreen();
    void hiddenWidgetStaysHidden_data();
    void hiddenWidgetStaysHidden();
    void deletedSoundPlaysNothingAndTheClockGoesOn();

private:
    struct Fixture;
};

void TestClock::readerEdgeCases()
{
    BellTimes bellTimes;
    QStringList lines = schemeLines({{1, {{8, 5, 45, 10}}}});
    readSchemeInto(bellTimes, lines);
    QCOMPARE(bellTimes(1, 1), QStringLiteral("8:05"));
    QCOMPARE(bellTimes(1, 2), QStringLiteral("8:50"));
    QCOMPARE(bellTimes(1, 3), QStringLiteral("10"));
    for (int j = 4; j <= 21; ++j)
        QCOMPARE(bellTimes(1, j), QString());
    QCOMPARE(bellTimes(2, 1), QString());

    // Hour unset with a minute: no time; hour with an unset minute: "8:" (no valid time).
    readSchemeInto(bellTimes, {QStringLiteral(" :30:8: :45:10:")});
    QCOMPARE(bellTimes(1, 1), QString());
    QCOMPARE(bellTimes(1, 2), QStringLiteral("8:"));
    QVERIFY(!minutesOfDay(bellTimes(1, 2)));

    // 41 fields: the missing Sunday break reads empty. Text after the 42nd field or after the
    // last colon is ignored.
    QString full = lines.first();
    readSchemeInto(bellTimes, {full.left(full.size() - 2)});
    QCOMPARE(bellTimes(1, 21), QString());
    readSchemeInto(bellTimes, {full + QStringLiteral("9:00:9:45:45:10:junk")});
    QCOMPARE(bellTimes(1, 1), QStringLiteral("8:05"));
    QCOMPARE(bellTimes(1, 21), QString());
    readSchemeInto(bellTimes, {QStringLiteral("8:30:9:15:45:10:tail")});
    QCOMPARE(bellTimes(1, 1), QStringLiteral("8:30"));
    QCOMPARE(bellTimes(1, 4), QString());
}

void TestClock::breakLongerThanADayIsNoBreak()
{
    // Found by fuzzing: such a break overflowed the seconds it was counted in.
    BellTimes bellTimes;
    readSchemeInto(bellTimes, schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}}}));
    bellTimes(1, 3) = QStringLiteral("666667165");
    QCOMPARE(findDayState(bellTimes, 1, at(9, 20)).status, int(NothingApplies)); // lesson 2 follows at once
    QCOMPARE(findDayState(bellTimes, 1, at(9, 25)).status, int(LessonUnderWay));
    bellTimes(1, 3) = QStringLiteral("1440");
    const DayState longest = findDayState(bellTimes, 1, at(9, 20));
    QCOMPARE(longest.status, int(BreakAfterLesson));
    QCOMPARE(longest.remaining, 24 * 3600 - 5 * 60);
}

void TestClock::dayState_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("lessonZero");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    QTest::newRow("8:00 half an hour before") << 1 << at(8, 0) << 0 << 1 << kBefore;
    QTest::newRow("midnight") << 1 << at(0, 0) << 0 << 1 << kBefore;
    QTest::newRow("8:10:01 countdown begins") << 1 << at(8, 10, 1) << 0 << 1 << QStringLiteral("Уроки начнутся через 20 мин. в 8:30");
    QTest::newRow("8:15:00") << 1 << at(8, 15) << 0 << 1 << QStringLiteral("Уроки начнутся через 15 мин. в 8:30");
    QTest::newRow("8:29:30") << 1 << at(8, 29, 30) << 0 << 1 << QStringLiteral("Уроки начнутся через 30 с. в 8:30");
    QTest::newRow("8:29:59 one second before") << 1 << at(8, 29, 59) << 0 << 1 << QStringLiteral("Уроки начнутся через 1 с. в 8:30");
    QTest::newRow("8:30:00 lesson 1") << 1 << at(8, 30) << 0 << 2 << QStringLiteral("Идет 1 урок до 9:15. До конца 45 мин.");
    QTest::newRow("9:14:00 one minute left") << 1 << at(9, 14) << 0 << 2 << QStringLiteral("Идет 1 урок до 9:15. До конца 1 мин.");
    QTest::newRow("9:14:01 last minute") << 1 << at(9, 14, 1) << 0 << 2 << QStringLiteral("Идет 1 урок до 9:15. До конца 59 с.");
    QTest::newRow("9:14:59 last second") << 1 << at(9, 14, 59) << 0 << 2 << QStringLiteral("Идет 1 урок до 9:15. До конца 1 с.");
    QTest::newRow("9:15:00 break") << 1 << at(9, 15) << 0 << 3 << QStringLiteral("Перемена. 2 урок через 10 мин. в 9:25");
    QTest::newRow("9:24:59 break, last second") << 1 << at(9, 24, 59) << 0 << 3 << QStringLiteral("Перемена. 2 урок через 1 с. в 9:25");
    QTest::newRow("10:10:00 over") << 1 << at(10, 10) << 0 << 4 << kAfter;
    QTest::newRow("23:59:59 over") << 1 << at(23, 59, 59) << 0 << 4 << kAfter;
    QTest::newRow("zero lesson, lesson") << 1 << at(8, 30) << 1 << 2 << QStringLiteral("Идет 0 урок до 9:15. До конца 45 мин.");
    QTest::newRow("zero lesson, break") << 1 << at(9, 15) << 1 << 3 << QStringLiteral("Перемена. 1 урок через 10 мин. в 9:25");
    QTest::newRow("9:22 in a gap") << 2 << at(9, 22) << 0 << 0 << QStringLiteral("Список звонков пуст");
    QTest::newRow("60-minute lesson") << 3 << at(8, 0) << 0 << 2 << QStringLiteral("Идет 1 урок до 9:00. До конца 60 мин.");
    QTest::newRow("90-minute lesson") << 4 << at(8, 0) << 0 << 2 << QStringLiteral("Идет 1 урок до 9:30. До конца 90 мин.");
    QTest::newRow("break after lesson 10 ends the day") << 5 << at(17, 50) << 0 << 4 << kAfter;
    QTest::newRow("Sunday without lessons") << 7 << at(10, 0) << 0 << 0 << QStringLiteral("Сегодня уроков нет");
}

void TestClock::dayState()
{
    QFETCH(int, weekday);
    QFETCH(int, now);
    QFETCH(int, lessonZero);
    QFETCH(int, status);
    QFETCH(QString, line);
    BellTimes bellTimes;
    readSchemeInto(bellTimes, weekScheme());
    const DayState state = findDayState(bellTimes, weekday, now);
    QCOMPARE(state.status, status);
    const ClockTexts texts{QStringLiteral("Основное"), kAfter, kBefore, lessonZero != 0};
    QCOMPARE(dayStateText(state, bellTimes, weekday, texts), QStringLiteral("Основное\r\n") + line);
}

void TestClock::tickAlignsToTheSecond_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<int>("delay");
    QTest::newRow("just fired") << 6 << 999;
    QTest::newRow("mid-second") << 500 << 505;
    QTest::newRow("late in the second") << 998 << 7;
    QTest::newRow("on the boundary") << 0 << 5;
    QTest::newRow("early on the boundary") << 4 << 1;
}

void TestClock::tickAlignsToTheSecond()
{
    QFETCH(int, msec);
    QFETCH(int, delay);
    QCOMPARE(SecondTimer::delayAfter(msec), delay);
}

// A program folder with two schemes, voice and bell files, music, and settings as wanted.
struct TestClock::Fixture {
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    Program program{folder.path()};
    int randomPick = 0;

    explicit Fixture(const QStringList &music = {}, bool realPlayers = false)
    {
        const QString codepage = QStringLiteral("windows-1251");
        QString error;
        const QStringList list = {QString(), QString(), QStringLiteral("---"), QString(), QString(),
                                  QStringLiteral("---"), QStringLiteral("Первая"), QStringLiteral("Вторая")};
        QDir().mkpath(folder.file(QStringLiteral("local")));
        writeTextLines(folder.file(QStringLiteral("local/spisok.ini")), list, codepage, &error);
        writeTextLines(folder.file(QStringLiteral("local/Первая.ini")), weekScheme(), codepage, &error);
        writeTextLines(folder.file(QStringLiteral("local/Вторая.ini")),
                       schemeLines({{1, {{11, 0, 45, 10}, {11, 55, 45, 0}}}}), codepage, &error);
        for (const char *file : {"sound/1/begin/b1.mp3", "sound/1/begin/b2.mp3", "sound/1/peremena/p1.mp3",
                                 "sound/1/end/e1.mp3", "sound/2/begin.mp3", "sound/2/peremena.mp3", "sound/2/end.mp3"})
            folder.writeFile(QString::fromLatin1(file), "mp3");
        for (const QString &tune : music)
            folder.writeFile(QStringLiteral("music/") + tune, "mp3");
        program.clock = clock;
        if (!realPlayers)
            program.makeMediaPlayer = players.factory();
        program.randomIndex = [this](int) { return randomPick; };
        program.onEnd = [] {};
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 29, 58))); // a Monday
        program.start();
    }

    RecordingPlayer &announcements() { return *players.made.at(0); }
    RecordingPlayer &music() { return *players.made.at(1); }
    ClockWidget &widget() { return *program.clockWidget; }
    BellClock &bells() { return *program.bellClock; }
    SettingsWindow &settings() { return program.settingsWindow(); }
    QString sound(const char *relative) const { return folder.path() + QLatin1Char('/') + QString::fromLatin1(relative); }

    // Ticks once at h:m:s.
    void tickAt(int h, int m, int s = 0)
    {
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(h, m, s)));
        bells().tick();
    }
    // Ticks every second from h:m:s for `seconds` seconds.
    void run(int h, int m, int s, int seconds)
    {
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(h, m, s)));
        for (int i = 0; i < seconds; ++i) {
            bells().tick();
            clock->advanceSeconds(1);
        }
    }
    // Ticks every second from `start` for `seconds` seconds; records "ddd HH:mm:ss file" of
    // every announcement played, at the time the program rings by.
    void runFrom(const QDateTime &start, int seconds, QStringList &bells)
    {
        clock->set(start);
        for (int i = 0; i < seconds; ++i) {
            const qsizetype before = announcements().played.size();
            program.bellClock->tick();
            if (announcements().played.size() != before)
                bells << program.clock->now().toString(QStringLiteral("ddd HH:mm:ss ")) + QFileInfo(announcements().played.last()).fileName();
            clock->advanceSeconds(1);
        }
    }
    QString secondLine() const { return clockText(*program.clockWidget).section(QStringLiteral("\r\n"), 1); }
};

void TestClock::announcementsPlayOncePerState()
{
    Fixture f;
    QVERIFY(f.bells().tickTimer()->isActive());
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
    f.run(8, 29, 58, 5); // the first tick takes "before lessons" silently
    QCOMPARE(f.announcements().played, QStringList{f.sound("sound/1/begin/b1.mp3")});
    QCOMPARE(clockText(f.widget()), QStringLiteral("Первая\r\nИдет 1 урок до 9:15. До конца 45 мин."));
    QCOMPARE(control<QLabel>(f.program.timetable(), "clockText")->text(), clockText(f.widget()));
    QVERIFY(f.program.clockStatus.showsDayState());
    QCOMPARE(f.announcements().volume_, 0.8);

    f.run(9, 14, 58, 5);
    QCOMPARE(f.announcements().played.size(), 2);
    QCOMPARE(f.announcements().played.last(), f.sound("sound/1/peremena/p1.mp3")); // break files are random
    f.run(10, 9, 58, 5);
    QCOMPARE(f.announcements().played.size(), 3);
    QCOMPARE(f.announcements().played.last(), f.sound("sound/1/end/e1.mp3"));
    QCOMPARE(f.secondLine(), kAfter);
    QCOMPARE(f.program.bellClock->holdsListRefresh(), false);
}

void TestClock::startedMidLessonIsSilentUntilTheNextBell()
{
    Fixture f;
    f.tickAt(9, 0);
    f.tickAt(9, 0, 1);
    QVERIFY(f.announcements().played.isEmpty());
    QCOMPARE(f.secondLine(), QStringLiteral("Идет 1 урок до 9:15. До конца 15 мин."));
    f.run(9, 13, 0, 61);
    QCOMPARE(f.program.bellClock->holdsListRefresh(), true); // a bell within two minutes holds the refresh
    f.run(9, 14, 1, 60);
    QCOMPARE(f.announcements().played, QStringList{f.sound("sound/1/peremena/p1.mp3")});
}

void TestClock::soundChoices_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected"); // the file the end of lessons of the first scheme plays
    QTest::newRow("voice, random end") << "" << "sound/1/end/e1.mp3";
    QTest::newRow("bell") << "bell" << "sound/2/end.mp3";
    QTest::newRow("break instead of end, not the last scheme") << "breakInstead" << "sound/1/peremena/p1.mp3";
    QTest::newRow("break instead of end, bell") << "breakInstead bell" << "sound/2/end.mp3";
    QTest::newRow("announcements off") << "off" << "";
}

void TestClock::soundChoices()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    Fixture f;
    if (setup.isEmpty()) {
        // The chosen lesson-start sound is the chooser's selected file.
        control<QComboBox>(f.settings(), "beginSoundChooser")->setCurrentIndex(1);
        f.run(8, 29, 58, 3);
        QCOMPARE(f.announcements().played, QStringList{f.sound("sound/1/begin/b2.mp3")});
        f.announcements().played.clear();
    }
    if (setup.contains(QLatin1String("bell")))
        control<QRadioButton>(f.settings(), "bellButton")->click();
    if (setup.contains(QLatin1String("breakInstead")))
        control<QCheckBox>(f.settings(), "endAsBreakBox")->setChecked(true);
    if (setup.contains(QLatin1String("off")))
        control<QCheckBox>(f.settings(), "announcementsBox")->setChecked(false);
    f.run(10, 9, 58, 4);
    QCOMPARE(f.announcements().played, expected.isEmpty() ? QStringList() : QStringList{f.sound(qPrintable(expected))});
}

void TestClock::schemesInTurnAndArrowsWrap()
{
    Fixture f;
    ClockWidget &w = f.widget();
    clickArrow(w, false);
    QCOMPARE(f.program.bellClock->currentScheme(), 2);
    QCOMPARE(f.program.bellClock->tickFlags().schemeJustLoaded, true);
    f.tickAt(10, 0);
    QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Вторая"));
    clickArrow(w, true);
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
    clickArrow(w, true);
    clickArrow(w, true);
    QCOMPARE(f.program.bellClock->currentScheme(), 1);

    // In turn: the end of the last scheme moves on to the first, and the end of the first to
    // the second; the end of the last one is the end sound even with the break option on.
    control<QCheckBox>(f.settings(), "inTurnBox")->setChecked(true);
    control<QCheckBox>(f.settings(), "endAsBreakBox")->setChecked(true);
    f.run(10, 9, 58, 4);
    QCOMPARE(f.program.bellClock->currentScheme(), 2);
    QCOMPARE(f.announcements().played.last(), f.sound("sound/1/peremena/p1.mp3"));
    f.run(12, 39, 58, 4);
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
    QCOMPARE(f.announcements().played.last(), f.sound("sound/1/end/e1.mp3"));
}

void TestClock::lessonsInARowRingEachStart_data()
{
    // Monday 7:45-8:30 and 8:30-9:15, with this break between them.
    QTest::addColumn<QString>("firstBreak");
    QTest::newRow("a break of 0") << "0";
    QTest::newRow("a blank break") << " ";
}

void TestClock::lessonsInARowRingEachStart()
{
    QFETCH(QString, firstBreak);
    Fixture f;
    QStringList lines = schemeLines({{1, {{7, 45, 45, 0}, {8, 30, 45, 0}}}});
    QStringList fields = lines.first().split(QLatin1Char(':'));
    fields[5] = firstBreak;
    lines[0] = fields.join(QLatin1Char(':'));
    QString error;
    QVERIFY(writeTextLines(f.folder.file(QStringLiteral("local/Первая.ini")), lines, QStringLiteral("windows-1251"), &error));
    f.bells().loadScheme(QStringLiteral("Первая"));
    control<QCheckBox>(f.settings(), "inTurnBox")->setChecked(true);

    QStringList rung;
    f.runFrom(QDateTime(QDate(2026, 12, 21), QTime(7, 44, 55)), 45 * 60 + 5, rung); // to 8:29:59
    // The second lesson's start is ready in the player before its second, and the first scheme stays.
    const QString begin = f.sound("sound/1/begin/b1.mp3");
    QCOMPARE(rung, QStringList{"Mon 07:45:00 b1.mp3"});
    QCOMPARE(f.announcements().loaded, (QStringList{begin, begin})); // each five seconds ahead
    f.runFrom(QDateTime(QDate(2026, 12, 21), QTime(8, 30)), 1, rung);
    QCOMPARE(f.secondLine(), QStringLiteral("Идет 2 урок до 9:15. До конца 45 мин."));
    QCOMPARE(f.announcements().played.last(), begin);
    QCOMPARE(f.announcements().loaded.size(), 2); // played as it was made ready
    f.runFrom(QDateTime(QDate(2026, 12, 21), QTime(8, 30, 1)), 44 * 60 + 58, rung); // to 9:14:58
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
    QCOMPARE(f.secondLine(), QStringLiteral("Идет 2 урок до 9:15. До конца 2 с."));

    // The end of the day's last lesson ends the lessons, and the next scheme follows in turn.
    f.runFrom(QDateTime(QDate(2026, 12, 21), QTime(9, 14, 59)), 3, rung);
    QCOMPARE(rung, (QStringList{"Mon 07:45:00 b1.mp3", "Mon 08:30:00 b1.mp3", "Mon 09:15:00 e1.mp3"}));
    QCOMPARE(f.program.bellClock->currentScheme(), 2);
}

void TestClock::musicFollowsTheBreaks()
{
    Fixture f({QStringLiteral("1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.mp3")});
    control<QCheckBox>(f.settings(), "musicBox")->setChecked(true);
    control<QSlider>(f.settings(), "musicVolume")->setValue(40);
    BellClock &clock = f.bells();
    QCOMPARE(f.program.bellClock->musicTrackCount(), 3);

    f.run(9, 14, 59, 2); // the break begins
    QVERIFY(clock.musicTimer()->isActive());
    QCOMPARE(clock.musicTimer()->interval(), 7000);
    QVERIFY(f.music().played.isEmpty());
    clock.playNextBreakTrack(); // 7 s later
    f.music().endTrack();
    f.music().endTrack();
    f.music().endTrack();
    QCOMPARE(f.music().played.size(), 4);
    QCOMPARE(f.music().played.at(3), f.music().played.at(0)); // after the last, the first again
    QCOMPARE(f.music().volume_, 0.4);

    f.run(9, 24, 59, 2); // the lesson stops the music
    QVERIFY(!clock.breakMusicOn());
    QVERIFY(!f.music().isPlaying());
    const QStringList firstBreak = f.music().played;

    // The next break goes on with the track after the last one played.
    BellTimes times = f.bells().bellTimes();
    times(2, 3) = QStringLiteral("10");
    times(3, 1) = QStringLiteral("10:20");
    times(3, 2) = QStringLiteral("11:05");
    f.bells().setBellTimes(times);
    f.tickAt(10, 10, 0);
    clock.playNextBreakTrack();
    QCOMPARE(f.music().played.size(), 5);
    QCOMPARE(f.music().played.last(), firstBreak.at(1));

    // Turning the box off stops the music at once.
    control<QCheckBox>(f.settings(), "musicBox")->setChecked(false);
    QVERIFY(!clock.breakMusicOn());
    QVERIFY(!f.music().isPlaying());
}

void TestClock::staleTickIsSilent()
{
    Fixture f;
    f.run(8, 29, 50, 5);
    // The machine sleeps from 8:29:55 to 9:20 (a break has begun): no break bell rings then.
    f.tickAt(9, 20, 0);
    QVERIFY(f.announcements().played.isEmpty());
    QCOMPARE(f.program.bellClock->tickFlags().lastState, 3);
    f.run(9, 24, 59, 2);
    QCOMPARE(f.announcements().played.size(), 1);
}

void TestClock::clockJumps_data()
{
    // The clock runs from `from` for `before` seconds, is then set to `to` and runs on for
    // `after` seconds. Monday: lesson 8:30-9:15, break to 9:25, lesson to 10:10, then over.
    // Tuesday: 8:30-9:15, a break of 5 minutes, then a gap until 9:25. `byOffset`: the computer's
    // clock runs on and the offset to the server's clock changes so that the school time is `to`.
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("before");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("after");
    QTest::addColumn<QStringList>("bells");
    QTest::addColumn<bool>("byOffset");
    const QDate mon(2026, 12, 21);
    const QDate tue = mon.addDays(1);
    const auto t = [](const QDate &day, int h, int m, int s) { return QDateTime(day, QTime(h, m, s)); };
    // Set back: the bells of the new time ring as they come, the one already rung too.
    QTest::newRow("back 6 s across a bell") << t(mon, 8, 29, 55) << 8 << t(mon, 8, 29, 57) << 10
                                            << QStringList{"Mon 08:30:00 b1.mp3", "Mon 08:30:00 b1.mp3"} << false;
    QTest::newRow("back 6 s within a lesson") << t(mon, 9, 0, 0) << 4 << t(mon, 8, 59, 58) << 1000
                                              << QStringList{"Mon 09:15:00 p1.mp3"} << false;
    QTest::newRow("back 10 min") << t(mon, 9, 14, 55) << 10 << t(mon, 9, 5, 5) << 1200
                                 << QStringList{"Mon 09:15:00 p1.mp3", "Mon 09:15:00 p1.mp3", "Mon 09:25:00 b1.mp3"} << false;
    QTest::newRow("back 3 h") << t(mon, 12, 0, 0) << 5 << t(mon, 9, 0, 5) << 1500
                              << QStringList{"Mon 09:15:00 p1.mp3", "Mon 09:25:00 b1.mp3"} << false;
    QTest::newRow("back a day across midnight") << t(tue, 0, 0, 5) << 5 << t(mon, 8, 29, 50) << 20
                                                << QStringList{"Mon 08:30:00 b1.mp3"} << false;
    // Forward: a bell less than a minute old still rings, an older one is taken silently.
    QTest::newRow("forward 3 s across a bell") << t(mon, 8, 29, 50) << 8 << t(mon, 8, 30, 1) << 5
                                               << QStringList{"Mon 08:30:01 b1.mp3"} << false;
    QTest::newRow("forward 40 s across a bell") << t(mon, 8, 29, 40) << 10 << t(mon, 8, 30, 30) << 5
                                                << QStringList{"Mon 08:30:30 b1.mp3"} << false;
    QTest::newRow("forward 5 min across a bell") << t(mon, 8, 27, 0) << 5 << t(mon, 8, 32, 5) << 2580
                                                 << QStringList{"Mon 09:15:00 p1.mp3"} << false;
    QTest::newRow("forward 8 h into a lesson") << t(mon, 1, 0, 0) << 5 << t(mon, 9, 0, 5) << 900
                                               << QStringList{"Mon 09:15:00 p1.mp3"} << false;
    QTest::newRow("forward across midnight, 25 s after a bell")
        << t(mon, 23, 59, 50) << 5 << t(tue, 8, 30, 25) << 5 << QStringList{"Tue 08:30:25 b1.mp3"} << false;
    QTest::newRow("ticking across midnight") << t(mon, 23, 59, 50) << 20 << t(tue, 8, 29, 58) << 5
                                             << QStringList{"Tue 08:30:00 b1.mp3"} << false;
    // The offset to the server's clock moves the school time as setting the clock would, by the
    // same rules; a correction of less than a second neither repeats a bell nor loses one.
    QTest::newRow("offset back 10 min") << t(mon, 9, 14, 55) << 10 << t(mon, 9, 5, 5) << 1200
                                        << QStringList{"Mon 09:15:00 p1.mp3", "Mon 09:15:00 p1.mp3", "Mon 09:25:00 b1.mp3"}
                                        << true;
    QTest::newRow("offset forward 40 s across a bell") << t(mon, 8, 29, 40) << 10 << t(mon, 8, 30, 30) << 5
                                                       << QStringList{"Mon 08:30:30 b1.mp3"} << true;
    QTest::newRow("offset forward 5 min across a bell") << t(mon, 8, 27, 0) << 5 << t(mon, 8, 32, 5) << 2580
                                                        << QStringList{"Mon 09:15:00 p1.mp3"} << true;
    QTest::newRow("offset back 0.4 s just after a bell")
        << t(mon, 8, 29, 55) << 6 << t(mon, 8, 30, 0).addMSecs(600) << 10 << QStringList{"Mon 08:30:00 b1.mp3"} << true;
    QTest::newRow("offset forward 0.4 s just before a bell")
        << t(mon, 8, 29, 55) << 5 << t(mon, 8, 30, 0).addMSecs(400) << 10 << QStringList{"Mon 08:30:00 b1.mp3"} << true;
    QTest::newRow("offset forward across midnight") << t(mon, 23, 59, 50) << 5 << t(tue, 8, 30, 25) << 5
                                                    << QStringList{"Tue 08:30:25 b1.mp3"} << true;
}

void TestClock::clockJumps()
{
    QFETCH(QDateTime, from);
    QFETCH(int, before);
    QFETCH(QDateTime, to);
    QFETCH(int, after);
    QFETCH(QStringList, bells);
    QFETCH(bool, byOffset);
    Fixture f;
    QStringList rung;
    f.runFrom(from, before, rung);
    if (byOffset) {
        const QDateTime local = f.clock->now();
        f.program.schoolClock().setOffsetMs(local.msecsTo(to));
        f.runFrom(local, after, rung);
    } else {
        f.runFrom(to, after, rung);
    }
    QCOMPARE(rung, bells);
}

void TestClock::bellIsLetGoAheadByTheOutputLatency_data()
{
    // The sound server's latency, and the computer's clock at a tick just before the 8:30 bell.
    // Once the latency is known, the player is told of the bell 50 ms before it is to let it go
    // (and the tick's 5 ms more), with the moment it is to be heard.
    QTest::addColumn<int>("latency");
    QTest::addColumn<int>("msBefore");
    QTest::addColumn<bool>("rings");
    QTest::newRow("latency not known: on the second") << -1 << 1 << false;
    QTest::newRow("latency not known, after the second") << -1 << -5 << true;
    QTest::newRow("no latency: on the second") << 0 << 0 << true;
    QTest::newRow("no latency: told 55 ms ahead") << 0 << 55 << true;
    QTest::newRow("no latency: not 56 ms ahead") << 0 << 56 << false;
    QTest::newRow("20 ms: told 75 ms ahead") << 20 << 75 << true;
    QTest::newRow("20 ms: not 76 ms ahead") << 20 << 76 << false;
    QTest::newRow("120 ms: told 175 ms ahead") << 120 << 175 << true;
}

// A bell is told to the player ahead of its second, with the moment it is to be heard, which
// the player lets it go ahead of by the sound server's latency; it is logged as late as it is
// heard.
void TestClock::bellIsLetGoAheadByTheOutputLatency()
{
    QFETCH(int, latency);
    QFETCH(int, msBefore);
    QFETCH(bool, rings);
    Fixture f;
    f.announcements().latencyMs = latency;
    f.run(8, 29, 55, 4); // the bell is prepared and the state before it taken
    QVERIFY(f.announcements().played.isEmpty());
    if (rings)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("запущен через %1 мс после звонка$")
                                                               .arg(qMax(latency, 0) - msBefore)));
    f.clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 30)).addMSecs(-msBefore));
    f.bells().tick();
    QCOMPARE(f.announcements().played.size(), rings ? 1 : 0);
    if (rings)
        QCOMPARE(f.announcements().heardInMs, QList<qint64>{qMax(msBefore, 0)});
}

void TestClock::announcementIsPreparedAhead_data()
{
    // The lesson-start announcement is chosen and loaded at 8:29:55, five seconds before its
    // bell; `change` happens after that, before the bell.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("played");
    QTest::addColumn<int>("loads");       // files set into the player in all
    QTest::addColumn<int>("randomDraws");
    QTest::newRow("chosen file") << "" << "" << "sound/1/begin/b1.mp3" << "sound/1/begin/b1.mp3" << 1 << 0;
    QTest::newRow("random file, drawn once") << "random" << "" << "sound/1/begin/b2.mp3" << "sound/1/begin/b2.mp3" << 1 << 1;
    QTest::newRow("chooser changed") << "" << "chooser" << "sound/1/begin/b1.mp3" << "sound/1/begin/b2.mp3" << 2 << 0;
    QTest::newRow("random, then bell files") << "random" << "bell" << "sound/1/begin/b2.mp3" << "sound/2/begin.mp3" << 2 << 1;
    QTest::newRow("file replaced") << "" << "file" << "sound/1/begin/b1.mp3" << "sound/1/begin/b1.mp3" << 2 << 0;
    QTest::newRow("announcements off") << "" << "off" << "sound/1/begin/b1.mp3" << "" << 1 << 0;
}

void TestClock::announcementIsPreparedAhead()
{
    QFETCH(QString, setup);
    QFETCH(QString, change);
    QFETCH(QString, prepared);
    QFETCH(QString, played);
    QFETCH(int, loads);
    QFETCH(int, randomDraws);
    Fixture f;
    int draws = 0;
    // Every draw gives another file: a second draw at the bell would play another one.
    f.program.randomIndex = [&draws](int n) { return ++draws % n; };
    if (setup == QLatin1String("random"))
        control<QRadioButton>(f.settings(), "beginRandomButton")->click();
    RecordingPlayer &player = f.announcements();

    f.run(8, 29, 50, 5);
    QVERIFY(player.loaded.isEmpty());
    f.tickAt(8, 29, 55);
    QCOMPARE(player.loaded, QStringList{f.sound(qPrintable(prepared))});
    QCOMPARE(player.fileName(), f.sound(qPrintable(prepared)));
    QVERIFY(player.played.isEmpty());

    if (change == QLatin1String("chooser"))
        control<QComboBox>(f.settings(), "beginSoundChooser")->setCurrentIndex(1);
    if (change == QLatin1String("bell"))
        control<QRadioButton>(f.settings(), "bellButton")->click();
    if (change == QLatin1String("file"))
        f.folder.writeFile(QStringLiteral("sound/1/begin/b1.mp3"), "another recording");
    if (change == QLatin1String("off"))
        control<QCheckBox>(f.settings(), "announcementsBox")->setChecked(false);
    f.run(8, 29, 56, 5);
    QCOMPARE(player.played, played.isEmpty() ? QStringList() : QStringList{f.sound(qPrintable(played))});
    QCOMPARE(int(player.loaded.size()), loads);
    QCOMPARE(draws, randomDraws);

    // Between bells the player gives back what it holds.
    if (!played.isEmpty()) {
        player.endTrack();
        QCOMPARE(player.releases, 1);
    }
}

void TestClock::unplayableTrackIsSkipped()
{
    Fixture f({QStringLiteral("01 Утро.mp3"), QStringLiteral("02 desktop.ini"), QStringLiteral("03 Вальс.mp3")});
    const QString first = f.folder.file(QStringLiteral("music/01 Утро.mp3"));
    const QString bad = f.folder.file(QStringLiteral("music/02 desktop.ini"));
    const QString third = f.folder.file(QStringLiteral("music/03 Вальс.mp3"));
    f.music().unplayable = {bad};
    control<QCheckBox>(f.settings(), "musicBox")->setChecked(true);
    f.run(9, 14, 59, 2);
    f.bells().playNextBreakTrack();
    QCOMPARE(f.music().played, QStringList{first});
    // The skipped track is logged.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("музыка: файл %1 пропущен: файл не воспроизводится").arg(bad)));
    f.music().endTrack();
    QTRY_COMPARE(f.music().played, (QStringList{first, bad, third})); // skipped at once
    QVERIFY(f.music().isPlaying());
    f.music().endTrack();
    QCOMPARE(f.music().played, (QStringList{first, bad, third, first}));
}

void TestClock::folderOfUnplayableTracksRests()
{
    Fixture f({QStringLiteral("cover.jpg"), QStringLiteral("desktop.ini")});
    f.music().unplayable = {f.folder.file(QStringLiteral("music/cover.jpg")),
                            f.folder.file(QStringLiteral("music/desktop.ini"))};
    control<QCheckBox>(f.settings(), "musicBox")->setChecked(true);
    f.run(9, 14, 59, 2);
    f.bells().playNextBreakTrack();
    QTRY_COMPARE(f.music().played.size(), 2);
    QTest::qWait(50);
    f.bells().playNextBreakTrack(); // the music timer's next event
    QCoreApplication::processEvents();
    QCOMPARE(f.music().played.size(), 2); // each tried once, then the music rests
    QVERIFY(f.bells().breakMusicOn());
    QVERIFY(!f.bells().musicTimer()->isActive()); // and nothing wakes it until the next break

    // The next break tries again.
    f.run(9, 24, 59, 2);
    BellTimes times = f.bells().bellTimes();
    times(2, 3) = QStringLiteral("10");
    times(3, 1) = QStringLiteral("10:20");
    times(3, 2) = QStringLiteral("11:05");
    f.bells().setBellTimes(times);
    f.tickAt(10, 10, 0);
    f.bells().playNextBreakTrack();
    QTRY_COMPARE(f.music().played.size(), 4);
}

void TestClock::widgetPlacementOnScreen()
{
    const QSize widget(302, 40);
    QCOMPARE(widgetPlacement({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, widget), QPoint(809, 1000));
    QCOMPARE(widgetPlacement({0, 0, 1366, 768}, {0, 0, 1366, 768}, widget), QPoint(532, 728));
    QCOMPARE(widgetPlacement({0, 0, 1001, 700}, {0, 0, 1001, 700}, QSize(303, 40)), QPoint(500 - 152, 660));

    Fixture f;
    f.program.sidePanel->placeWindows();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(f.widget().size(), widget);
    QCOMPARE(f.widget().geometry().center().x(), screen.width() / 2 - (screen.width() % 2 ? 0 : 1));
    QVERIFY(f.widget().isVisible());
    f.program.settingsWindow().show();
    f.program.sidePanel->placeWindows();
    QVERIFY(!f.widget().isVisible());
}

void TestClock::hiddenWidgetStaysHidden_data()
{
    // What hid the widget before the next ticks; the tick shows it again only when nothing did.
    QTest::addColumn<QString>("hiddenBy");
    QTest::addColumn<bool>("shownAfterTicks");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("the user turned it off") << "widget off" << false;
    QTest::newRow("the settings window is open") << "settings" << false;
    QTest::newRow("the timetable window is open") << "timetable" << false;
}

void TestClock::hiddenWidgetStaysHidden()
{
    QFETCH(QString, hiddenBy);
    Fixture f;
    f.run(8, 0, 0, 2);
    QVERIFY(f.widget().isVisible());
    if (hiddenBy == QLatin1String("widget off"))
        control<QCheckBox>(f.settings(), "clockShownBox")->setChecked(false); // "Информация на панели задач"
    else if (hiddenBy == QLatin1String("settings"))
        f.settings().show();
    else if (hiddenBy == QLatin1String("timetable"))
        f.program.timetable().show();
    f.widget().hide();
    f.run(8, 0, 2, 3);
    QTEST(f.widget().isVisible(), "shownAfterTicks");
    QCOMPARE(f.secondLine(), kBefore); // the ticks did run
}

void TestClock::deletedSoundPlaysNothingAndTheClockGoesOn()
{
    // The real player, without a sound device here: files that are gone must not stop the clock.
    Fixture f({QStringLiteral("1.mp3")}, true);
    control<QCheckBox>(f.settings(), "musicBox")->setChecked(true);
    QFile::remove(f.sound("sound/1/begin/b1.mp3"));
    QFile::remove(f.folder.file(QStringLiteral("music/1.mp3")));
    f.run(8, 29, 58, 4);
    QCOMPARE(f.secondLine(), QStringLiteral("Идет 1 урок до 9:15. До конца 45 мин."));
    f.run(9, 14, 59, 2);
    f.bells().playNextBreakTrack(); // the music timer tries the missing track
    QTest::qWait(200);        // let the player report what it could not play
    f.run(9, 15, 1, 2);
    QCOMPARE(f.secondLine(), QStringLiteral("Перемена. 2 урок через 10 мин. в 9:25"));
    QVERIFY(f.bells().tickTimer()->isActive());

    // The missing announcement was named once (beside the player that cannot sound); its next
    // bell says nothing more.
    const QString missing = f.sound("sound/1/begin/b1.mp3");
    const QString shown = shownErrors().join(QLatin1Char('\n'));
    QVERIFY2(shown.contains(missing), qPrintable(shown));
    closeErrors();
    f.run(9, 24, 59, 3);
    QCOMPARE(f.secondLine().left(10), QStringLiteral("Идет 2 уро"));
    QCOMPARE(shownError(), QString());
}

int runClockTests(int argc, char **argv)
{
    TestClock tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_clock.moc"
