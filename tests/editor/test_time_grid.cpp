// The time editor: the recalculation of the grid, which boxes are enabled, a weekday moved
// between the grid and the scheme, the weekday copy, the save rules, and the scheme file as
// it is written and read back by the editor and by the clock.

#include "editor_tests.h"

#include "clock/bell_times.h"
#include "editor/day_edit.h"
#include "files/text_file.h"
#include "schemes/scheme_file.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kCodepage = QStringLiteral("windows-1251");

// 8:00, then three lessons of 45 minutes with breaks of 10, and a fourth lesson's length.
const QString kFourLessons = QStringLiteral(
    "1.1=8 1.2=00 1.5=45 1.6=10 2.5=45 2.6=10 3.5=45 3.6=10 4.5=45 4.6=10 5.5=45");
const QString kFourLessonsShown = QStringLiteral(
    "1.1=8 1.2=00 1.3=8 1.4=45 1.5=45 1.6=10 2.1=8 2.2=55 2.3=9 2.4=40 2.5=45 2.6=10 "
    "3.1=9 3.2=50 3.3=10 3.4=35 3.5=45 3.6=10 4.1=10 4.2=45 4.3=11 4.4=30 4.5=45 4.6=10 "
    "5.1=11 5.2=40 5.3=12 5.4=25 5.5=45");

// Weekday `day` of `scheme` in the grid notation, non-blank fields only ("" shows as "").
QString dayFields(const SchemeFields &scheme, int day)
{
    QStringList words;
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            if (scheme(i, schemeField(day, k)) != blankItem())
                words << QStringLiteral("%1.%2=%3").arg(i).arg(k).arg(scheme(i, schemeField(day, k)));
    return words.join(QLatin1Char(' '));
}

// Lesson `i` of the clock's table as a list of its 21 entries.
QStringList bellTimesOfLesson(const BellTimes &bellTimes, int i)
{
    return QStringList(bellTimes.entry[size_t(i - 1)].begin(), bellTimes.entry[size_t(i - 1)].end());
}

} // namespace

class TestTimeGrid final : public QObject {
    Q_OBJECT

private slots:
    void recalculates_data();
    void recalculates();
    void enablesBoxes();
    void loadsDayBoxByBox();
    void copiesWeekday();
    void saveRules_data();
    void saveRules();
    void savedFileReadsBack();
    void readsSchemeLines_data();
    void readsSchemeLines();
};

void TestTimeGrid::recalculates_data()
{
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("shown");

    QTest::newRow("8:30 + 45 + 10")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10")
        << QStringLiteral("1.1=8 1.2=30 1.3=9 1.4=15 1.5=45 1.6=10 2.1=9 2.2=25");
    QTest::newRow("second lesson's length")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10 2.5=45")
        << QStringLiteral("1.1=8 1.2=30 1.3=9 1.4=15 1.5=45 1.6=10 2.1=9 2.2=25 2.3=10 2.4=10 2.5=45");
    QTest::newRow("minute before hour") << QStringLiteral("1.2=30") << QString();
    QTest::newRow("then the hour") << QStringLiteral("1.2=30 1.1=8") << QStringLiteral("1.1=8");
    QTest::newRow("break before length")
        << QStringLiteral("1.1=8 1.2=30 1.6=10") << QStringLiteral("1.1=8 1.2=30");
    QTest::newRow("clearing lesson 1's hour")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10 2.5=45 2.6=5 1.1=_")
        << QStringLiteral("2.1=9 2.2=25 2.3=10 2.4=10 2.5=45 2.6=5 3.1=10 3.2=15");
    QTest::newRow("four lessons") << kFourLessons << kFourLessonsShown;
    QTest::newRow("no end at lesson 4")
        << kFourLessons + QStringLiteral(" 4.5=_")
        << QStringLiteral("1.1=8 1.2=00 1.3=8 1.4=45 1.5=45 1.6=10 2.1=8 2.2=55 2.3=9 2.4=40 2.5=45 2.6=10 "
                          "3.1=9 3.2=50 3.3=10 3.4=35 3.5=45 3.6=10 4.1=10 4.2=45");
    QTest::newRow("end at 24:00 blanks the old end")
        << QStringLiteral("1.1=22 1.2=15 1.5=45 1.6=10 1.1=23")
        << QStringLiteral("1.1=23 1.2=15 1.5=45 1.6=10");
    QTest::newRow("end at 23:55 still shown")
        << QStringLiteral("1.1=23 1.2=10 1.5=45")
        << QStringLiteral("1.1=23 1.2=10 1.3=23 1.4=55 1.5=45");
    QTest::newRow("next start at 24:00 blanks the old start")
        << QStringLiteral("1.1=23 1.2=00 1.5=45 1.6=10 2.5=15 1.6=15")
        << QStringLiteral("1.1=23 1.2=00 1.3=23 1.4=45 1.5=45 1.6=15");
    QTest::newRow("lesson 10 keeps its break")
        << QStringLiteral("1.1=7 1.2=00 1.5=15 1.6=5 2.5=15 2.6=5 3.5=15 3.6=5 4.5=15 4.6=5 5.5=15 5.6=5 "
                          "6.5=15 6.6=5 7.5=15 7.6=5 8.5=15 8.6=5 9.5=15 9.6=5 10.5=15 10.6=5")
        << QStringLiteral("1.1=7 1.2=00 1.3=7 1.4=15 1.5=15 1.6=5 2.1=7 2.2=20 2.3=7 2.4=35 2.5=15 2.6=5 "
                          "3.1=7 3.2=40 3.3=7 3.4=55 3.5=15 3.6=5 4.1=8 4.2=00 4.3=8 4.4=15 4.5=15 4.6=5 "
                          "5.1=8 5.2=20 5.3=8 5.4=35 5.5=15 5.6=5 6.1=8 6.2=40 6.3=8 6.4=55 6.5=15 6.6=5 "
                          "7.1=9 7.2=00 7.3=9 7.4=15 7.5=15 7.6=5 8.1=9 8.2=20 8.3=9 8.4=35 8.5=15 8.6=5 "
                          "9.1=9 9.2=40 9.3=9 9.4=55 9.5=15 9.6=5 10.1=10 10.2=00 10.3=10 10.4=15 10.5=15 10.6=5");
}

