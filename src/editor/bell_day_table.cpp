#include "editor/bell_day_table.h"

#include "html/html_clipboard.h"

#include <QStringList>

namespace {

QString cell(const QString &text)
{
    return QStringLiteral("<td>") + htmlEscaped(text) + QStringLiteral("</td>");
}

// A time cell from an hour box and a minute box; blank when both are.
QString timeCell(const TimeGrid &grid, int i, int hourColumn, int minuteColumn)
{
    const QString time = grid(i, hourColumn) + QLatin1Char(':') + grid(i, minuteColumn);
    return time == QStringLiteral(" : ") ? cell(blankItem()) : cell(time);
}

QString lessonRow(const TimeGrid &grid, int i, bool lessonZero)
{
    return QStringLiteral("<tr>") + cell(lessonLabelText(i, lessonZero))
        + timeCell(grid, i, StartHour, StartMinute) + timeCell(grid, i, EndHour, EndMinute)
        + cell(grid(i, Length)) + cell(grid(i, Break)) + QStringLiteral("</tr>");
}

// A time as the grid shows it; empty when both boxes are blank.
QString timeText(const TimeGrid &grid, int i, int hourColumn, int minuteColumn)
{
    const QString time = grid(i, hourColumn) + QLatin1Char(':') + grid(i, minuteColumn);
    return time == QStringLiteral(" : ") ? QString() : time;
}

} // namespace

QString bellDayTable(const TimeGrid &grid, bool lessonZero)
{
    QString table = QStringLiteral("<table border=\"1\" style=\"border-collapse: collapse;\">"
                                   "<tr><td>№</td><td>Начало</td><td>Окончание</td>"
                                   "<td>Длительность</td><td>Перемена</td></tr>");
    for (int i = 1; i <= kLessons; ++i)
        table += lessonRow(grid, i, lessonZero);
    return table + QStringLiteral("</table>");
}

QString bellDayText(const TimeGrid &grid, bool lessonZero)
{
    QStringList lines{QStringLiteral("№\tНачало\tОкончание\tДлительность\tПеремена")};
    for (int i = 1; i <= kLessons; ++i) {
        lines << QStringList{lessonLabelText(i, lessonZero), timeText(grid, i, StartHour, StartMinute),
                             timeText(grid, i, EndHour, EndMinute), textCell(grid(i, Length)),
                             textCell(grid(i, Break))}
                     .join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}
