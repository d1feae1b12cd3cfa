// One tick of the clock apart from the widgets: which state it finds, whether it acts on it
// (the sound, the music, the move to the next scheme), and the flags it leaves for the next
// second, including the hold on the server refresh while a bell is near.

#include "scheme_lines.h"

#include "clock/bell_times.h"
#include "clock/clock_tick.h"

#include <QtTest>

Q_DECLARE_METATYPE(Announcement)

namespace {

int at(int h, int m, int s = 0)
{
    return h * 3600 + m * 60 + s;
}

// Monday: lesson 1 8:30-9:15, a break to 9:25, lesson 2 to 10:10, then lessons are over.
// Tuesday: a gap from 9:20 (the end of a 5-minute break) to 9:25.
BellTimes mondayScheme()
{
    BellTimes bellTimes;
    readSchemeInto(bellTimes, schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}},
                                      {2, {{8, 30, 45, 5}, {9, 25, 45, 0}}}}));
    return bellTimes;
}

// The flags a tick reads and returns: the state last acted on and its lesson, "take the next
// state silently" and "a bell is near".
using Flags = TickFlags;

} // namespace

Q_DECLARE_METATYPE(TickFlags)

class TestClockTick final : public QObject {
    Q_OBJECT

private slots:
    void decideTick_data();
    void decideTick();
    void bellIsNearBoundaries_data();
    void bellIsNearBoundaries();
    void countdownBoundaries_data();
    void countdownBoundaries();
    void dayTickedSecondBySecond_data();
    void dayTickedSecondBySecond();
};

void TestClockTick::decideTick_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<int>("now");
    QTest::addColumn<Flags>("before");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("report");
    QTest::addColumn<Announcement>("sound");
    QTest::addColumn<bool>("breakMusic");
    QTest::addColumn<bool>("stopMusic");
    QTest::addColumn<bool>("moveOn");
    QTest::addColumn<Flags>("after");

    const auto none = Announcement::None;
    // weekday, now, flags before | status, report, sound, break music, stop music, move on | flags after
    QTest::newRow("Sunday without lessons: said and reported, the refresh free")
        << 7 << at(10, 0) << Flags{3, 1, true, true} << int(NothingApplies) << true << none << false << true << false
        << Flags{3, 1, true, false};
    QTest::newRow("gap between break and lesson: nothing, flags kept")
        << 2 << at(9, 22) << Flags{3, 1, false, false} << int(NothingApplies) << false << none << false << false << false
        << Flags{3, 1, false, false};
    QTest::newRow("before lessons entered: silent, refresh free")
        << 1 << at(8, 0) << Flags{4, 2, false, true} << int(BeforeLessons) << true << none << false << true << false
        << Flags{1, 1, false, false};
    QTest::newRow("before lessons entered a minute before the bell: refresh still free")
        << 1 << at(8, 29) << Flags{4, 2, false, false} << int(BeforeLessons) << true << none << false << true << false
        << Flags{1, 1, false, false};
    QTest::newRow("before lessons kept a minute before the bell: refresh held")
        << 1 << at(8, 29) << Flags{1, 1, false, false} << int(BeforeLessons) << true << none << false << true << false
        << Flags{1, 1, false, true};
    QTest::newRow("lesson entered: its start sounds, music stops")
        << 1 << at(8, 30) << Flags{1, 1, false, true} << int(LessonUnderWay) << true << Announcement::LessonStart << false
        << true << false << Flags{2, 1, false, false};
    QTest::newRow("lesson kept: no second sound")
        << 1 << at(8, 40) << Flags{2, 1, false, false} << int(LessonUnderWay) << true << none << false << true << false
        << Flags{2, 1, false, false};
    QTest::newRow("lesson after a scheme load: taken silently")
        << 1 << at(8, 40) << Flags{1, 1, true, false} << int(LessonUnderWay) << true << none << false << true << false
        << Flags{2, 1, false, false};
    QTest::newRow("break entered: its sound and the music")
        << 1 << at(9, 15) << Flags{2, 1, false, true} << int(BreakAfterLesson) << true << Announcement::BreakStart << true
        << false << false << Flags{3, 1, false, false};
    QTest::newRow("break kept: music goes on, no sound")
        << 1 << at(9, 20) << Flags{3, 1, false, false} << int(BreakAfterLesson) << true << none << true << false << false
        << Flags{3, 1, false, false};
    QTest::newRow("break after a scheme load: music, no sound")
        << 1 << at(9, 20) << Flags{2, 1, true, false} << int(BreakAfterLesson) << true << none << true << false << false
        << Flags{3, 1, false, false};
    QTest::newRow("lessons over entered: end sound, move on, refresh free")
        << 1 << at(10, 10) << Flags{2, 2, false, true} << int(LessonsOver) << true << Announcement::LessonsEnd << false
        << true << true << Flags{4, 2, false, false};
    QTest::newRow("lessons over kept: nothing more")
        << 1 << at(11, 0) << Flags{4, 2, false, false} << int(LessonsOver) << true << none << false << true << false
        << Flags{4, 2, false, false};
    QTest::newRow("lessons over after a scheme load: no sound, no second move")
        << 1 << at(11, 0) << Flags{2, 2, true, false} << int(LessonsOver) << true << none << false << true << false
        << Flags{4, 2, false, false};
}

