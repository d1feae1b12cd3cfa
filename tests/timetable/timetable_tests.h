#pragma once

// The timetable viewer's test classes, one per file and one test program each, and the
// timetable file notation they share.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

int runTimetableLogicTests(int argc, char **argv);
int runTimetableWindowTests(int argc, char **argv);
int runMenuPageTests(int argc, char **argv);
int runTimetableLayoutTests(int argc, char **argv);

using CellFields = std::array<QString, 3>; // subject, room, teachers
using Rows = QList<QList<CellFields>>;

// A timetable file as the server writes it.
inline QString fileText(const QStringList &classes, const Rows &rows,
                        const QString &organisation = QStringLiteral("Школа"))
{
    QString text = QStringLiteral("rasp||") + organisation + QStringLiteral("||")
        + QString::number(rows.size()) + QStringLiteral("||") + QString::number(classes.size())
        + QStringLiteral("||");
    for (const QString &name : classes)
        text += name + QLatin1Char('$');
    text += QStringLiteral("||");
    for (const auto &row : rows) {
        for (const CellFields &cell : row)
            text += cell[0] + QLatin1Char('$') + cell[1] + QLatin1Char('$') + cell[2] + QLatin1Char('$');
        text += QLatin1Char('|');
    }
    return text;
}

// A timetable of `lessons` x `classes` whose lesson i of class j is "Урок i.j" in room "ij"
// with teacher "Учитель j".
inline QString gridFileText(int lessons, int classes, const QString &organisation = QStringLiteral("Школа"))
{
    QStringList names;
    for (int j = 1; j <= classes; ++j)
        names << QStringLiteral("%1 класс").arg(j);
    Rows rows;
    for (int i = 1; i <= lessons; ++i) {
        QList<CellFields> row;
        for (int j = 1; j <= classes; ++j)
            row << CellFields{QStringLiteral("Урок %1.%2").arg(i).arg(j), QStringLiteral("%1%2").arg(i).arg(j),
                              QStringLiteral("Учитель %1").arg(j)};
        rows << row;
    }
    return fileText(names, rows, organisation);
}

// The two-class timetable file of tests/data.
inline QString readFileOfTwoClasses()
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/timetable/two_classes.ini2"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The three classes and three lessons of the teacher filter cases: shared lessons, a name
// that is the start of another, names without a space after the comma, a trailing comma.
inline QString filterFile()
{
    const auto cell = [](const char *subject, const char *teachers) {
        return CellFields{QString::fromUtf8(subject), QStringLiteral("1"), QString::fromUtf8(teachers)};
    };
    return fileText({QStringLiteral("5А"), QStringLiteral("5Б"), QStringLiteral("5В")},
                    {{cell("Алгебра", "Иванов"), cell("Физика", "Иванова"), cell("Химия", "Петров, Иванов")},
                     {cell(" ", "Иванов"), cell("Информатика", "Сидоров, Петров"), cell("", "")},
                     {cell("Труд", "Иванов,Петров"), cell("Музыка", "Сидоров"), cell("ИЗО", "Орлова, ")}});
}
