// The scheme list: the list file read and written, the scheme names it accepts, and the add,
// move and delete operations with what is selected afterwards.

#include "files/text_file.h"
#include "schemes/scheme_file.h"
#include "schemes/scheme_list.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kCodepage = QStringLiteral("windows-1251");

QStringList headerLines(const QString &after, const QString &before)
{
    return {after, after, QStringLiteral("---"), before, before, QStringLiteral("---")};
}

QStringList numberedNames(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("Схема %1").arg(n);
    return names;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSchemeList final : public QObject {
    Q_OBJECT

private slots:
    void readsListLines_data();
    void readsListLines();
    void listFileBytesAndDefaults();
    void twelveNamesSaveAsTen();
    void plainSchemeNames_data();
    void plainSchemeNames();
    void schemeFileNamesStayInTheFolder();
    void addsScheme_data();
    void addsScheme();
    void movesScheme_data();
    void movesScheme();
    void deletesScheme();
    void deletingTheOnlySchemeLeavesSixLines();
    void selectsSchemeAfterLoad_data();
    void selectsSchemeAfterLoad();
};

void TestSchemeList::readsListLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("texts");

    const QString after = defaultAfterLessonsText();
    const QString before = defaultBeforeLessonsText();
    const QStringList ownTexts{QStringLiteral("Конец"), QStringLiteral("Конец 2"),
                               QStringLiteral("Ждём"), QStringLiteral("Ждём 2")};
    const QStringList ownHeader{ownTexts[0], ownTexts[1], QStringLiteral("x"),
                                ownTexts[2], ownTexts[3], QStringLiteral("y")};

    QTest::newRow("own texts, separators ignored")
        << (ownHeader + QStringList{QStringLiteral("Основное")})
        << QStringList{QStringLiteral("Основное")} << ownTexts;
    QTest::newRow("12 names: lines 7 to 16 only")
        << (ownHeader + numberedNames(12)) << numberedNames(10) << ownTexts;
    QStringList withGap = ownHeader + numberedNames(12);
    withGap[7] = QString();
    QStringList namesAroundGap = numberedNames(10);
    namesAroundGap.removeAt(1);
    QTest::newRow("empty line skipped but counted")
        << withGap << namesAroundGap << ownTexts;
    QTest::newRow("empty texts take the defaults")
        << (QStringList{QString(), QString(), QStringLiteral("---"), QString(), QString(),
                        QStringLiteral("---"), QStringLiteral("А")})
        << QStringList{QStringLiteral("А")} << QStringList{after, after, before, before};
    QTest::newRow("short file: defaults, no names")
        << QStringList{QStringLiteral("Конец")} << QStringList()
        << QStringList{QStringLiteral("Конец"), after, before, before};
    QTest::newRow("names that are no file names skipped")
        << (ownHeader + QStringList{QStringLiteral("../x"), QStringLiteral("spisok"),
                                    QStringLiteral("Б"), QStringLiteral("c:d")})
        << QStringList{QStringLiteral("Б")} << ownTexts;
}

void TestSchemeList::readsListLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, names);
    QFETCH(QStringList, texts);

    const SchemeList list = readSchemeList(lines);
    QCOMPARE(list.names, names);
    QCOMPARE((QStringList{list.afterLessonsText, list.secondAfterLessonsText, list.beforeLessonsText, list.secondBeforeLessonsText}), texts);
}

