#include "timetable/timetable_copy.h"

#include "platform/html_clipboard.h"
#include "timetable/timetable_grid.h"

#include <QStringList>

QString timetableHtml(const Timetable &t)
{
    QString html = QStringLiteral("<table border=\"1\" style=\"border-collapse: collapse;\"><tr>");
    for (int i = 0; i <= t.kol_ur; ++i) {
        if (i > 0)
            html += QLatin1String("<tr>");
        for (int j = 0; j <= t.kol_klas; ++j) {
            const QString ur = htmlEscaped(urText(t, i, j));
            const bool header = i == 0 || j == 0;
            html += QLatin1String("<td>");
            html += header ? QLatin1String("<b>") + ur + QLatin1String("</b>") : ur;
            html += QLatin1String("<br>");
            html += htmlEscaped(kabText(t, i, j));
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
    for (int i = 0; i <= t.kol_ur; ++i) {
        QStringList cells;
        for (int j = 0; j <= t.kol_klas; ++j) {
            const QString room = kabText(t, i, j).trimmed();
            const QString ur = urText(t, i, j).trimmed();
            cells << textCell(room.isEmpty() ? ur : ur + QLatin1Char(' ') + room);
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}
