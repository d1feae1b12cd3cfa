// The timetable viewer's logic: reading the timetable file, the grid's arithmetic, the teacher
// box and filter, the empty-state animation, the free rooms, the copy as HTML and the menu page.

#include "timetable_tests.h"

#include "timetable/free_rooms.h"
#include "timetable/menu_page.h"
#include "timetable/timetable_file.h"
#include "timetable_ui/cell_grid.h"
#include "timetable_ui/timetable_copy.h"
#include "timetable_ui/timetable_grid.h"
#include "widgets_ui/window_fit.h"

#include <QFile>
#include <QStringEncoder>
#include <QRegularExpression>
#include <QtTest>

#include <array>
#include <set>
#include <utility>

namespace {

// Hands the timetable over through `t` when the answer reads as Loaded. With another kind `t`
// keeps what it held before, so the test functions wrap the call in QVERIFY and stop there instead
// of comparing a stale or empty timetable.
bool load(const QString &text, Timetable &t)
{
    TimetableAnswer answer = readTimetableAnswer(text);
    if (answer.kind != TimetableAnswer::Kind::Loaded)
        return false;
    t = std::move(answer.timetable);
    return true;
}

// Reads a data file as UTF-8 from the folder compiled in as TEST_DATA_DIR. A file that can't be
// opened gives an empty string and not a failure of its own, so the caller has to check for that
// before parsing.
QString readFixture(const char *name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/timetable/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A field of every loaded cell, row by row, joined by "|".
QString allCells(const Timetable &t, QString TimetableCell::*field)
{
    // The result is one flat list that doesn't mark where a lesson ends: 3 lessons of 2 classes
    // give six texts and five bars, and an empty cell shows as two bars in a row. A wrong split
    // into rows therefore has to be caught by checking the row counts separately.
    QStringList texts;
    for (const auto &row : t.cells)
        for (const TimetableCell &cell : row)
            texts << cell.*field;
    return texts.join(QLatin1Char('|'));
}

// Marks as text, one group of "0"/"1" per lesson: "101/000".
QString marksText(const CellMarks &marks)
{
    QStringList rows;
    for (const auto &row : marks) {
        QString text;
        for (bool marked : row)
            text += marked ? QLatin1Char('1') : QLatin1Char('0');
        rows << text;
    }
    return rows.join(QLatin1Char('/'));
}

// Writes the cells as "lesson.class" in the order given, so a comparison of the text checks the
// sequence as well as the set. "0.3 1.3" is the header of the third class followed by its cell in
// lesson 1.
QString cellsText(const std::vector<CellIndex> &cells)
{
    QStringList texts;
    for (const CellIndex &c : cells)
        texts << QStringLiteral("%1.%2").arg(c.i).arg(c.j);
    return texts.join(QLatin1Char(' '));
}

// Spells a changed setting as table:column:id=value, resolving the column and id through
// definitionOf. The expected texts thus pin the place where the value is stored:
// "Setting:set_3:7=4" is the value 4 in column set_3 of the row with id 7.
QString settingsText(const std::vector<SettingCell> &settings)
{
    QStringList texts;
    for (const SettingCell &s : settings) {
        const SettingDefinition &cell = definitionOf(s.setting);
        // The two-string arg fills %1 and %2 in one pass; the later calls then take the lowest
        // marker left, first the id for %3, then the value for %4.
        texts << QStringLiteral("%1:%2:%3=%4").arg(QLatin1String(kSettingsTableName), QLatin1String(cell.column)).arg(cell.id).arg(s.value);
    }
    return texts.join(QLatin1Char(' '));
}

// A timetable of one lesson whose classes use the given rooms.
Timetable oneLessonWithRooms(const QStringList &rooms)
{
    QStringList classes;
    QList<CellFields> row;
    for (const QString &room : rooms) {
        // The size is read before the name is appended, so the classes are called 5А, 6А, 7А and
        // so on, one for each room.
        classes << QStringLiteral("%1А").arg(classes.size() + 5);
        row << CellFields{QStringLiteral("Урок"), room, QStringLiteral("Учитель")};
    }
    Timetable t;
    // QVERIFY returns without a value, so it can't be used in a function that returns a Timetable.
    // The result of the load is dropped here, and busyTest compares classCount with the number of
    // rooms to notice a text that didn't load.
    load(fileText(classes, {row}), t);
    return t;
}


// The copy's opening tag, character for character. The copy tests compare against it and also use
// its length to cut the table's body out, so a change of the tag's style in the program has to be
// repeated here.
const QString kTableStart = QStringLiteral("<table border=\"1\" style=\"border-collapse: collapse;\">");

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot whose name ends in _data
// isn't a test itself: it is called before its namesake and fills a table, and the namesake then
// runs once for each row, reading the columns with QFETCH. Column names and types in QFETCH must
// match those given to addColumn, or the test aborts at run time.
class TestTimetable final : public QObject {
    Q_OBJECT

private slots:
    // Timetable file.
    void readsTheTwoClassFile();
    void answerKinds_data();
    void answerKinds();
    void missingTerminators_data();
    void missingTerminators();
    void cellsWithoutSubject_data();
    void cellsWithoutSubject();
    void teacherSplit_data();
    void teacherSplit();
    void badCounts_data();
    void badCounts();
    void countsAtTheirBounds_data();
    void countsAtTheirBounds();

    // Grid.
    void cellPositions_data();
    void cellPositions();
    void neighbourCellsShareBorders();
    void windowSizes();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void subjectFit_data();
    void subjectFit();
    void gridGrowth_data();
    void gridGrowth();
    void teacherBoxSortsByCodeUnit();
    void teacherFilter_data();
    void teacherFilter();
    void animationRunsForthAndBack();
    void captionTellsThePage();

    // Free rooms.
    void roomList_data();
    void roomList();
    void busyTest_data();
    void busyTest();
    void freeRoomsPerLesson();
    void roomsColumnWidth_data();
    void roomsColumnWidth();
    void roomListAnswers_data();
    void roomListAnswers();

    // Copy.
    void copyOfOneLesson();
    void copyHasExactlyTheShownCells();
    void copyEscapesServerTexts_data();
    void copyEscapesServerTexts();

    // Menu page.
    void menuAnswers_data();
    void menuAnswers();
    void menuPageCharsets_data();
    void menuPageCharsets();
};

// Checks a complete file from disk, field by field: three lessons for two classes, with the first
// class free in lesson 2. The other reading tests build their texts in code and vary one detail at
// a time.
void TestTimetable::readsTheTwoClassFile()
{
    const QString text = readFixture("two_classes.ini2");
    // Tells a missing data file apart from a parsing failure, which would otherwise both show up
    // at the load below.
    QVERIFY(!text.isEmpty());
    Timetable t;
    QVERIFY(load(text, t));
    QCOMPARE(t.organisation, QStringLiteral("Гимназия №1"));
    QCOMPARE(t.lessonCount, 3);
    QCOMPARE(t.classCount, 2);
    QCOMPARE(t.classNames, QStringList({QStringLiteral("5А"), QStringLiteral("5Б")}));
    QCOMPARE(t.cells.size(), size_t(3));
    // The third text is empty because class 5А has no subject in lesson 2. The room, hint and key
    // lists below have their gap at the same place.
    QCOMPARE(allCells(t, &TimetableCell::subject),
             QStringLiteral("Математика|Русский язык||Физкультура|История|Музыка"));
    QCOMPARE(allCells(t, &TimetableCell::room), QStringLiteral("12|14||Спортзал|12/14|21\\22"));
    QCOMPARE(allCells(t, &TimetableCell::hint),
             QStringLiteral("Иванов И.И.|Петрова А.А., Сидорова Б.Б.||Орлов В.В.|Иванова Е.Е.|Иванов И.И."));
    // A key holds the names between commas, with one at both ends. That is what lets a whole name
    // be told from the start of a longer one: ",Иванов И.И.," doesn't occur in ",Иванова Е.Е.,".
    QCOMPARE(allCells(t, &TimetableCell::teacherKey),
             QStringLiteral(",Иванов И.И.,|,Петрова А.А.,Сидорова Б.Б.,||,Орлов В.В.,|,Иванова Е.Е.,|,Иванов И.И.,"));
    // The teacher named twice is listed once; the text after the last row is not a row.
    QCOMPARE(teacherBoxItems(t),
             QStringList({QStringLiteral("(не выбран)"), QStringLiteral("Иванов И.И."),
                          QStringLiteral("Иванова Е.Е."), QStringLiteral("Орлов В.В."),
                          QStringLiteral("Петрова А.А."), QStringLiteral("Сидорова Б.Б.")}));
    QCOMPARE(timetableCaption(t.organisation), QStringLiteral("Расписание уроков Гимназия №1"));
}

// Covers the answers that hold no timetable. "*error*" stands for a request that failed and brings
// a message for the user; a text that doesn't start with exactly "rasp||" counts as no timetable
// for the day and brings none.
void TestTimetable::answerKinds_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // The kinds travel through the table as int, which QtTest can store and print without the enum
    // being registered as a meta type.
    const int failed = int(TimetableAnswer::Kind::RequestFailed);
    const int none = int(TimetableAnswer::Kind::NoTimetable);
    QTest::newRow("request failed") << QStringLiteral("*error*") << failed
                                    << QStringLiteral("Сервер временно недоступен");
    QTest::newRow("empty answer") << QString() << none << QString();
    QTest::newRow("error page") << QStringLiteral("<html>Not found</html>") << none << QString();
    // Apart from its marker this row and the next are complete one-lesson files, so what rejects
    // them is the marker: it is matched with its case, and at the very first character.
    QTest::newRow("marker in capitals") << QStringLiteral("RASP||S||1||1||5А$||a$1$t$|") << none << QString();
    QTest::newRow("marker after a space") << QStringLiteral(" rasp||S||1||1||5А$||a$1$t$|") << none << QString();
    QTest::newRow("half a marker") << QStringLiteral("rasp|") << none << QString();
}

void TestTimetable::answerKinds()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const TimetableAnswer result = readTimetableAnswer(answer);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.message, message);
}