void TestSchemeList::listFileBytesAndDefaults()
{
    QTemporaryDir folder;
    SchemeList list;
    list.beforeLessonsText = QStringLiteral("Скоро <урок> & всё");
    list.names = QStringList{QStringLiteral("Основное"), QStringLiteral("Короткий день")};

    QString error;
    QVERIFY2(writeSchemeListFile(folder.path(), list, kCodepage, &error), qPrintable(error));

    const QByteArray bytes = fileBytes(folder.filePath(QStringLiteral("spisok.ini")));
    QVERIFY(bytes.startsWith("\xD3\xF0\xEE\xEA\xE8 ")); // "Уроки " in windows-1251
    QVERIFY(bytes.endsWith("\xCA\xEE\xF0\xEE\xF2\xEA\xE8\xE9 \xE4\xE5\xED\xFC\r\n"));
    QCOMPARE(bytes.count("\r\n"), 8);
    QCOMPARE(bytes.count('\n'), 8);

    const QStringList expected = QStringList{defaultAfterLessonsText(), defaultAfterLessonsText(),
                                             QStringLiteral("---"), list.beforeLessonsText,
                                             defaultBeforeLessonsText(), QStringLiteral("---")}
        + list.names;
    QCOMPARE(splitLines(decodeText(bytes, kCodepage)), expected);

    const std::optional<SchemeList> back = readSchemeListFile(folder.path(), kCodepage);
    QVERIFY(back);
    QCOMPARE(back->names, list.names);
    QCOMPARE(back->beforeLessonsText, list.beforeLessonsText);
    QCOMPARE(back->secondBeforeLessonsText, defaultBeforeLessonsText());
}

void TestSchemeList::twelveNamesSaveAsTen()
{
    QTemporaryDir folder;
    const QStringList lines = headerLines(QStringLiteral("a"), QStringLiteral("b")) + numberedNames(12);
    QString error;
    QVERIFY(writeTextLines(schemeListPath(folder.path()), lines, kCodepage, &error));

    const std::optional<SchemeList> list = readSchemeListFile(folder.path(), kCodepage);
    QVERIFY(list);
    QVERIFY(writeSchemeListFile(folder.path(), *list, kCodepage, &error));
    const std::optional<QStringList> written = readTextLines(schemeListPath(folder.path()), kCodepage);
    QVERIFY(written);
    QCOMPARE(*written, headerLines(QStringLiteral("a"), QStringLiteral("b")) + numberedNames(10));

    QVERIFY(!readSchemeListFile(folder.filePath(QStringLiteral("missing")), kCodepage));
}

void TestSchemeList::plainSchemeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");

    QTest::newRow("cyrillic") << QStringLiteral("Основное расписание") << true;
    QTest::newRow("spaces as typed") << QStringLiteral(" день ") << true;
    QTest::newRow("dots inside") << QStringLiteral("1.09.2024") << true;
    QTest::newRow("three dots") << QStringLiteral("...") << true;
    QTest::newRow("longer than the list name") << QStringLiteral("spisok2") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("parent path") << QStringLiteral("../data") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("colon") << QStringLiteral("c:") << false;
    QTest::newRow("line break") << QStringLiteral("a\nb") << false;
    QTest::newRow("list file") << QStringLiteral("spisok") << false;
    QTest::newRow("list file, other case") << QStringLiteral("SpisoK") << false;
    QTest::newRow("calendar file") << QStringLiteral("calendar") << false;
    QTest::newRow("calendar file, other case") << QStringLiteral("CALENDAR") << false;
    QTest::newRow("longer than the calendar's name") << QStringLiteral("calendar 2") << true;
}

void TestSchemeList::plainSchemeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(isPlainSchemeName(name), plain);
}

void TestSchemeList::schemeFileNamesStayInTheFolder()
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QStringLiteral("local")));
    const QString folder = root.filePath(QStringLiteral("local"));
    const QString outside = root.filePath(QStringLiteral("x.ini"));
    QFile(outside).open(QIODevice::WriteOnly);

    QString error;
    QVERIFY(!writeSchemeFile(folder, QStringLiteral("../x"), SchemeFields(), kCodepage, &error));
    QCOMPARE(error, badSchemeNameMessage() + QStringLiteral(": ../x"));
    QVERIFY(!writeEmptySchemeFile(folder, QStringLiteral("spisok"), kCodepage, &error));
    QVERIFY(!readSchemeFile(folder, QStringLiteral("../x"), kCodepage));
    removeSchemeFile(folder, QStringLiteral("../x"));
    QVERIFY(QFile::exists(outside));
    QVERIFY(!QFile::exists(schemeListPath(folder)));
}

