#pragma once

// A large canteen menu page for the tests and the benchmark of the menu page.

#include <QString>

// A menu page of at least `bytes` bytes in UTF-8, in Cyrillic, that names the charset it was
// written in, and ends with a line of its own.
inline QString largeMenuPage(qsizetype bytes)
{
    QString page = QStringLiteral("<html><head><meta charset=\"windows-1251\"></head><body>");
    for (int n = 1; page.toUtf8().size() < bytes; ++n) {
        page += QStringLiteral("<p>");
        for (int k = 0; k < 100; ++k)
            page += QStringLiteral("Блюдо %1: котлета с гречкой, компот. ").arg(n * 100 + k);
        page += QStringLiteral("</p>");
    }
    return page + QStringLiteral("<p>Конец меню</p></body></html>");
}