// Texts with a separator or a whole part left out, and what is still read from them. The counts at
// the start decide the size of the grid; a part that isn't closed by its terminator reads as
// empty, and the cells that got no text stay empty.
void TestTimetable::missingTerminators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("classNames");
    QTest::addColumn<QString>("subjects");
    QTest::addColumn<QString>("rooms");
    QTest::addColumn<QString>("keys");

    // The second name has no "$" to end it, so it becomes empty, while the row behind the block is
    // still read in full.
    QTest::newRow("last class name without $")
        << QStringLiteral("rasp||S||1||2||5А$5Б||a$1$x$b$2$y$|")
        << QStringList({QStringLiteral("5А"), QString()}) << QStringLiteral("a|b")
        << QStringLiteral("1|2") << QStringLiteral(",x,|,y,");
    // Compare the keys here with those of the next row: a cell with a subject but no teacher has
    // the key ",,", a cell without a subject has an empty key.
    QTest::newRow("teachers of the last cell without $")
        << QStringLiteral("rasp||S||1||2||5А$5Б$||a$1$x$b$2$y|")
        << QStringList({QStringLiteral("5А"), QStringLiteral("5Б")}) << QStringLiteral("a|b")
        << QStringLiteral("1|2") << QStringLiteral(",x,|,,");
    // The row closes after one cell although two classes were announced. The second cell exists
    // all the same, with empty texts, which is why the expected lists end in a bar.
    QTest::newRow("row with fewer cells than classes")
        << QStringLiteral("rasp||S||1||2||5А$5Б$||a$1$x$|")
        << QStringList({QStringLiteral("5А"), QStringLiteral("5Б")}) << QStringLiteral("a|")
        << QStringLiteral("1|") << QStringLiteral(",x,|");
    // The second row has all its "$" but not the closing "|", so none of it is taken: lesson 2
    // stays empty instead of showing "b" in room 2.
    QTest::newRow("last row without |")
        << QStringLiteral("rasp||S||2||1||5А$||a$1$x$|b$2$y$")
        << QStringList({QStringLiteral("5А")}) << QStringLiteral("a|") << QStringLiteral("1|")
        << QStringLiteral(",x,|");
    // One row for three announced lessons still gives three rows of cells, so code that loops up
    // to lessonCount finds a cell for each lesson.
    QTest::newRow("fewer rows than lessons")
        << QStringLiteral("rasp||S||3||1||5А$||a$1$x$|")
        << QStringList({QStringLiteral("5А")}) << QStringLiteral("a||") << QStringLiteral("1||")
        << QStringLiteral(",x,||");
    // The class block reads as empty and nothing is consumed, so the row starts where the
    // names were.
    QTest::newRow("class block without ||")
        << QStringLiteral("rasp||S||1||1||5А$a$1$|")
        << QStringList({QString()}) << QStringLiteral("5А") << QStringLiteral("a")
        << QStringLiteral(",1,");
    // Line breaks aren't separators and aren't trimmed. The one before the class name and the one
    // inside the subject stay in the text, and the one after the last "|" isn't part of a cell.
    QTest::newRow("line breaks belong to the fields")
        << QStringLiteral("rasp||S||1||1||\r\n5А$||a\r\nb$1$x$|\r\n")
        << QStringList({QStringLiteral("\r\n5А")}) << QStringLiteral("a\r\nb") << QStringLiteral("1")
        << QStringLiteral(",x,");
}

void TestTimetable::missingTerminators()
{
    QFETCH(QString, text);
    QFETCH(QStringList, classNames);
    QFETCH(QString, subjects);
    QFETCH(QString, rooms);
    QFETCH(QString, keys);
    Timetable t;
    QVERIFY(load(text, t));
    QCOMPARE(t.classNames, classNames);
    QCOMPARE(allCells(t, &TimetableCell::subject), subjects);
    QCOMPARE(allCells(t, &TimetableCell::room), rooms);
    QCOMPARE(allCells(t, &TimetableCell::teacherKey), keys);
}

// A subject that is empty or exactly one space marks a free lesson. Two spaces already count as a
// subject, so the rule isn't a trim.
void TestTimetable::cellsWithoutSubject_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("isLesson");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("one space") << QStringLiteral(" ") << false;
    QTest::newRow("two spaces") << QStringLiteral("  ") << true;
    QTest::newRow("subject") << QStringLiteral("Физика") << true;
}

// For a free lesson the loader keeps the subject and the room as they came but drops the teachers.
// The checks follow that through the later steps: with an empty key the teacher isn't offered in
// the box, and choosing the name marks nothing.
void TestTimetable::cellsWithoutSubject()
{
    QFETCH(QString, subject);
    QFETCH(bool, isLesson);
    Timetable t;
    // The braces nest as rows, cells of a row, and fields of a cell; this is one lesson for one
    // class.
    QVERIFY(load(fileText({QStringLiteral("5А")}, {{{subject, QStringLiteral("12"), QStringLiteral("Иванов")}}}), t));
    const TimetableCell &cell = t.cell(1, 1);
    QCOMPARE(cell.subject, subject);
    QCOMPARE(cell.room, QStringLiteral("12"));
    QCOMPARE(cell.hint, isLesson ? QStringLiteral("Иванов") : QString());
    QCOMPARE(cell.teacherKey, isLesson ? QStringLiteral(",Иванов,") : QString());
    // Item 0, the entry for no chosen teacher, is there in both cases, so the box has 1 item
    // without a lesson and 2 with one.
    QCOMPARE(teacherBoxItems(t).size(), isLesson ? 2 : 1);
    QCOMPARE(marksText(teacherHighlight(t, QStringLiteral("Иванов"))), isLesson ? QStringLiteral("1") : QStringLiteral("0"));
}