void TestTimeGrid::recalculates()
{
    QFETCH(QString, choices);
    QFETCH(QString, shown);
    QCOMPARE(nonBlankBoxes(gridAfterChoices(choices)), shown);
}

void TestTimeGrid::enablesBoxes()
{
    const auto pattern = [](bool localSource, int schemes) {
        QString marks;
        for (int i = 1; i <= kLessons; ++i)
            for (int j = 1; j <= kItemsPerDay; ++j)
                marks += isBoxEnabled(i, j, localSource, schemes) ? QLatin1Char('x') : QLatin1Char('.');
        return marks;
    };
    QCOMPARE(pattern(true, 1), QStringLiteral("xx..xx") + QStringLiteral("....xx").repeated(9));
    QCOMPARE(pattern(true, 10), pattern(true, 1));
    QCOMPARE(pattern(false, 3), QString(60, QLatin1Char('.')));
    QCOMPARE(pattern(true, 0), QString(60, QLatin1Char('.')));
}

void TestTimeGrid::loadsDayBoxByBox()
{
    SchemeFields scheme = schemeFilledWith(blankItem());
    scheme(1, schemeField(3, StartHour)) = QStringLiteral("8");
    scheme(1, schemeField(3, StartMinute)) = QStringLiteral("7");   // no such item
    scheme(1, schemeField(3, EndHour)) = QStringLiteral("24");      // no such item
    scheme(1, schemeField(3, Length)) = QString();                  // the empty field
    scheme(2, schemeField(4, StartHour)) = QStringLiteral("12");    // another weekday

    const TimeGrid before = gridAfterChoices(QStringLiteral("1.1=9 1.2=30 1.5=45 1.6=10"));
    const TimeGrid shown = loadDay(before, scheme, 3);
    QCOMPARE(nonBlankBoxes(shown), QStringLiteral("1.1=8 1.2=30 1.3=10 1.5=45"));
}

