/*
 * Turns a loaded timetable into the two forms that the copy button puts on the clipboard together,
 * an HTML table and tab-separated text. Both walk the same rows and columns from 0 and take each
 * cell's words from labelText and roomText, so their contents stay in step.
 */
#include "timetable_ui/timetable_copy.h"

#include "html/html_clipboard.h"
#include "timetable_ui/timetable_grid.h"

#include <QStringList>

QString timetableHtml(const Timetable &t)
{
    QString html = QStringLiteral("<table border=\"1\" style=\"border-collapse: collapse;\"><tr>");
    for (int i = 0; i <= t.lessonCount; ++i) {
        // The opening string already starts row 0, so only later rows open their own.
        if (i > 0)
            html += QLatin1String("<tr>");
        for (int j = 0; j <= t.classCount; ++j) {
            const QString label = htmlEscaped(labelText(t, i, j));
            const bool header = i == 0 || j == 0;
            html += QLatin1String("<td>");
            html += header ? QLatin1String("<b>") + label + QLatin1String("</b>") : label;
            html += QLatin1String("<br>");
            html += htmlEscaped(roomText(t, i, j));
            html += QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    html += QLatin1String("</table>");
    return html;
}

QString timetableText(const Timetable &t)
{
    QStringList lines;
    for (int i = 0; i <= t.lessonCount; ++i) {
        QStringList cells;
        for (int j = 0; j <= t.classCount; ++j) {
            const QString room = roomText(t, i, j).trimmed();
            const QString label = labelText(t, i, j).trimmed();
            // Header cells have no room; the check adds no trailing space to their text.
            cells << textCell(room.isEmpty() ? label : label + QLatin1Char(' ') + room);
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}