// The rule behind the rows: the field is cut once, at its first comma, and the second name starts
// two characters after that comma. The key keeps both parts even when one is empty, while the list
// of names leaves empty ones out.
void TestTimetable::teacherSplit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one teacher") << QStringLiteral("Иванов И.И.") << QStringLiteral(",Иванов И.И.,")
                                 << QStringList({QStringLiteral("Иванов И.И.")});
    QTest::newRow("comma and space") << QStringLiteral("Иванов, Петров") << QStringLiteral(",Иванов,Петров,")
                                     << QStringList({QStringLiteral("Иванов"), QStringLiteral("Петров")});
    // The second character after the cut point is taken for the space of ", ". Here it is the
    // letter "П", so the second name begins with "е". teacherFilter relies on the same result.
    QTest::newRow("comma then name loses a letter")
        << QStringLiteral("Иванов,Петров") << QStringLiteral(",Иванов,етров,")
        << QStringList({QStringLiteral("Иванов"), QStringLiteral("етров")});
    QTest::newRow("trailing comma") << QStringLiteral("Иванов,") << QStringLiteral(",Иванов,,")
                                    << QStringList({QStringLiteral("Иванов")});
    QTest::newRow("trailing comma and space") << QStringLiteral("Иванов, ") << QStringLiteral(",Иванов,,")
                                              << QStringList({QStringLiteral("Иванов")});
    // The later comma isn't a cut point, so the second and third teacher form a single name, in
    // the key as well as in the list.
    QTest::newRow("three names") << QStringLiteral("Иванов, Петров, Сидоров")
                                 << QStringLiteral(",Иванов,Петров, Сидоров,")
                                 << QStringList({QStringLiteral("Иванов"), QStringLiteral("Петров, Сидоров")});
    QTest::newRow("leading comma") << QStringLiteral(", Петров") << QStringLiteral(",,Петров,")
                                   << QStringList({QStringLiteral("Петров")});
    QTest::newRow("empty") << QString() << QStringLiteral(",,") << QStringList();
}

// Checks the split on its own and then through the loader, so that a change in either one that
// makes them disagree shows up here.
void TestTimetable::teacherSplit()
{
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(QStringList, names);
    const TeacherSplit split = splitTeachers(field);
    QCOMPARE(split.key, key);
    QCOMPARE(split.names, names);

    // The loader keeps the field as the hint and offers the same names to the teacher box.
    Timetable t;
    QVERIFY(load(fileText({QStringLiteral("5А")}, {{{QStringLiteral("Урок"), QStringLiteral("1"), field}}}), t));
    QCOMPARE(t.cell(1, 1).hint, field);
    QCOMPARE(t.cell(1, 1).teacherKey, key);
    // The expected box is built as the program's is, from item 0 and the names, and then sorted,
    // since the box isn't in the field's order.
    QStringList box = QStringList{noTeacherItem()} + names;
    sortTeachers(box);
    QCOMPARE(teacherBoxItems(t), box);
}

// A count is made of the plain digits 0 to 9 and lies within 0 to 50 for lessons and 0 to 500 for
// classes. Each row breaks this for one of the two counts and leaves the other at 2, and `what` is
// the part of the message that names the bad one.
void TestTimetable::badCounts_data()
{
    QTest::addColumn<QString>("lessons");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("what");
    const QString ok = QStringLiteral("2");
    const QString lessons = QStringLiteral("число уроков");
    const QString classes = QStringLiteral("число классов");
    QTest::newRow("lessons not a number") << QStringLiteral("abc") << ok << lessons;
    QTest::newRow("lessons empty") << QString() << ok << lessons;
    QTest::newRow("lessons negative") << QStringLiteral("-1") << ok << lessons;
    // QString::toInt by itself accepts "+6" and also " 6", so these two rows need a stricter check
    // of the characters.
    QTest::newRow("lessons with plus") << QStringLiteral("+6") << ok << lessons;
    QTest::newRow("lessons with a space") << QStringLiteral(" 6") << ok << lessons;
    QTest::newRow("lessons as a fraction") << QStringLiteral("6.0") << ok << lessons;
    // This is a digit of the value 6 from another script. A test such as QChar::isDigit would let
    // it through.
    QTest::newRow("lessons in other digits") << QStringLiteral("٦") << ok << lessons;
    QTest::newRow("lessons over the bound") << QStringLiteral("51") << ok << lessons;
    // Twenty nines don't fit into 64 bits, so a conversion that wraps around could end up inside
    // the bounds; the text has to be refused.
    QTest::newRow("lessons overflowing") << QStringLiteral("99999999999999999999") << ok << lessons;
    QTest::newRow("classes not a number") << ok << QStringLiteral("x") << classes;
    QTest::newRow("classes negative") << ok << QStringLiteral("-3") << classes;
    QTest::newRow("classes over the bound") << ok << QStringLiteral("501") << classes;
}

void TestTimetable::badCounts()
{
    QFETCH(QString, lessons);
    QFETCH(QString, classes);
    QFETCH(QString, what);
    // The class names and both rows are complete for two lessons and two classes, so nothing but
    // the count under test can make the file Damaged.
    const QString text = QStringLiteral("rasp||S||") + lessons + QStringLiteral("||") + classes
        + QStringLiteral("||5А$5Б$||a$1$x$b$2$y$|c$3$z$d$4$w$|");
    const TimetableAnswer answer = readTimetableAnswer(text);
    QCOMPARE(int(answer.kind), int(TimetableAnswer::Kind::Damaged));
    QVERIFY2(answer.message.contains(what), qPrintable(answer.message));
    // A damaged answer carries an empty timetable, with both counts at 0 and no rows. A
    // half-filled one, with a lesson count but no matching cells, would lead later loops out of
    // the vector.
    QCOMPARE(answer.timetable.lessonCount, 0);
    QCOMPARE(answer.timetable.classCount, 0);
    QVERIFY(answer.timetable.cells.empty());
}

// The outermost accepted counts, as the counterpart of badCounts. Leading zeros are allowed: "002"
// is 2.
void TestTimetable::countsAtTheirBounds_data()
{
    QTest::addColumn<QString>("lessons");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<int>("lessonCount");
    QTest::addColumn<int>("classCount");
    QTest::newRow("nothing") << QStringLiteral("0") << QStringLiteral("0") << 0 << 0;
    QTest::newRow("leading zero") << QStringLiteral("06") << QStringLiteral("002") << 6 << 2;
    QTest::newRow("largest") << QStringLiteral("50") << QStringLiteral("500") << 50 << 500;
}