void TestTimeGrid::copiesWeekday()
{
    const TimeGrid friday = gridAfterChoices(kFourLessons);
    const SchemeFields stored = storeDay(storeDay(schemeFilledWith(blankItem()), friday, 5),
                                  gridAfterChoices(QStringLiteral("1.1=12 1.2=05 1.5=30")), 2);
    const TimeGrid monday = gridAfterChoices(QStringLiteral("1.1=9 1.2=00 1.5=20 1.6=20 2.5=55"));

    const DayCopy copy = copyDay(stored, monday, 5, 1);
    QCOMPARE(nonBlankBoxes(copy.grid), kFourLessonsShown);
    QCOMPARE(dayFields(copy.scheme, 1), kFourLessonsShown);
    QCOMPARE(dayFields(copy.scheme, 5), kFourLessonsShown);
    QCOMPARE(dayFields(copy.scheme, 2), QStringLiteral("1.1=12 1.2=05 1.3=12 1.4=35 1.5=30"));

    // Times that do not add up (a file from elsewhere) are recalculated as they are loaded.
    SchemeFields uneven = schemeFilledWith(blankItem());
    const QStringList lesson1{"8", "30", "9", "10", "45", "10"};
    const QStringList lesson2{"9", "20", "10", "05", "45", " "};
    for (int k = 1; k <= kItemsPerDay; ++k) {
        uneven(1, schemeField(5, k)) = lesson1.at(k - 1);
        uneven(2, schemeField(5, k)) = lesson2.at(k - 1);
    }
    const DayCopy recalculated = copyDay(uneven, TimeGrid(), 5, 1);
    QCOMPARE(nonBlankBoxes(recalculated.grid),
             QStringLiteral("1.1=8 1.2=30 1.3=9 1.4=15 1.5=45 1.6=10 2.1=9 2.2=25 2.3=10 2.4=10 2.5=45"));
    QCOMPARE(dayFields(recalculated.scheme, 1), dayFields(uneven, 5));

    const DayCopy blank = copyDay(copy.scheme, copy.grid, 7, 1);
    QCOMPARE(nonBlankBoxes(blank.grid), QString());
    QCOMPARE(dayFields(blank.scheme, 1), QString());

    QCOMPARE(dayCopyEntries().at(3).text, QStringLiteral("четверг"));
    QCOMPARE(dayCopyEntries().at(6).fromDay, 7);
}

void TestTimeGrid::saveRules_data()
{
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("saved");   // Monday's fields other than " "

    QTest::newRow("last lesson has no break")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10")
        << QStringLiteral("1.1=8 1.2=30 1.3=9 1.4=15 1.5=45 10.6=");
    QTest::newRow("no end at lesson 4")
        << kFourLessons + QStringLiteral(" 4.5=_")
        << QStringLiteral("1.1=8 1.2=00 1.3=8 1.4=45 1.5=45 1.6=10 2.1=8 2.2=55 2.3=9 2.4=40 2.5=45 2.6=10 "
                          "3.1=9 3.2=50 3.3=10 3.4=35 3.5=45 10.6=");
    QTest::newRow("lesson 1 without start empties the day")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10 2.5=45 2.6=5 1.1=_") << QStringLiteral("10.6=");
    QTest::newRow("lesson 1 without end empties the day")
        << QStringLiteral("1.1=8 1.2=30") << QStringLiteral("10.6=");
    QTest::newRow("nothing set") << QString() << QStringLiteral("10.6=");
}

void TestTimeGrid::saveRules()
{
    QFETCH(QString, choices);
    QFETCH(QString, saved);

    SchemeFields scheme = schemeFilledWith(blankItem());
    scheme(3, schemeField(6, StartHour)) = QStringLiteral("13"); // Saturday lesson 3 without an end
    scheme(3, schemeField(6, EndHour)) = blankItem();
    scheme(2, schemeField(6, Break)) = QStringLiteral("10");
    const SchemeFields result = schemeToSave(scheme, gridAfterChoices(choices), 1);

    QCOMPARE(dayFields(result, 1), saved);
    QCOMPARE(dayFields(result, 6), QStringLiteral("10.6="));
    for (int day = 1; day <= kWeekdays; ++day)
        QCOMPARE(result(10, schemeField(day, Break)), QString());
}

