#pragma once

#include "clock/bell_times.h"

#include <QString>

#include <optional>

// The state of the school day at one second, found from today's column of the scheme.
enum DayStatus : int {
    NothingApplies = 0, // no lesson of the day matches (none set, or a gap between them)
    BeforeLessons = 1,
    LessonUnderWay = 2,
    BreakAfterLesson = 3,
    LessonsOver = 4,
};

struct DayState final {
    int status = NothingApplies;
    int lesson = 0;    // the lesson that matched (1..10)
    int remaining = 0; // seconds left until the next bell, in states 1 to 3
    int since = 0;     // seconds since the bell that began the state (since midnight before lessons)
};

// Minutes of the day of an "H:MM" text; nothing when it is not a valid time of day.
std::optional<int> minutesOfDay(const QString &time);

// The first lesson after lesson `i` on weekday `d` that has a start; 0 when `i` is the day's last.
int nextLessonAfter(const BellTimes &bellTimes, int i, int d);

// True on a weekday without a lesson in a scheme that has lessons on other days (a Sunday):
// the day says "Сегодня уроков нет". A scheme without any lesson is an empty list of bells.
bool isDayWithoutLessons(const BellTimes &bellTimes, int d);

// The state at `now` (seconds of the day) on weekday `d` (1 = Monday). A time that is not a
// valid hour and minute counts as unset. Lessons are over only after the day's last lesson: a
// break that no later lesson follows is none, and a blank break before a later lesson means
// that lesson follows at once (as a break of 0 does).
DayState findDayState(const BellTimes &bellTimes, int d, int now);

// The texts that go with the state.
struct ClockTexts final {
    QString schemeName;
    QString afterLessonsText; // after lessons
    QString beforeLessonsText; // before lessons, when no countdown is shown
    bool lessonZero = false; // the first lesson is shown as lesson 0
};

// The count shown for `remaining` seconds, rounded up to whole units: from a minute on the
// minutes "мин.", under a minute the seconds "с." (45:00 left shows 45 мин., 44:59 shows 45
// мин., 1:00 shows 1 мин., 0:59 shows 59 с., 0:01 shows 1 с.).
QString countdownText(int remaining);

// True while the next bell is less than two minutes away (the server refresh waits).
bool bellIsNear(int remaining);

// The widget's two lines: the scheme name, CR LF, and what is going on.
QString dayStateText(const DayState &state, const BellTimes &bellTimes, int d, const ClockTexts &texts);