void TestTimetable::countsAtTheirBounds()
{
    QFETCH(QString, lessons);
    QFETCH(QString, classes);
    QFETCH(int, lessonCount);
    QFETCH(int, classCount);
    Timetable t;
    // The text stops right after the counts, with no class names and no rows. The grid must still
    // have its full size, up to 50 rows of 500 cells, so the sizes come from the counts and not
    // from the data found.
    QVERIFY(load(QStringLiteral("rasp||S||") + lessons + QStringLiteral("||") + classes + QStringLiteral("||"), t));
    QCOMPARE(t.lessonCount, lessonCount);
    QCOMPARE(t.classCount, classCount);
    QCOMPARE(t.classNames.size(), classCount);
    QCOMPARE(t.cells.size(), size_t(lessonCount));
    for (const auto &row : t.cells)
        QCOMPARE(row.size(), size_t(classCount));
}

// Column 0 holds the lesson numbers and row 0 the class names; `w` applies to the class columns
// alone. Neighbours overlap by one pixel, so a column 70 wide advances by 69: the third class
// starts at 29 + 2 * 69 = 167, and lesson 3 at 22 + 2 * 35 = 92.
void TestTimetable::cellPositions_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("j");
    QTest::addColumn<int>("w");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("№") << 0 << 0 << 70 << QRect(5, 5, 25, 18);
    QTest::newRow("first class name") << 0 << 1 << 70 << QRect(29, 5, 70, 18);
    QTest::newRow("third class name") << 0 << 3 << 70 << QRect(167, 5, 70, 18);
    QTest::newRow("lesson 1 number") << 1 << 0 << 70 << QRect(5, 22, 25, 36);
    QTest::newRow("lesson 3 number") << 3 << 0 << 55 << QRect(5, 92, 25, 36);
    QTest::newRow("data cell, narrow columns") << 2 << 2 << 55 << QRect(83, 57, 55, 36);
    QTest::newRow("data cell far out") << 6 << 17 << 70 << QRect(1133, 197, 70, 36);
}

void TestTimetable::cellPositions()
{
    QFETCH(int, i);
    QFETCH(int, j);
    QFETCH(int, w);
    QFETCH(QRect, rect);
    QCOMPARE(cellGeometry(i, j, w), rect);
}

// Checks the geometry as a relation between cells, for three column widths, where cellPositions
// checks fixed numbers. The last pixel of a cell is the first of the next one, so a border isn't
// drawn two pixels thick.
void TestTimetable::neighbourCellsShareBorders()
{
    for (const int w : {55, 70, 125}) {
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                const QRect cell = cellGeometry(i, j, w);
                // Every cell lines up with its column's header and its row's number.
                QCOMPARE(cell.x(), cellGeometry(0, j, w).x());
                QCOMPARE(cell.y(), cellGeometry(i, 0, w).y());
                if (j > 0) {
                    const QRect left = cellGeometry(i, j - 1, w);
                    QCOMPARE(cell.x(), left.x() + left.width() - 1);
                }
                if (i > 0) {
                    const QRect above = cellGeometry(i - 1, j, w);
                    QCOMPARE(cell.y(), above.y() + above.height() - 1);
                }
            }
        }
    }
}

// The width is 45 plus the classes times the column width: 45 + 2 * 70 = 185 and 45 + 17 * 55 =
// 980. With the default second argument the height is 118 plus 36 per lesson, so 118 + 6 * 36 =
// 334. The last line centres a window, halves rounded down: (1920 - 927) / 2 gives 496.
void TestTimetable::windowSizes()
{
    QCOMPARE(timetableWindowWidth(2, 70), 185);
    QCOMPARE(timetableWindowWidth(17, 55), 980);
    QCOMPARE(timetableWindowHeight(6), 334);
    QCOMPARE(timetableWindowHeight(1, 40), 161);
    QCOMPARE(placedWithin(QRect(0, 0, 1920, 1080), QRect(0, 0, 927, 480), true), QPoint(496, 300));
}

// `wanted` is the size for the whole grid, `size` what is left of it in the free area, and
// `corner` the place when centred. For 28 classes the grid wants 45 + 28 * 70 = 2005 pixels; the
// laptop gives 1366, and the 334 high window sits at (728 - 334) / 2 = 197.
void TestTimetable::windowFitsTheScreen_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner");
    const QRect laptop(0, 0, 1366, 728);
    const QRect desktop(0, 0, 1920, 1040);
    const QSize wanted28(timetableWindowWidth(28, 70), timetableWindowHeight(6));
    const QSize wanted100(timetableWindowWidth(100, 70), timetableWindowHeight(12));
    QTest::newRow("17 classes fit the laptop") << QSize(timetableWindowWidth(17, 70), 334) << laptop
                                               << QSize(1235, 334) << QPoint(65, 197);
    QTest::newRow("28 classes on the laptop") << wanted28 << laptop << QSize(1366, 334) << QPoint(0, 197);
    QTest::newRow("28 classes on the desktop") << wanted28 << desktop << QSize(1920, 334) << QPoint(0, 353);
    QTest::newRow("100 classes on the laptop") << wanted100 << laptop << QSize(1366, 550) << QPoint(0, 89);
    QTest::newRow("too high for the laptop") << QSize(480, 900) << laptop << QSize(480, 728) << QPoint(443, 0);
    // The free area doesn't start at 0 here, so the corner must include its origin: x is 64
    // although the window fills the full width.
    QTest::newRow("free area right of a side bar") << wanted28 << QRect(64, 0, 1856, 1080) << QSize(1856, 334)
                                                   << QPoint(64, 373);
}

void TestTimetable::windowFitsTheScreen()
{
    QFETCH(QSize, wanted);
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);
    QCOMPARE(sizeWithin(wanted, area.size()), size);
    QCOMPARE(placedWithin(area, QRect(QPoint(0, 0), size), true), corner);
    // A frame takes its part of the area.
    QCOMPARE(sizeWithin(wanted, area.size(), QMargins(4, 26, 4, 4)).width(), std::min(wanted.width(), area.width() - 8));
    // A window off the area is pulled back only as far as it takes.
    const QRect framed(area.right() - size.width() / 2, area.top() + 10, size.width(), size.height());
    // `framed` hangs over the right edge by about half its width. With centring off, x moves left
    // until the window fits, and y stays at 10 unless the height forces it up: a window 728 high
    // on the laptop goes to min(10, 728 - 728) = 0. The + 1 is needed because QRect::bottom() is
    // the last row inside the rectangle.
    const QPoint pulled = placedWithin(area, framed, false);
    QCOMPARE(QRect(pulled, size).intersected(area).size(), size);
    QCOMPARE(pulled.y(), std::min(framed.y(), area.bottom() + 1 - size.height()));
}

// `whole` says whether the word fits without being cut once its letters have been made smaller as
// far as allowed. The outcome depends on the metrics of the default font, so a row can change with
// the fonts of the machine.
void TestTimetable::subjectFit_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short word at the least width") << QStringLiteral("ИЗО") << 55 << true;
    QTest::newRow("Математика at 70") << QStringLiteral("Математика") << 70 << true;
    QTest::newRow("Русский язык at 70") << QStringLiteral("Русский язык") << 70 << true;
    QTest::newRow("Английский язык at 70") << QStringLiteral("Английский язык") << 70 << false;
    QTest::newRow("Английский язык at 100") << QStringLiteral("Английский язык") << 100 << true;
    QTest::newRow("Английский язык at 55") << QStringLiteral("Английский язык") << 55 << false;
    QTest::newRow("long name at 100") << QStringLiteral("Основы безопасности жизнедеятельности") << 100 << false;
    QTest::newRow("one wide letter in no room") << QStringLiteral("Ж") << 2 << false;
}