void TestSchemeList::addsScheme_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("selected");

    const QStringList two{QStringLiteral("Основное"), QStringLiteral("Сокращённое")};
    const QString duplicate = QStringLiteral("Такое расписание уже существует");
    const QString tooMany = QStringLiteral("Количество расписаний должно быть не более 10");

    QTest::newRow("new name") << two << QStringLiteral("Праздник") << int(AddOutcome::Added) << QString() << 2;
    QTest::newRow("into an empty list") << QStringList() << QStringLiteral("А") << int(AddOutcome::Added) << QString() << 0;
    QTest::newRow("duplicate") << two << QStringLiteral("Основное") << int(AddOutcome::Refused) << duplicate << -1;
    QTest::newRow("case differs") << two << QStringLiteral("основное") << int(AddOutcome::Added) << QString() << 2;
    QTest::newRow("tenth") << numberedNames(9) << QStringLiteral("Ещё") << int(AddOutcome::Added) << QString() << 9;
    QTest::newRow("eleventh") << numberedNames(10) << QStringLiteral("Ещё") << int(AddOutcome::Refused) << tooMany << -1;
    QTest::newRow("empty name, ten") << numberedNames(10) << QString() << int(AddOutcome::Refused) << tooMany << -1;
    QTest::newRow("empty name, fewer") << two << QString() << int(AddOutcome::Ignored) << QString() << -1;
    QTest::newRow("bad name") << two << QStringLiteral("a/b") << int(AddOutcome::Refused) << badSchemeNameMessage() << -1;
    QTest::newRow("list file name") << two << QStringLiteral("SPISOK") << int(AddOutcome::Refused) << badSchemeNameMessage() << -1;
    QTest::newRow("calendar file name") << two << QStringLiteral("Calendar") << int(AddOutcome::Refused) << badSchemeNameMessage() << -1;
    QTest::newRow("100 characters") << two << QString(100, QChar(0x0416)) << int(AddOutcome::Added) << QString() << 2;
    QTest::newRow("101 characters") << two << QString(101, QLatin1Char('a')) << int(AddOutcome::Refused)
                                    << badSchemeNameMessage() << -1;
    // Written into the list in the code page, the name would come back as another one.
    QTest::newRow("outside the code page") << two << QStringLiteral("Ёлка日本") << int(AddOutcome::Refused)
                                           << QStringLiteral("Недопустимое имя расписания «Ёлка日本»: знаки «日本» "
                                                             "нельзя записать в кодировке windows-1251")
                                           << -1;
    QTest::newRow("emoji outside the code page")
        << two << QStringLiteral("Звонок 🔔") << int(AddOutcome::Refused)
        << QStringLiteral("Недопустимое имя расписания «Звонок 🔔»: знаки «🔔» нельзя записать в кодировке windows-1251")
        << -1;
}

void TestSchemeList::addsScheme()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(int, selected);

    const AddOutcome outcome = addScheme(names, name, QStringLiteral("windows-1251"));
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.selected, selected);
    QCOMPARE(outcome.names, result == AddOutcome::Added ? names + QStringList{name} : names);
}

