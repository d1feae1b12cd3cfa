#include "timetable/timetable_copy.h"

#include "editor/html_clipboard.h"
#include "timetable/timetable_grid.h"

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