void TestTimetable::subjectFit()
{
    QFETCH(QString, word);
    QFETCH(int, width);
    QFETCH(bool, whole);
    QFont font;
    const FittedSubject fitted = fitSubject(word, font, width);
    font.setPixelSize(fitted.pixelSize);
    QVERIFY(fitted.pixelSize >= kSmallestSubjectPixelSize && fitted.pixelSize <= kSubjectPixelSize);
    // The text has to leave two pixels of the cell's width free. At a width of 2 nothing is left,
    // so the "Ж" row can pass with an empty text but not with an ellipsis.
    QVERIFY2(QFontMetrics(font).horizontalAdvance(fitted.text) <= std::max(0, width - 2), qPrintable(fitted.text));
    QCOMPARE(fitted.elided, !whole);
    if (whole) {
        QCOMPARE(fitted.text, word);
        return;
    }
    // Shortened at the end only, at the least size: the start of the word stays.
    QCOMPARE(fitted.pixelSize, kSmallestSubjectPixelSize);
    QVERIFY2(fitted.text.isEmpty() || fitted.text.endsWith(QChar(0x2026)), qPrintable(fitted.text));
    // Removes the ellipsis, which is a single character, before comparing with the start of the
    // word. An empty text has none to remove.
    QVERIFY2(word.startsWith(fitted.text.chopped(fitted.text.isEmpty() ? 0 : 1)), qPrintable(fitted.text));
}

// The first two columns are the size of the grid so far, the next two that of the timetable. Mind
// their order: classes come first for the grid and lessons first for the timetable, as in
// growGrid's parameters.
void TestTimetable::gridGrowth_data()
{
    QTest::addColumn<int>("gridClasses");
    QTest::addColumn<int>("gridLessons");
    QTest::addColumn<int>("lessonCount");
    QTest::addColumn<int>("classCount");
    QTest::addColumn<int>("grownClasses");
    QTest::addColumn<int>("grownLessons");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("settings");
    // The grid doesn't shrink: 17 classes and 6 lessons stay for a timetable of 10 and 5, with no
    // new cells and no settings to store.
    QTest::newRow("smaller timetable") << 17 << 6 << 5 << 10 << 17 << 6 << QString() << QString();
    QTest::newRow("same size") << 17 << 6 << 6 << 17 << 17 << 6 << QString() << QString();
    QTest::newRow("more classes") << 2 << 1 << 1 << 4 << 4 << 1 << QStringLiteral("0.3 0.4 1.3 1.4")
                                  << QStringLiteral("Setting:set_3:7=4");
    QTest::newRow("more lessons") << 1 << 1 << 3 << 1 << 1 << 3 << QStringLiteral("2.0 2.1 3.0 3.1")
                                  << QStringLiteral("Setting:set_3:8=3");
    QTest::newRow("more of both: columns first")
        << 1 << 1 << 2 << 2 << 2 << 2 << QStringLiteral("0.2 1.2 2.0 2.1 2.2")
        << QStringLiteral("Setting:set_3:7=2 Setting:set_3:8=2");
    // New rows span the width of the grid and not that of the timetable. With 3 classes in the
    // grid, lesson 2 gets cells 2.0 to 2.3 although the timetable has one class.
    QTest::newRow("more lessons, fewer classes")
        << 3 << 1 << 2 << 1 << 3 << 2 << QStringLiteral("2.0 2.1 2.2 2.3") << QStringLiteral("Setting:set_3:8=2");
}

void TestTimetable::gridGrowth()
{
    QFETCH(int, gridClasses);
    QFETCH(int, gridLessons);
    QFETCH(int, lessonCount);
    QFETCH(int, classCount);
    QFETCH(int, grownClasses);
    QFETCH(int, grownLessons);
    QFETCH(QString, cells);
    QFETCH(QString, settings);
    const GridGrowth growth = growGrid(gridClasses, gridLessons, lessonCount, classCount);
    QCOMPARE(growth.classes, grownClasses);
    QCOMPARE(growth.lessons, grownLessons);
    QCOMPARE(cellsText(growth.newCells), cells);
    QCOMPARE(settingsText(growth.settings), settings);

    // Each new cell takes its place from its row's number cell and its column's header, so
    // those exist before it; afterwards every cell of the grown grid exists exactly once.
    std::set<std::pair<int, int>> existing;
    // Starts from the cells the grid already has, headers and lesson numbers included, hence the
    // loops from 0.
    for (int i = 0; i <= gridLessons; ++i)
        for (int j = 0; j <= gridClasses; ++j)
            existing.insert({i, j});
    for (const CellIndex &c : growth.newCells) {
        // == binds tighter than &&, so this reads: the number cell above exists, and the row's own
        // number cell exists exactly when the new cell isn't that number cell. The check for
        // columns below works the same way with the headers.
        if (c.i > 0)
            QVERIFY(existing.count({c.i - 1, 0}) && existing.count({c.i, 0}) == (c.j > 0));
        if (c.j > 0)
            QVERIFY(existing.count({0, c.j - 1}) && existing.count({0, c.j}) == (c.i > 0));
        // insert reports false for a cell that is already present, so this catches duplicates, and
        // the size compared at the end catches gaps. Growing from 1 x 1 to 2 x 2 adds 5 cells to
        // 4, which makes 3 * 3.
        QVERIFY(existing.insert({c.i, c.j}).second);
    }
    QCOMPARE(existing.size(), size_t((grownLessons + 1) * (grownClasses + 1)));
}

// Nine calls with six different names, plus item 0, leave seven entries: addTeacher drops repeats
// even when they aren't next to each other, and it does so before the box is sorted.
void TestTimetable::teacherBoxSortsByCodeUnit()
{
    QStringList box{noTeacherItem()};
    for (const char *name : {"бета", "Ёлкина", "Алексеева", "альфа", "Zeta", "!Знак", "бета", "Zeta", "Ёлкина"})
        addTeacher(box, QString::fromUtf8(name));
    QCOMPARE(box.size(), 7);
    sortTeachers(box);
    // Not the locale's order: capitals before small letters, "Ё" before "А", and item 0 first
    // although "!" sorts before "(".
    QCOMPARE(box, QStringList({QStringLiteral("(не выбран)"), QStringLiteral("!Знак"), QStringLiteral("Zeta"),
                               QStringLiteral("Ёлкина"), QStringLiteral("Алексеева"), QStringLiteral("альфа"),
                               QStringLiteral("бета")}));
}

// `marks` has a group for each of three lessons and a digit for each of three classes. A name must
// match as a whole between the commas of a key. In lesson 3 the first class is found under
// "Иванов" and "етров" but not under "Петров", since the split took the letter.
void TestTimetable::teacherFilter_data()
{
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("marks");
    QTest::newRow("own and shared lessons") << QStringLiteral("Иванов") << QStringLiteral("101/000/100");
    QTest::newRow("second teacher of a shared lesson") << QStringLiteral("Петров") << QStringLiteral("001/010/000");
    QTest::newRow("second name that lost its letter") << QStringLiteral("етров") << QStringLiteral("000/000/100");
    QTest::newRow("longer name is another teacher") << QStringLiteral("Иванова") << QStringLiteral("010/000/000");
    QTest::newRow("start of a name matches nothing") << QStringLiteral("Иван") << QStringLiteral("000/000/000");
    QTest::newRow("trailing comma") << QStringLiteral("Орлова") << QStringLiteral("000/000/001");
    QTest::newRow("not chosen clears") << QStringLiteral("(не выбран)") << QStringLiteral("000/000/000");
    QTest::newRow("empty choice") << QString() << QStringLiteral("000/000/000");
}

void TestTimetable::teacherFilter()
{
    QFETCH(QString, teacher);
    QFETCH(QString, marks);
    Timetable t;
    QVERIFY(load(filterFile(), t));
    QCOMPARE(marksText(teacherHighlight(t, teacher)), marks);
}