void TestClockTick::decideTick()
{
    QFETCH(int, weekday);
    QFETCH(int, now);
    QFETCH(Flags, before);
    const BellTimes bellTimes = mondayScheme();
    const ClockTexts texts{QStringLiteral("Основное"), QStringLiteral("Уроки закончились."),
                           QStringLiteral("Уроки еще не начались. Ожидайте."), false};

    const TickDecision decision = ::decideTick(before, bellTimes, weekday, now, texts);
    const Flags &flags = decision.next;

    QTEST(decision.state.status, "status");
    QTEST(decision.report, "report");
    QTEST(decision.sound, "sound");
    QTEST(decision.breakMusic, "breakMusic");
    QTEST(decision.stopMusic, "stopMusic");
    QTEST(decision.moveOn, "moveOn");
    QFETCH(Flags, after);
    QCOMPARE(flags.lastState, after.lastState);
    QCOMPARE(flags.lastLesson, after.lastLesson);
    QCOMPARE(flags.schemeJustLoaded, after.schemeJustLoaded);
    QCOMPARE(flags.holdListRefresh, after.holdListRefresh);
    QCOMPARE(decision.text, dayStateText(decision.state, bellTimes, weekday, texts));

    // The decision depends on its inputs alone: the same tick again decides the same, sound
    // and all, since the flags it was given are not its to change.
    const TickDecision again = ::decideTick(before, bellTimes, weekday, now, texts);
    QCOMPARE(again.sound, decision.sound);
    QCOMPARE(again.moveOn, decision.moveOn);
    QCOMPARE(again.report, decision.report);
    QVERIFY(again.next == decision.next);
    // The flags returned are what the next second needs: the state entered is not entered again.
    const TickDecision following = ::decideTick(decision.next, bellTimes, weekday, now + 1, texts);
    QCOMPARE(following.sound, Announcement::None);
    QCOMPARE(following.moveOn, false);
}

void TestClockTick::bellIsNearBoundaries_data()
{
    // The server refresh waits while the next bell is less than two minutes away.
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("near");
    QTest::newRow("lesson, 3 min left") << at(9, 12) << 0;
    QTest::newRow("lesson, 2:59 left") << at(9, 12, 1) << 0;
    QTest::newRow("lesson, 2:00 left") << at(9, 13) << 0;
    QTest::newRow("lesson, 1:59 left") << at(9, 13, 1) << 1;
    QTest::newRow("lesson, 1 s left") << at(9, 14, 59) << 1;
    QTest::newRow("break, 2:00 left") << at(9, 23) << 0;
    QTest::newRow("break, 1:59 left") << at(9, 23, 1) << 1;
    QTest::newRow("before lessons, 2:00 left") << at(8, 28) << 0;
    QTest::newRow("before lessons, 1:59 left") << at(8, 28, 1) << 1;
}

void TestClockTick::bellIsNearBoundaries()
{
    QFETCH(int, now);
    const BellTimes bellTimes = mondayScheme();
    const DayState state = findDayState(bellTimes, 1, now);
    QFETCH(int, near);
    // The state is kept: only the nearness decides the flag, whatever it was before.
    for (const bool held : {false, true}) {
        const Flags flags{state.status, state.lesson, false, held};
        const TickDecision decision = ::decideTick(flags, bellTimes, 1, now, ClockTexts{});
        QCOMPARE(decision.next.holdListRefresh, near == 1);
    }
    QCOMPARE(bellIsNear(state.remaining), near == 1);
}

void TestClockTick::countdownBoundaries_data()
{
    // The count never shows more than is left by a whole unit: minutes begun, seconds left.
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("shown");
    QTest::newRow("45:00, a lesson's first second") << 45 * 60 << "45 мин.";
    QTest::newRow("44:59") << 45 * 60 - 1 << "45 мин.";
    QTest::newRow("44:01") << 44 * 60 + 1 << "45 мин.";
    QTest::newRow("44:00") << 44 * 60 << "44 мин.";
    QTest::newRow("90:00") << 90 * 60 << "90 мин.";
    QTest::newRow("20:00") << 20 * 60 << "20 мин.";
    QTest::newRow("1:01") << 61 << "2 мин.";
    QTest::newRow("1:00") << 60 << "1 мин.";
    QTest::newRow("0:59") << 59 << "59 с.";
    QTest::newRow("0:01, the last second") << 1 << "1 с.";
}

