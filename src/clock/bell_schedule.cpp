#include "clock/bell_schedule.h"

QString DenNed(int i)
{
    static const char *const names[] = {"Понедельник", "Вторник", "Среда", "Четверг",
                                        "Пятница", "Суббота", "Воскресенье"};
    return i >= 1 && i <= kWeekdays ? QString::fromUtf8(names[i - 1]) : QString();
}
