#include "clock/bell_times.h"

#include "clock/day_state.h"
#include "schemes/scheme_file.h"

namespace {

QString unsetIfSpace(const QString &field)
{
    return field == QLatin1String(" ") ? QString() : field;
}

// "H:MM" from an hour and a minute field; empty when the hour is unset.
QString timeOfFields(const QString &hour, const QString &minute)
{
    return unsetIfSpace(hour).isEmpty() ? QString() : hour + QLatin1Char(':') + unsetIfSpace(minute);
}

} // namespace

BellTimes bellTimesOf(const SchemeFields &scheme)
{
    BellTimes bellTimes;
    for (int i = 1; i <= kLessons; ++i) {
        for (int d = 1; d <= kWeekdays; ++d) {
            const int field = kItemsPerDay * (d - 1);
            const int entry = 3 * (d - 1);
            bellTimes(i, entry + 1) = timeOfFields(scheme(i, field + 1), scheme(i, field + 2));
            bellTimes(i, entry + 2) = timeOfFields(scheme(i, field + 3), scheme(i, field + 4));
            bellTimes(i, entry + 3) = unsetIfSpace(scheme(i, field + 6));
        }
    }
    return bellTimes;
}

void readSchemeInto(BellTimes &bellTimes, const QStringList &lines)
{
    bellTimes = bellTimesOf(readSchemeLines(lines));
}

bool holdsAnyLesson(const BellTimes &bellTimes)
{
    for (int i = 1; i <= kLessons; ++i)
        for (int d = 1; d <= kWeekdays; ++d)
            if (minutesOfDay(bellTimes.start(i, d)) && minutesOfDay(bellTimes.end(i, d)))
                return true;
    return false;
}

QString weekdayName(int i)
{
    static const char *const names[] = {"Понедельник", "Вторник", "Среда", "Четверг",
                                        "Пятница", "Суббота", "Воскресенье"};
    return i >= 1 && i <= kWeekdays ? QString::fromUtf8(names[i - 1]) : QString();
}