void TestClockTick::countdownBoundaries()
{
    QFETCH(int, remaining);
    QTEST(countdownText(remaining), "shown");
}

namespace {

// Monday's lessons as the clock reads them: start, end and break ("" unset) of lessons 1, 2, ...
BellTimes mondayLessons(const QList<QStringList> &lessons)
{
    BellTimes bellTimes;
    for (int i = 0; i < int(lessons.size()); ++i)
        for (int k = 0; k < 3; ++k)
            bellTimes(i + 1, k + 1) = lessons.at(i).at(k);
    return bellTimes;
}

} // namespace

void TestClockTick::dayTickedSecondBySecond_data()
{
    // Monday from 7:40 to 9:40, a tick every second. Each event: the second, the sound and the
    // move to the next scheme decided, and the text shown then.
    QTest::addColumn<QList<QStringList>>("lessons");
    QTest::addColumn<QStringList>("events");
    const QString first = QStringLiteral("07:45:00 начало урока: Идет 1 урок до 8:30. До конца 45 мин.");
    const QString over = QStringLiteral("09:15:00 окончание уроков, дальше по порядку: Уроки закончились.");
    QTest::newRow("two lessons in a row, a break of 0")
        << QList<QStringList>{{"7:45", "8:30", "0"}, {"8:30", "9:15", ""}}
        << QStringList{first, "08:30:00 начало урока: Идет 2 урок до 9:15. До конца 45 мин.", over};
    QTest::newRow("two lessons in a row, a blank break")
        << QList<QStringList>{{"7:45", "8:30", ""}, {"8:30", "9:15", ""}}
        << QStringList{first, "08:30:00 начало урока: Идет 2 урок до 9:15. До конца 45 мин.", over};
    QTest::newRow("a blank break, the next lesson set is lesson 3")
        << QList<QStringList>{{"7:45", "8:30", ""}, {"", "", ""}, {"8:30", "9:15", ""}}
        << QStringList{first, "08:30:00 начало урока: Идет 3 урок до 9:15. До конца 45 мин.", over};
    QTest::newRow("a blank break, the next lesson ten minutes later")
        << QList<QStringList>{{"7:45", "8:30", ""}, {"8:40", "9:25", ""}}
        << QStringList{first, "08:40:00 начало урока: Идет 2 урок до 9:25. До конца 45 мин.",
                       "09:25:00 окончание уроков, дальше по порядку: Уроки закончились."};
    QTest::newRow("a break before lesson 3, lesson 2 unset")
        << QList<QStringList>{{"7:45", "8:30", "10"}, {"", "", ""}, {"8:40", "9:25", ""}}
        << QStringList{first, "08:30:00 перемена: Перемена. 3 урок через 10 мин. в 8:40",
                       "08:40:00 начало урока: Идет 3 урок до 9:25. До конца 45 мин.",
                       "09:25:00 окончание уроков, дальше по порядку: Уроки закончились."};
}

void TestClockTick::dayTickedSecondBySecond()
{
    QFETCH(QList<QStringList>, lessons);
    const BellTimes bellTimes = mondayLessons(lessons);
    const ClockTexts texts{QStringLiteral("Основное"), QStringLiteral("Уроки закончились."),
                           QStringLiteral("Уроки еще не начались. Ожидайте."), false};
    Flags flags{0, 0, true, false}; // just loaded
    QStringList events;
    std::optional<NextBell> expected; // the next bell as foreseen a second before
    for (int now = at(7, 40); now < at(9, 40); ++now) {
        const TickDecision decision = ::decideTick(flags, bellTimes, 1, now, texts);
        flags = decision.next;
        if (decision.sound != Announcement::None || decision.moveOn) {
            events << QTime(0, 0).addSecs(now).toString(QStringLiteral("HH:mm:ss ")) + announcementName(decision.sound)
                    + (decision.moveOn ? QStringLiteral(", дальше по порядку") : QString()) + QStringLiteral(": ")
                    + decision.text.section(QStringLiteral("\r\n"), 1);
            // The bell was foreseen, so that its sound could be made ready ahead.
            QVERIFY2(expected && expected->at == now && expected->sound == decision.sound, qPrintable(events.last()));
        }
        expected = nextBell(bellTimes, 1, now);
    }
    QTEST(events, "events");
}

QTEST_GUILESS_MAIN(TestClockTick)

#include "test_clock_tick.moc"