void TestTimeGrid::savedFileReadsBack()
{
    SchemeFields edited = schemeFilledWith(blankItem());
    edited = storeDay(edited, gridAfterChoices(QStringLiteral("1.1=13 1.2=05 1.5=40 1.6=15 2.5=45")), 3);
    const SchemeFields saved = schemeToSave(edited, gridAfterChoices(QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10 2.5=45")), 1);

    QTemporaryDir folder;
    QString error;
    QVERIFY2(writeSchemeFile(folder.path(), QStringLiteral("Основное"), saved, kCodepage, &error), qPrintable(error));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Основное.ini"))));

    QFile file(schemeFilePath(folder.path(), QStringLiteral("Основное")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray unsetDay = " : : : : : :";
    const QByteArray lastLine = QByteArray(" : : : : ::").repeated(kWeekdays) + "\r\n";
    QVERIFY(bytes.startsWith("8:30:9:15:45:10:" + unsetDay + "13:05:13:45:40:15:" + unsetDay.repeated(4) + "\r\n"
                             "9:25:10:10:45: :"));
    QVERIFY(bytes.endsWith("\r\n" + lastLine));
    QCOMPARE(bytes.count("\r\n"), kLessons);
    QCOMPARE(bytes.count('\n'), kLessons);

    const std::optional<SchemeFields> back = readSchemeFile(folder.path(), QStringLiteral("Основное"), kCodepage);
    QVERIFY(back);
    QVERIFY(back->field == saved.field);

    // The clock reads the same file: every entry of the previous scheme is overwritten.
    const QStringList lines = splitLines(decodeText(bytes, kCodepage));
    QCOMPARE(lines.size(), kLessons);
    BellTimes bellTimes;
    for (auto &lesson : bellTimes.entry)
        lesson.fill(QStringLiteral("old"));
    readSchemeInto(bellTimes, lines);
    QStringList lesson1(kBellTimesEntries);
    lesson1[0] = QStringLiteral("8:30");
    lesson1[1] = QStringLiteral("9:15");
    lesson1[2] = QStringLiteral("10");
    lesson1[6] = QStringLiteral("13:05");
    lesson1[7] = QStringLiteral("13:45");
    lesson1[8] = QStringLiteral("15");
    QStringList lesson2(kBellTimesEntries);
    lesson2[0] = QStringLiteral("9:25");
    lesson2[1] = QStringLiteral("10:10");
    lesson2[6] = QStringLiteral("14:00");
    lesson2[7] = QStringLiteral("14:45");
    QCOMPARE(bellTimesOfLesson(bellTimes, 1), lesson1);
    QCOMPARE(bellTimesOfLesson(bellTimes, 2), lesson2);
    for (int i = 3; i <= kLessons; ++i)
        QCOMPARE(bellTimesOfLesson(bellTimes, i), QStringList(kBellTimesEntries));

    error.clear();
    // A scheme the list names without its file is an error naming the file.
    QVERIFY(!readSchemeFile(folder.path(), QStringLiteral("Нет такого"), kCodepage, &error));
    QVERIFY2(error.contains(schemeFilePath(folder.path(), QStringLiteral("Нет такого"))), qPrintable(error));

    QVERIFY(writeEmptySchemeFile(folder.path(), QStringLiteral("Новое"), kCodepage, &error));
    QFile empty(schemeFilePath(folder.path(), QStringLiteral("Новое")));
    QVERIFY(empty.open(QIODevice::ReadOnly));
    QCOMPARE(empty.readAll(), (QByteArray(" :").repeated(kSchemeFields) + "\r\n").repeated(kLessons));
}

void TestTimeGrid::readsSchemeLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("lesson");
    QTest::addColumn<QStringList>("fields");   // the lesson's first fields
    QTest::addColumn<QString>("field42");

    const QString unset41 = QStringLiteral(" :").repeated(41);
    QTest::newRow("written by the editor")
        << emptySchemeLines() << 10 << QStringList{QStringLiteral(" "), QStringLiteral(" ")}
        << QStringLiteral(" ");
    QTest::newRow("verbatim fields")
        << QStringList{QStringLiteral(" 8 :3 0::x:") + unset41} << 1
        << QStringList{QStringLiteral(" 8 "), QStringLiteral("3 0"), QString(), QStringLiteral("x")}
        << QStringLiteral(" ");
    QTest::newRow("41 fields: the last is empty")
        << QStringList{QStringLiteral("8:") + QStringLiteral(" :").repeated(40)} << 1
        << QStringList{QStringLiteral("8")} << QString();
    QTest::newRow("text after the 42nd field ignored")
        << QStringList{QStringLiteral("8:") + unset41 + QStringLiteral("7:9")} << 1
        << QStringList{QStringLiteral("8")} << QStringLiteral(" ");
    QTest::newRow("no colon left: the rest is empty")
        << QStringList{QStringLiteral("8:30")} << 1
        << QStringList{QStringLiteral("8"), QString(), QString()} << QString();
    QTest::newRow("missing line") << QStringList{unset41} << 2
        << QStringList{QString()} << QString();
}

void TestTimeGrid::readsSchemeLines()
{
    QFETCH(QStringList, lines);
    QFETCH(int, lesson);
    QFETCH(QStringList, fields);
    QFETCH(QString, field42);

    const SchemeFields scheme = readSchemeLines(lines);
    for (int j = 1; j <= fields.size(); ++j)
        QCOMPARE(scheme(lesson, j), fields.at(j - 1));
    QCOMPARE(scheme(lesson, kSchemeFields), field42);
}

int runTimeGridTests(int argc, char **argv)
{
    TestTimeGrid tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_time_grid.moc"
