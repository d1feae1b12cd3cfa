#pragma once

// The editor's test classes, one per file and one test program each, and the small grid
// notation their tables share.

#include "editor/time_grid.h"

#include <QString>
#include <QStringList>

int runTimeGridTests(int argc, char **argv);
int runBellDayTableTests(int argc, char **argv);
int runBellEditorTests(int argc, char **argv);

// Boxes written as "lesson.column=item", separated by spaces; "_" stands for the blank item.
// "1.1=8 1.2=30" is lesson 1 starting at 8:30.
struct BoxText final {
    int lesson = 0;
    int column = 0;
    QString text;
};

inline QList<BoxText> parseBoxes(const QString &script)
{
    QList<BoxText> boxes;
    for (const QString &word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList place = word.section(QLatin1Char('='), 0, 0).split(QLatin1Char('.'));
        QString text = word.section(QLatin1Char('='), 1);
        boxes.append({place.value(0).toInt(), place.value(1).toInt(),
                      text == QStringLiteral("_") ? blankItem() : text});
    }
    return boxes;
}

// The grid after the user has picked each box of `script` in turn.
inline TimeGrid gridAfterChoices(const QString &script, TimeGrid grid = TimeGrid())
{
    for (const BoxText &box : parseBoxes(script))
        grid = withUserChoice(grid, box.lesson, box.column, box.text);
    return grid;
}

// The grid written in the notation above, with its non-blank boxes only.
inline QString nonBlankBoxes(const TimeGrid &grid)
{
    QStringList words;
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j)
            if (!grid.isBlank(i, j))
                words << QStringLiteral("%1.%2=%3").arg(i).arg(j).arg(grid(i, j));
    return words.join(QLatin1Char(' '));
}