void TestTimetable::animationRunsForthAndBack()
{
    // Builds the expected pass by hand: 75 frames up, then 73 back down to frame 1, together 148.
    // Frame 0 isn't appended again, because the next pass begins with it.
    QList<int> cycle; // 0, 1, ..., 74, 73, ..., 1: every end frame once a pass
    for (int k = 0; k < kAnimationFrames; ++k)
        cycle << k;
    for (int k = kAnimationFrames - 2; k >= 1; --k)
        cycle << k;
    QCOMPARE(cycle.size(), 148);

    // The state kept between steps is the next frame together with the direction. The frame number
    // alone wouldn't do: frame 40 comes up once on the way up and once on the way down.
    QList<std::pair<int, int>> states; // (nextFrame, frameStep) before each step
    QList<int> frames;
    int nextFrame = 0;
    int frameStep = 1;
    for (int n = 0; n < 3 * 148; ++n) {
        states << std::pair{nextFrame, frameStep};
        const AnimationStep step = nextAnimationStep(nextFrame, frameStep);
        frames << step.frame;
        nextFrame = step.nextFrame;
        frameStep = step.frameStep;
    }
    // Three passes are compared, so the turn at the top and the one at the bottom are each crossed
    // more than once.
    for (int n = 0; n < frames.size(); ++n)
        QCOMPARE(frames[n], cycle[n % 148]);

    // Stopped anywhere and started again from the kept state, it continues the same sequence.
    for (const int stop : {1, 40, 74, 75, 147, 148}) {
        // The stops sit around the turns: step 74 shows the last frame, 75 the first one going
        // back, 147 is frame 1, and 148 is frame 0 of the next pass. A full pass is run from each.
        auto [k, d] = states[stop];
        for (int n = stop; n < stop + 148; ++n) {
            const AnimationStep step = nextAnimationStep(k, d);
            QCOMPARE(step.frame, cycle[n % 148]);
            k = step.nextFrame;
            d = step.frameStep;
        }
    }
}

// The page mode is read back from the window's caption, so both caption texts and the recognition
// have to change together. A caption with "Расписание" means the timetable even if "Меню" occurs
// too, as it can in an organisation's name; a text with neither word in full gives None.
void TestTimetable::captionTellsThePage()
{
    QCOMPARE(menuCaption(QStringLiteral("Гимназия №1")), QStringLiteral("Меню Гимназия №1"));
    QCOMPARE(menuCaption(QString()), QStringLiteral("Меню "));
    QCOMPARE(timetableCaption(QString()), QStringLiteral("Расписание уроков "));
    QCOMPARE(pageModeOfCaption(menuCaption(QString())), PageMode::Menu);
    QCOMPARE(pageModeOfCaption(timetableCaption(QStringLiteral("Меню"))), PageMode::Timetable);
    QCOMPARE(pageModeOfCaption(QStringLiteral("Расписание Меню Звонки")), PageMode::Timetable);
    QCOMPARE(pageModeOfCaption(QStringLiteral("Расписани")), PageMode::None);
}

// A name is what stands before a "/", so the slash ends a name and doesn't merely separate two. A
// text without a slash gives an empty list, and spaces and line breaks inside a name are kept.
void TestTimetable::roomList_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("rooms");
    QTest::newRow("names in file order") << QStringLiteral("12/101/Спортзал/")
                                         << QStringList({QStringLiteral("12"), QStringLiteral("101"), QStringLiteral("Спортзал")});
    QTest::newRow("text after the last / ignored") << QStringLiteral("12/101/\r\n")
                                                   << QStringList({QStringLiteral("12"), QStringLiteral("101")});
    QTest::newRow("nothing trimmed") << QStringLiteral(" 12 /\r\n101/")
                                     << QStringList({QStringLiteral(" 12 "), QStringLiteral("\r\n101")});
    QTest::newRow("empty name between") << QStringLiteral("12//101/")
                                        << QStringList({QStringLiteral("12"), QString(), QStringLiteral("101")});
    QTest::newRow("no / at all") << QStringLiteral("12, 101") << QStringList();
}

void TestTimetable::roomList()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, rooms);
    QCOMPARE(parseRoomList(answer), rooms);
}

// The room field of a class can name several rooms. Parts divided by "/" are compared as whole
// names; with a backslash the field behaves as if cut at the first one, so "12\14\16" yields 12
// and "14\16", and neither 14 nor 16 is found. In the source a doubled backslash is one character.
void TestTimetable::busyTest_data()
{
    QTest::addColumn<QStringList>("classRooms");
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("taken");
    const auto rooms = [](std::initializer_list<const char *> texts) {
        QStringList list;
        for (const char *t : texts)
            list << QString::fromUtf8(t);
        return list;
    };
    QTest::newRow("used") << rooms({"14", "12"}) << QStringLiteral("12") << true;
    QTest::newRow("unused") << rooms({"14", "12"}) << QStringLiteral("13") << false;
    QTest::newRow("12 is not 125") << rooms({"125"}) << QStringLiteral("12") << false;
    QTest::newRow("125 is not 12") << rooms({"12"}) << QStringLiteral("125") << false;
    QTest::newRow("first of two with /") << rooms({"12/14"}) << QStringLiteral("12") << true;
    QTest::newRow("second of two with /") << rooms({"12/14"}) << QStringLiteral("14") << true;
    QTest::newRow("first of two with \\") << rooms({"12\\14"}) << QStringLiteral("12") << true;
    QTest::newRow("second of two with \\") << rooms({"12\\14"}) << QStringLiteral("14") << true;
    QTest::newRow("before the first of two \\") << rooms({"12\\14\\16"}) << QStringLiteral("12") << true;
    QTest::newRow("between two \\") << rooms({"12\\14\\16"}) << QStringLiteral("14") << false;
    QTest::newRow("after the second \\") << rooms({"12\\14\\16"}) << QStringLiteral("16") << false;
    QTest::newRow("case counts") << rooms({"А1"}) << QStringLiteral("а1") << false;
    QTest::newRow("spaces count") << rooms({" 12"}) << QStringLiteral("12") << false;
}

void TestTimetable::busyTest()
{
    QFETCH(QStringList, classRooms);
    QFETCH(QString, room);
    QFETCH(bool, taken);
    const Timetable t = oneLessonWithRooms(classRooms);
    QCOMPARE(t.classCount, int(classRooms.size()));
    QCOMPARE(roomTaken(t, room, 1), taken);
}

// Follows the rooms from the file text to the finished table. In lesson 2 the field "103\12\125"
// takes 103 but leaves 12 and 125 free; in lesson 3 "12\125" takes both, and no room is left,
// which gives an empty text.
void TestTimetable::freeRoomsPerLesson()
{
    const auto cell = [](const char *room) {
        return CellFields{QStringLiteral("Урок"), QString::fromUtf8(room), QStringLiteral("Учитель")};
    };
    Timetable t;
    QVERIFY(load(fileText({QStringLiteral("5А"), QStringLiteral("5Б")},
                          {{cell("101"), cell("125")},
                           {cell("101/102"), cell("103\\12\\125")},
                           {cell("101/102/103"), cell("12\\125")}}),
                 t));
    const FreeRoomsTable table = freeRoomsTable(t, parseRoomList(QStringLiteral("101/102/103/12/125/")));
    QCOMPARE(table.freeRooms, QStringList({QStringLiteral("102, 103, 12"), QStringLiteral("12, 125"), QString()}));
    // "102, 103, 12" is the longest of the three texts with 12 characters. The column then needs
    // 12 * 5 + 10 = 70, and the window 35 + 70 + 53 = 158.
    QCOMPARE(table.longest, 12);
    QCOMPARE(table.roomsColumnWidth, 70);
    QCOMPARE(table.windowWidth, 158);
}

