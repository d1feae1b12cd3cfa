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

TickDecision decideTick(const TickFlags &flags, const BellTimes &bellTimes, int d, int now, const ClockTexts &texts,
                        int offsetGain)
{
    TickDecision decision;
    decision.next = flags;
    decision.state = findDayState(bellTimes, d, now);
    decision.text = dayStateText(decision.state, bellTimes, d, texts);
    TickFlags &next = decision.next;
    const DayState &state = decision.state;
    const int status = state.status;
    if (status == NothingApplies) {
        // A day without lessons says so, as a holiday does; no bell comes to hold the refresh for.
        if (isDayWithoutLessons(bellTimes, d)) {
            decision.report = true;
            decision.stopMusic = true;
            next.holdListRefresh = false;
        }
        return decision;
    }

    decision.report = true;
    if (next.schemeJustLoaded) {
        next.lastState = status;
        next.lastLesson = state.lesson;
        next.schemeJustLoaded = false;
    }
    if (status != LessonsOver)
        next.holdListRefresh = bellIsNear(state.remaining);
    const bool onTime = state.since - offsetGain < kLateBellSeconds;

    switch (status) {
    case LessonUnderWay:
        decision.stopMusic = true;
        if (enter(next, state) && onTime)
            decision.sound = Announcement::LessonStart;
        break;
    case BreakAfterLesson:
        if (enter(next, state) && onTime)
            decision.sound = Announcement::BreakStart;
        decision.breakMusic = true;
        break;
    case BeforeLessons:
        if (enter(next, state))
            next.holdListRefresh = false;
        decision.stopMusic = true;
        break;
    case LessonsOver:
        decision.stopMusic = true;
        if (enter(next, state)) {
            next.holdListRefresh = false;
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
