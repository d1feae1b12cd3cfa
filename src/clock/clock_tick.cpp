#include "clock/clock_tick.h"

namespace {

bool isSameState(const DayState &a, const DayState &b)
{
    return a.status == b.status && a.lesson == b.lesson;
}

// Records `state` as entered; true when it was not the state last acted on. Another lesson is
// another state: a lesson that follows the one before at once begins with its own bell.
bool enter(TickFlags &flags, const DayState &state)
{
    if (flags.lastState == state.status && flags.lastLesson == state.lesson)
        return false;
    flags.lastState = state.status;
    flags.lastLesson = state.lesson;
    return true;
}

Announcement soundOnEntering(int status)
{
    switch (status) {
    case LessonUnderWay:
        return Announcement::LessonStart;
    case BreakAfterLesson:
        return Announcement::BreakStart;
    case LessonsOver:
        return Announcement::LessonsEnd;
    default:
        return Announcement::None;
    }
}

// In a gap between lessons: the start of the next lesson.
std::optional<NextBell> nextStartAfter(const BellTimes &bellTimes, int d, int now)
{
    for (int i = 1; i <= kLessons; ++i) {
        const std::optional<int> start = minutesOfDay(bellTimes.start(i, d));
        if (start && *start * 60 > now && findDayState(bellTimes, d, *start * 60).status == LessonUnderWay)
            return NextBell{*start * 60, Announcement::LessonStart};
    }
    return std::nullopt;
}

} // namespace

TickDecision decideTick(TickFlags flags, const BellTimes &bellTimes, int d, int now, const ClockTexts &texts,
                        int offsetGain)
{
    TickDecision decision;
    decision.state = findDayState(bellTimes, d, now);
    decision.text = dayStateText(decision.state, bellTimes, d, texts);
    const DayState &state = decision.state;
    const int status = state.status;
    if (status == NothingApplies) {
        // A day without lessons says so, as a holiday does; no bell comes to hold the refresh for.
        if (isDayWithoutLessons(bellTimes, d)) {
            decision.report = true;
            decision.stopMusic = true;
            flags.holdListRefresh = 0;
        }
        return decision;
    }

    decision.report = true;
    if (flags.schemeJustLoaded == 1) {
        flags.lastState = status;
        flags.lastLesson = state.lesson;
        flags.schemeJustLoaded = 0;
    }
    if (status != LessonsOver)
        flags.holdListRefresh = bellIsNear(state.remaining) ? 1 : 0;
    const bool onTime = state.since - offsetGain < kLateBellSeconds;

    switch (status) {
    case LessonUnderWay:
        decision.stopMusic = true;
        if (enter(flags, state) && onTime)
            decision.sound = Announcement::LessonStart;
        break;
    case BreakAfterLesson:
        if (enter(flags, state) && onTime)
            decision.sound = Announcement::BreakStart;
        decision.breakMusic = true;
        break;
    case BeforeLessons:
        if (enter(flags, state))
            flags.holdListRefresh = 0;
        decision.stopMusic = true;
        break;
    case LessonsOver:
        decision.stopMusic = true;
        if (enter(flags, state)) {
            flags.holdListRefresh = 0;
            if (onTime) {
                decision.sound = Announcement::LessonsEnd;
                decision.moveOn = true;
            }
        }
        break;
    default:
        break;
    }
    return decision;
}

QString announcementName(Announcement event)
{
    switch (event) {
    case Announcement::LessonStart:
        return QStringLiteral("начало урока");
    case Announcement::BreakStart:
        return QStringLiteral("перемена");
    case Announcement::LessonsEnd:
        return QStringLiteral("окончание уроков");
    case Announcement::None:
        break;
    }
    return QStringLiteral("нет события");
}

std::optional<NextBell> nextBell(const BellTimes &bellTimes, int d, int now)
{
    const DayState state = findDayState(bellTimes, d, now);
    if (state.status == NothingApplies)
        return nextStartAfter(bellTimes, d, now);
    if (state.status == LessonsOver || state.remaining <= 0)
        return std::nullopt;
    const int at = now + state.remaining;
    if (at >= 24 * 3600)
        return std::nullopt; // a break into the next day: that day's scheme decides
    const DayState next = findDayState(bellTimes, d, at);
    // A lesson that follows the one before at once is a state of its own, with its bell.
    return NextBell{at, isSameState(next, state) ? Announcement::None : soundOnEntering(next.status)};
}