// The column is 5 pixels per character plus 10, but at least 70: 30 characters give 160, 13 give
// 75, and 12 give exactly 70, the point where the minimum takes over.
void TestTimetable::roomsColumnWidth_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("columnWidth");
    QTest::newRow("30 characters") << 27 << 30 << 160;
    QTest::newRow("13 characters") << 10 << 13 << 75;
    QTest::newRow("12 characters") << 9 << 12 << 70;
    QTest::newRow("3 characters") << 0 << 3 << 70;
}

void TestTimetable::roomsColumnWidth()
{
    QFETCH(int, nameLength);
    QFETCH(int, longest);
    QFETCH(int, columnWidth);
    // Room 1 is used in lesson 1, room 2 in lesson 2: the longer list of lesson 2 decides.
    Timetable t;
    QVERIFY(load(fileText({QStringLiteral("5А")}, {{{QStringLiteral("Урок"), QStringLiteral("1"), QString()}},
                                                  {{QStringLiteral("Урок"), QStringLiteral("2"), QString()}}}),
                 t));
    // The second room's name is made of x's, so it can't equal the rooms used in the file and is
    // free in both lessons. Lesson 2 lists "1, " before it, which makes `longest` three more than
    // the name's length.
    const QString name(nameLength, QLatin1Char('x'));
    const FreeRoomsTable table = freeRoomsTable(t, {QStringLiteral("1"), name});
    QCOMPARE(table.freeRooms, QStringList({name, QStringLiteral("1, ") + name}));
    QCOMPARE(table.longest, longest);
    QCOMPARE(table.roomsColumnWidth, columnWidth);
    QCOMPARE(table.windowWidth, 35 + columnWidth + 53);
}

// An empty answer and an answer without a "/" both hold no rooms but end differently: the first is
// reported to the user, the second gives a table with an empty text for each of the two lessons.
void TestTimetable::roomListAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("freeRooms");
    QTest::newRow("request failed") << QStringLiteral("*error*")
                                    << QStringLiteral("Сервер временно недоступен. Попробуйте позже.") << QStringList();
    QTest::newRow("empty list") << QString() << QStringLiteral("Список кабинетов на сервере пуст") << QStringList();
    QTest::newRow("no / at all") << QStringLiteral("101") << QString() << QStringList({QString(), QString()});
    QTest::newRow("rooms") << QStringLiteral("101/102/") << QString()
                           << QStringList({QStringLiteral("102"), QStringLiteral("101, 102")});
}

void TestTimetable::roomListAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, freeRooms);
    Timetable t;
    QVERIFY(load(fileText({QStringLiteral("5А")}, {{{QStringLiteral("Урок"), QStringLiteral("101"), QString()}},
                                                  {{QString(), QString(), QString()}}}),
                 t));
    const FreeRoomsAnswer result = readFreeRoomsAnswer(answer, t);
    QCOMPARE(result.message.value_or(QString()), message);
    // value_or above turns a missing message into an empty one, so this line makes sure that "no
    // message" is really an unset optional and not an empty text.
    QCOMPARE(result.message.has_value(), !message.isEmpty());
    QCOMPARE(result.table.freeRooms, freeRooms);
    if (!result.message)
        QCOMPARE(result.table.roomsColumnWidth, 70);
}

// Pins the markup of each kind of cell. Headers and lesson numbers are bold with a <br> after
// them, a lesson has subject and room on either side of the <br>, and a free lesson keeps the bare
// <br>, so its column doesn't disappear from the row.
void TestTimetable::copyOfOneLesson()
{
    Timetable t;
    QVERIFY(load(fileText({QStringLiteral("5А"), QStringLiteral("5Б")},
                          {{{QStringLiteral("Алгебра"), QStringLiteral("12"), QStringLiteral("Иванов")},
                            {QString(), QString(), QString()}}}),
                 t));
    QCOMPARE(timetableHtml(t),
             kTableStart
                 + QStringLiteral("<tr><td><b>№</b><br></td><td><b>5А</b><br></td><td><b>5Б</b><br></td></tr>"
                                  "<tr><td><b>1</b><br></td><td>Алгебра<br>12</td><td><br></td></tr>"
                                  "</table>"));
}

// Takes the copy apart again to show that nothing is lost or added. The values differ by lesson
// and class, rooms 11 to 16 and 21 to 26, so swapped cells would be noticed.
void TestTimetable::copyHasExactlyTheShownCells()
{
    Rows rows;
    for (int i = 1; i <= 6; ++i)
        rows << QList<CellFields>{{QStringLiteral("Урок %1").arg(i), QStringLiteral("1%1").arg(i), QStringLiteral("А")},
                                  {QStringLiteral("Урок %1").arg(i), QStringLiteral("2%1").arg(i), QStringLiteral("Б")}};
    Timetable t;
    QVERIFY(load(fileText({QStringLiteral("5А"), QStringLiteral("5Б")}, rows), t));
    const QString html = timetableHtml(t);
    QVERIFY(html.startsWith(kTableStart));
    QVERIFY(html.endsWith(QStringLiteral("</table>")));

    // Nothing but whole rows between the table's tags, each row nothing but whole cells.
    const QString body = html.mid(kTableStart.size(), html.size() - kTableStart.size() - 8);
    // The lookahead stops a match from running over another <tr> or </tr>, so a nested or unclosed
    // row isn't swallowed as content. The pattern for cells does the same with <td>.
    const QRegularExpression rowPattern(QStringLiteral("<tr>((?:(?!<tr>|</tr>).)*)</tr>"));
    const QRegularExpression cellPattern(QStringLiteral("<td>((?:(?!<td>|</td>).)*)</td>"));
    QStringList rowTexts;
    QString rebuilt;
    for (const auto &row : rowPattern.globalMatch(body)) {
        rebuilt += row.captured(0);
        QStringList cells;
        QString rebuiltRow;
        for (const auto &cell : cellPattern.globalMatch(row.captured(1))) {
            rebuiltRow += cell.captured(0);
            cells << cell.captured(1);
        }
        // The matches are joined and compared with the text they came from. A regular expression
        // search skips what doesn't match, so without this comparison stray text between two cells
        // would go unnoticed; `rebuilt` does the same for rows.
        QCOMPARE(rebuiltRow, row.captured(1));
        QCOMPARE(cells.size(), 3);
        rowTexts << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(rebuilt, body);
    QCOMPARE(rowTexts.size(), 7);
    QCOMPARE(rowTexts[0], QStringLiteral("<b>№</b><br>|<b>5А</b><br>|<b>5Б</b><br>"));
    QCOMPARE(rowTexts[1], QStringLiteral("<b>1</b><br>|Урок 1<br>11|Урок 1<br>21"));
    QCOMPARE(rowTexts[6], QStringLiteral("<b>6</b><br>|Урок 6<br>16|Урок 6<br>26"));
}

// Class names, subjects and rooms come from the server and must show up as text in the pasted
// table, not as tags.
void TestTimetable::copyEscapesServerTexts_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("cell");
    QTest::newRow("markup in a subject")
        << QStringLiteral("5А") << QStringLiteral("<b>Физика</b>") << QStringLiteral("12")
        << QStringLiteral("<td><b>5А</b><br></td>") << QStringLiteral("<td>&lt;b&gt;Физика&lt;/b&gt;<br>12</td>");
    // The "&" must be replaced before "<" and ">"; the other way round, "&lt;" would become
    // "&amp;lt;". Text that already looks like an entity is escaped once more, so "&amp;" is shown
    // as it was written.
    QTest::newRow("ampersand and entity-like text")
        << QStringLiteral("5А") << QStringLiteral("R&D &amp;") << QStringLiteral("a>b")
        << QStringLiteral("<td><b>5А</b><br></td>") << QStringLiteral("<td>R&amp;D &amp;amp;<br>a&gt;b</td>");
    QTest::newRow("markup in a class name")
        << QStringLiteral("<i>5А") << QStringLiteral("Физика") << QStringLiteral("12")
        << QStringLiteral("<td><b>&lt;i&gt;5А</b><br></td>") << QStringLiteral("<td>Физика<br>12</td>");
    // Quotes are left alone, since the texts stand between tags and not in attributes.
    // QString::toHtmlEscaped would turn the double quote into &quot; and fail this row.
    QTest::newRow("quotes stay")
        << QStringLiteral("5\"А\"") << QStringLiteral("'Физика'") << QStringLiteral("12")
        << QStringLiteral("<td><b>5\"А\"</b><br></td>") << QStringLiteral("<td>'Физика'<br>12</td>");
}

