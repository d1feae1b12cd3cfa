#include "clock/clock_tick.h"

namespace {

// Records `status` as entered; true when it was not the state last acted on.
bool enter(TickFlags &flags, int status)
{
    if (flags.lastState == status)
        return false;
    flags.lastState = status;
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

} // namespace

TickDecision decideTick(TickFlags flags, const BellTimes &bellTimes, int d, int now, const ClockTexts &texts,
                        int offsetGain)
{
    TickDecision decision;
    decision.state = findDayState(bellTimes, d, now);
    decision.text = dayStateText(decision.state, bellTimes, d, texts);
    const int status = decision.state.status;
    if (status == NothingApplies)
        return decision;

    decision.report = true;
    if (flags.schemeJustLoaded == 1) {
        flags.lastState = status;
        flags.schemeJustLoaded = 0;
    }
    if (status != LessonsOver)
        flags.holdListRefresh = bellIsNear(decision.state.remaining) ? 1 : 0;
    const bool onTime = decision.state.since - offsetGain < kLateBellSeconds;

    switch (status) {
    case LessonUnderWay:
        decision.stopMusic = true;
        if (enter(flags, LessonUnderWay) && onTime)
            decision.sound = Announcement::LessonStart;
        break;
    case BreakAfterLesson:
        if (enter(flags, BreakAfterLesson) && onTime)
            decision.sound = Announcement::BreakStart;
        decision.breakMusic = true;
        break;
    case BeforeLessons:
        if (enter(flags, BeforeLessons))
            flags.holdListRefresh = 0;
        decision.stopMusic = true;
        break;
    case LessonsOver:
        decision.stopMusic = true;
        if (enter(flags, LessonsOver)) {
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
    if (state.status == NothingApplies || state.status == LessonsOver || state.remaining <= 0)
        return std::nullopt;
    const int at = now + state.remaining;
    if (at >= 24 * 3600)
        return std::nullopt; // a break into the next day: that day's scheme decides
    const int next = findDayState(bellTimes, d, at).status;
    // A state that goes on into the next lesson (no break between) is not entered again.
    return NextBell{at, next == state.status ? Announcement::None : soundOnEntering(next)};
}
