#include "clock/day_state.h"

#include "clock/school_day.h"

namespace {

// The break after lesson `i`: whole minutes, at most a day. Only a lesson that a later one
// follows has a break; a blank one (or one that is no count of minutes, or longer than a day,
// which would overflow the seconds it is counted in) is none: the next lesson follows at once.
std::optional<int> breakMinutes(const BellTimes &bellTimes, int i, int d)
{
    if (nextLessonAfter(bellTimes, i, d) == 0)
        return std::nullopt;
    bool ok = false;
    const int minutes = bellTimes.brk(i, d).toInt(&ok);
    return ok && minutes >= 0 && minutes <= 24 * 60 ? minutes : 0;
}

std::optional<int> firstStart(const BellTimes &bellTimes, int d)
{
    for (int i = 1; i <= kLessons; ++i)
        if (const auto start = minutesOfDay(bellTimes.start(i, d)))
            return start;
    return std::nullopt;
}

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

std::optional<int> minutesOfDay(const QString &time)
{
    const qsizetype colon = time.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString hour = time.left(colon);
    const QString minute = time.mid(colon + 1);
    if (!isDigits(hour) || !isDigits(minute) || hour.size() > 2 || minute.size() > 2)
        return std::nullopt;
    const int h = hour.toInt();
    const int m = minute.toInt();
    if (h > 23 || m > 59)
        return std::nullopt;
    return h * 60 + m;
}

int nextLessonAfter(const BellTimes &bellTimes, int i, int d)
{
    for (int j = i + 1; j <= kLessons; ++j)
        if (minutesOfDay(bellTimes.start(j, d)))
            return j;
    return 0;
}

bool isDayWithoutLessons(const BellTimes &bellTimes, int d)
{
    if (firstStart(bellTimes, d))
        return false;
    for (int day = 1; day <= kWeekdays; ++day)
        if (firstStart(bellTimes, day))
            return true;
    return false;
}

DayState findDayState(const BellTimes &bellTimes, int d, int now)
{
    const std::optional<int> first = firstStart(bellTimes, d);
    for (int i = 1; i <= kLessons; ++i) {
        const std::optional<int> start = minutesOfDay(bellTimes.start(i, d));
        if (!start)
            continue;
        const std::optional<int> end = minutesOfDay(bellTimes.end(i, d));
        const std::optional<int> brk = breakMinutes(bellTimes, i, d);
        DayState state;
        // Each later test overrides an earlier one for the same lesson.
        if (*first * 60 > now)
            state = {BeforeLessons, i, *first * 60 - now, now};
        if (end && *start * 60 <= now && *end * 60 > now)
            state = {LessonUnderWay, i, *end * 60 - now, now - *start * 60};
        if (end && brk && *end * 60 <= now && now < (*end + *brk) * 60)
            state = {BreakAfterLesson, i, (*end + *brk) * 60 - now, now - *end * 60};
        if (end && !brk && *end * 60 <= now)
            state = {LessonsOver, i, 0, now - *end * 60};
        if (state.status != NothingApplies)
            return state;
    }
    return {};
}

QString countdownText(int remaining)
{
    if (remaining >= 60)
        return QString::number((remaining + 59) / 60) + QStringLiteral(" мин.");
    return QString::number(remaining) + QStringLiteral(" с.");
}

bool bellIsNear(int remaining)
{
    return remaining / 60 + 1 <= 2;
}

QString dayStateText(const DayState &state, const BellTimes &bellTimes, int d, const ClockTexts &texts)
{
    const QString head = texts.schemeName + QStringLiteral("\r\n");
    const int lesson = state.lesson;
    const int shift = texts.lessonZero ? 1 : 0; // lesson 1 is shown as lesson 0
    switch (state.status) {
    case LessonUnderWay:
        return head + QStringLiteral("Идет ") + QString::number(lesson - shift) + QStringLiteral(" урок до ")
            + bellTimes.end(lesson, d) + QStringLiteral(". До конца ") + countdownText(state.remaining);
    case BreakAfterLesson: {
        const int next = nextLessonAfter(bellTimes, lesson, d);
        return head + QStringLiteral("Перемена. ") + QString::number(next - shift)
            + QStringLiteral(" урок через ") + countdownText(state.remaining) + QStringLiteral(" в ")
            + bellTimes.start(next, d);
    }
    case BeforeLessons:
        if (state.remaining / 60 <= 19)
            return head + QStringLiteral("Уроки начнутся через ") + countdownText(state.remaining)
                + QStringLiteral(" в ") + bellTimes.start(lesson, d);
        return head + texts.beforeLessonsText;
    case LessonsOver:
        return head + texts.afterLessonsText;
    default:
        if (isDayWithoutLessons(bellTimes, d))
            return noLessonsText(texts.schemeName, QString());
        return head + QStringLiteral("Список звонков пуст");
    }
}