void TestTimetable::copyEscapesServerTexts()
{
    QFETCH(QString, className);
    QFETCH(QString, subject);
    QFETCH(QString, room);
    QFETCH(QString, header);
    QFETCH(QString, cell);
    Timetable t;
    QVERIFY(load(fileText({className}, {{{subject, room, QStringLiteral("Иванов")}}}), t));
    QCOMPARE(timetableHtml(t),
             kTableStart + QStringLiteral("<tr><td><b>№</b><br></td>") + header
                 + QStringLiteral("</tr><tr><td><b>1</b><br></td>") + cell + QStringLiteral("</tr></table>"));
}

// A menu answer is a page unless it is the failure marker or contains the phrase of the server's
// page for an unpublished menu.
void TestTimetable::menuAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("message");
    const int page = int(MenuAnswer::Kind::Page);
    QTest::newRow("request failed") << QStringLiteral("*error*") << int(MenuAnswer::Kind::RequestFailed)
                                    << QString() << QStringLiteral("Сервер временно недоступен");
    QTest::newRow("empty-menu page")
        << QStringLiteral("<html><body><p>Меню не опубликовано. На всех экранах смартфонов ...</p></body></html>")
        << int(MenuAnswer::Kind::EmptyMenu) << QString() << QString();
    // The phrase is compared with its case. In small letters it is ordinary page content and is
    // passed on unchanged.
    QTest::newRow("phrase in other letters")
        << QStringLiteral("<p>на всех экранах смартфонов</p>") << page
        << QStringLiteral("<p>на всех экранах смартфонов</p>") << QString();
    // An empty answer isn't treated as EmptyMenu: it is a page with no text.
    QTest::newRow("no page for the date") << QString() << page << QString() << QString();
    QTest::newRow("characters of every script")
        << QStringLiteral("<p>Борщ — 120 ₽, 菜单 😀 ĉ ẞ</p>") << page
        << QStringLiteral("<p>Борщ — 120 ₽, 菜单 😀 ĉ ẞ</p>") << QString();
}

void TestTimetable::menuAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(QString, page);
    QFETCH(QString, message);
    const MenuAnswer result = readMenuAnswer(answer);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.page, page);
    QCOMPARE(result.message, message);
}

// The rows fix which source wins when several name a charset: a byte order mark beats the meta,
// and so does the charset from the server. Without a usable name the bytes are read as UTF-8 if
// they are valid UTF-8, and otherwise in the program's code page.
void TestTimetable::menuPageCharsets_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("serverCharset"); // from the answer's Content-Type
    QTest::addColumn<QString>("text");

    const QString dish = QStringLiteral("Булочка «Школьная» — 20 руб.");
    // Encoded this way, the first letter "Б" is the byte 0xC1, which can't occur in UTF-8. The
    // rows that expect the fallback to the code page depend on these bytes being invalid as UTF-8.
    const QByteArray cp1251 = QStringEncoder("windows-1251")(dish);
    const QString plainDish = QStringLiteral("Кефир, 200 мл"); // in the letters KOI8-R has
    const QByteArray koi8 = QStringEncoder("KOI8-R")(plainDish);
    const QByteArray utf8 = dish.toUtf8();
    const QByteArray meta1251 = "<html><head><meta charset=\"windows-1251\"></head><body>";
    const QByteArray equiv1251 = "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">";
    QTest::newRow("windows-1251 by its meta charset")
        << meta1251 + cp1251 << QString() << QString::fromLatin1(meta1251) + dish;
    QTest::newRow("windows-1251 by its http-equiv")
        << equiv1251 + cp1251 << QString() << QString::fromLatin1(equiv1251) + dish;
    QTest::newRow("KOI8-R by its meta, not the code page")
        << "<meta charset='koi8-r'>" + koi8 << QString() << QStringLiteral("<meta charset='koi8-r'>") + plainDish;
    QTest::newRow("UTF-8 by its byte order mark") << "\xef\xbb\xbf" + utf8 << QString() << dish;
    // The mark FF FE announces little-endian order, whereas utf16() gives the units in the
    // machine's own order, so the row assumes a little-endian machine. The length is doubled
    // because it counts bytes, two per unit.
    QTest::newRow("UTF-16 by its byte order mark")
        << QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(dish.utf16()), dish.size() * 2)
        << QString() << dish;
    QTest::newRow("byte order mark over a meta that says otherwise")
        << "\xef\xbb\xbf<meta charset=windows-1251>" + utf8 << QString()
        << QStringLiteral("<meta charset=windows-1251>") + dish;
    QTest::newRow("UTF-8 without a meta") << utf8 << QString() << dish;
    QTest::newRow("no meta, not UTF-8: the program's code page") << cp1251 << QString() << dish;
    QTest::newRow("the server's charset over the page's meta")
        << "<meta charset=windows-1251>" + utf8 << QStringLiteral("utf-8")
        << QStringLiteral("<meta charset=windows-1251>") + dish;
    // The unknown name is given by the server and by the page. Both are skipped without an error,
    // and the bytes, not being UTF-8, are read as windows-1251.
    QTest::newRow("a meta charset no converter knows is passed over")
        << "<meta charset=no-such-set>" + cp1251 << QStringLiteral("no-such-set")
        << QStringLiteral("<meta charset=no-such-set>") + dish;
    // The 1100 spaces push the meta beyond the part of the page that is searched. If it were read,
    // the windows-1251 bytes would be decoded as KOI8-R and give other letters.
    QTest::newRow("a meta past the top of the page is not read")
        << QByteArray(1100, ' ') + "<meta charset=koi8-r>" + cp1251 << QString()
        << QString(1100, QLatin1Char(' ')) + QStringLiteral("<meta charset=koi8-r>") + dish;
    QTest::newRow("a lone LF is an empty page") << QByteArray("\n") << QString() << QString();
}

void TestTimetable::menuPageCharsets()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, serverCharset);
    QFETCH(QString, text);
    // The last argument is the fallback code page. It is the same for all rows, so a row that
    // expects another charset shows that the fallback didn't step in.
    QCOMPARE(menuPageText(body, serverCharset, QStringLiteral("windows-1251")), text);
}

// Returns the number of failed tests from qExec, which main adds to those of the other test
// classes for the exit code. The arguments are passed on, so command line options of QtTest apply
// here as well.
int runTimetableLogicTests(int argc, char **argv)
{
    TestTimetable tests;
    return QTest::qExec(&tests, argc, argv);
}
#include "test_timetable_logic.moc"