void TestSchemeList::movesScheme_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("names");   // empty: no move
    QTest::addColumn<int>("newSelected");
    QTest::addColumn<bool>("upEnabled");
    QTest::addColumn<bool>("downEnabled");

    const QStringList bac{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
    const QStringList acb{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")};
    QTest::newRow("second up") << 1 << kMoveUp << bac << 0 << false << true;
    QTest::newRow("first down") << 0 << kMoveDown << bac << 1 << true << true;
    QTest::newRow("second down") << 1 << kMoveDown << acb << 2 << true << false;
    QTest::newRow("first up") << 0 << kMoveUp << QStringList() << 0 << false << false;
    QTest::newRow("last down") << 2 << kMoveDown << QStringList() << 0 << false << false;
    QTest::newRow("none selected") << -1 << kMoveDown << QStringList() << 0 << false << false;
}

void TestSchemeList::movesScheme()
{
    QFETCH(int, selected);
    QFETCH(int, tag);
    QFETCH(QStringList, names);
    QFETCH(int, newSelected);
    QFETCH(bool, upEnabled);
    QFETCH(bool, downEnabled);

    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const std::optional<MoveOutcome> moved = moveScheme(abc, selected, tag);
    QCOMPARE(bool(moved), !names.isEmpty());
    if (!moved)
        return;
    QCOMPARE(moved->names, names);
    QCOMPARE(moved->selected, newSelected);
    const std::optional<MoveEntries> entries = moveEntriesFor(int(moved->names.size()), moved->selected);
    QVERIFY(entries);
    QCOMPARE(entries->up, upEnabled);
    QCOMPARE(entries->down, downEnabled);
}

void TestSchemeList::deletesScheme()
{
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const std::optional<DeleteOutcome> middle = deleteScheme(abc, 1);
    QVERIFY(middle);
    QCOMPARE(middle->names, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QVERIFY(!middle->wasOnlyScheme);
    QCOMPARE(middle->selected, 0);
    QCOMPARE(middle->currentScheme, std::optional<int>(1));

    QVERIFY(!deleteScheme(abc, -1));
    QCOMPARE(deleteQuestion(QStringLiteral("Основное")),
             QStringLiteral("Вы действительно хотите удалить расписание звонков\r\nОсновное?"));

    const std::optional<MoveEntries> single = moveEntriesFor(1, 0);
    QVERIFY(single);
    QVERIFY(!single->up && !single->down);
    QVERIFY(!moveEntriesFor(3, -1));
}

void TestSchemeList::deletingTheOnlySchemeLeavesSixLines()
{
    QTemporaryDir folder;
    QString error;
    QVERIFY(writeEmptySchemeFile(folder.path(), QStringLiteral("Основное"), kCodepage, &error));

    const std::optional<DeleteOutcome> outcome = deleteScheme({QStringLiteral("Основное")}, 0);
    QVERIFY(outcome);
    QVERIFY(outcome->wasOnlyScheme);
    QVERIFY(outcome->names.isEmpty());
    QCOMPARE(outcome->selected, -1);
    QVERIFY(!outcome->currentScheme);

    removeSchemeFile(folder.path(), QStringLiteral("Основное"));
    QVERIFY(!QFile::exists(schemeFilePath(folder.path(), QStringLiteral("Основное"))));
    removeSchemeFile(folder.path(), QStringLiteral("Основное")); // already gone: no harm

    SchemeList list;
    list.names = outcome->names;
    QVERIFY(writeSchemeListFile(folder.path(), list, kCodepage, &error));
    const std::optional<QStringList> lines = readTextLines(schemeListPath(folder.path()), kCodepage);
    QVERIFY(lines);
    QCOMPARE(*lines, headerLines(defaultAfterLessonsText(), defaultBeforeLessonsText()));
}

void TestSchemeList::selectsSchemeAfterLoad_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("schemeToReselect");
    QTest::addColumn<int>("position");

    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
    QTest::newRow("third") << names << QStringLiteral("c") << 2;
    QTest::newRow("last of equal names") << names << QStringLiteral("a") << 3;
    QTest::newRow("names no scheme") << names << QStringLiteral("zz") << 0;
    QTest::newRow("case counts") << names << QStringLiteral("C") << 0;
    QTest::newRow("empty: the first") << names << QString() << 0;
    QTest::newRow("empty list") << QStringList() << QStringLiteral("a") << -1;
}

void TestSchemeList::selectsSchemeAfterLoad()
{
    QFETCH(QStringList, names);
    QFETCH(QString, schemeToReselect);
    QFETCH(int, position);
    QCOMPARE(schemeToSelect(names, schemeToReselect), position);
}

int runSchemeListTests(int argc, char **argv)
{
    TestSchemeList tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_scheme_list.moc"
