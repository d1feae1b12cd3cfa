#pragma once

// Scheme files for fixtures, written the way the editor saves them: each weekday's lessons from
// their start, length and break.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// A lesson: start h:m, length and break in minutes (0: no break).
struct Lesson {
    int h, m, length, brk;
};

inline QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A scheme file's ten lines with `days` (1 = Monday) set, every other field " ", and the break
// of lesson 10 empty.
inline QStringList schemeLines(const std::map<int, std::vector<Lesson>> &days)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i) {
        QString line;
        for (int d = 1; d <= 7; ++d) {
            QStringList items(6, QStringLiteral(" "));
            const auto day = days.find(d);
            if (day != days.end() && i < int(day->second.size())) {
                const Lesson &l = day->second[size_t(i)];
                const int end = l.h * 60 + l.m + l.length;
                items = {QString::number(l.h), twoDigits(l.m), QString::number(end / 60), twoDigits(end % 60),
                         QString::number(l.length), l.brk ? QString::number(l.brk) : QStringLiteral(" ")};
            }
            if (i == 9)
                items[5] = QString();
            line += items.join(QLatin1Char(':')) + QLatin1Char(':');
        }
        lines << line;
    }
    return lines;
}
