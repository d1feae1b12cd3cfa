// The settings store: cells read and written through the encrypted database, the template
// copy rule, and what bad files and passwords do.

#include "error_reports.h"
#include "program_folder.h"
#include "settings_cells.h"

#include "settings/program_config.h"
#include "settings/settings_store.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/program.h"

#include <sqlite3.h>

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

namespace {

// Only calls to the store use this constant. The raw SQL in these tests spells the table name out,
// so a new name has to be changed in both places.
const QString kTable = QStringLiteral("Setting");

// Takes a snapshot of 27 cells, rows 1 to 9 by three columns, so that a test can compare the table
// before and after a write. A failed read and an empty cell both appear here as empty text.
QStringList allCells(SettingsStore &store)
{
    QStringList cells;
    for (int id = 1; id <= 9; ++id)
        for (const char *column : {"set_1", "set_2", "set_3"})
            cells << store.read(QString::fromLatin1(column), kTable, QString::number(id));
    return cells;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them one by one. A slot ending
// in _data supplies the rows for the slot of the same name, which then runs once per row. Each
// test builds its own TestProgramFolder instead of sharing one through a member.
class TestSettings final : public QObject {
    Q_OBJECT

private slots:
    void templateIsEncryptedAndHoldsEveryDefault();
    void roundTrip_data();
    void roundTrip();
    void readsThatYieldEmpty_data();
    void readsThatYieldEmpty();
    void writeToMissingRowChangesNothing();
    void writeWithBadIdOrNameFails();
    void templateCopiedOnlyWhenMissing();
    void badDatabaseFiles_data();
    void badDatabaseFiles();
    void readOnlyDatabaseRefusesWrites();
    void failedWriteInWindowShowsErrorAndGoesOn();
};

void TestSettings::templateIsEncryptedAndHoldsEveryDefault()
{
    TestProgramFolder folder;
    const QByteArray head = folder.readFile(QStringLiteral("data.000")).left(16);
    // Without the size check, a missing or short file would pass the next line just by being
    // different.
    QCOMPARE(head.size(), 16);
    // A plain SQLite file begins with these 15 characters and a zero byte. The explicit length 16
    // keeps that zero byte in the comparison.
    QVERIFY(head != QByteArray("SQLite format 3\0", 16));

    SettingsStore store;
    store.setDatabase(folder.file(QStringLiteral("data.000")), shippedPassword());
    // The loader needs these numbers to convert: volumes, column width, chosen indexes.
    const struct { const char *column; int id; const char *value; } expected[] = {
        {"set_1", 5, "1"}, {"set_1", 6, "1"}, {"set_1", 7, "1"}, {"set_1", 8, "1"},
        {"set_2", 1, "80"}, {"set_2", 2, "40"}, {"set_2", 4, "0"}, {"set_2", 6, "0"},
        {"set_2", 8, "0"}, {"set_2", 9, "1"}, {"set_3", 6, "70"}, {"set_3", 7, ""},
        {"set_3", 8, ""}, {"set_3", 9, ""},
    };
    // A failed read also gives empty text, so the three empty cells prove little alone. The filled
    // ones, such as "80" in set_2 of row 1, show that the file really opened.
    for (const auto &cell : expected)
        QCOMPARE(store.read(QString::fromLatin1(cell.column), kTable, QString::number(cell.id)),
                 QString::fromLatin1(cell.value));
    // The password the program tries when urokomer.ini gives none is the one of the template.
    SettingsStore byDefault;
    // The earlier reads used the password from the test helper, this one uses the program's own.
    // Calling open directly gives an error text, where read would only return an empty string.
    byDefault.setDatabase(folder.file(QStringLiteral("data.000")), ProgramConfig::shippedDatabasePassword());
    QString error;
    QVERIFY2(byDefault.open(&error), qPrintable(error));
}

void TestSettings::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("cyrillic") << QStringLiteral("Школа №5 «Звонок»");
    QTest::newRow("apostrophes") << QStringLiteral("it's ''quoted'' \"too\"");
    // If the value were pasted into the statement, its quote and bracket could end the literal and
    // the rest would run as SQL. It must come back as ordinary text.
    QTest::newRow("sql-looking") << QStringLiteral("'); DROP TABLE Setting; --");
    // QString treats null and empty as equal, so this row passes whichever of the two the store
    // returns.
    QTest::newRow("empty") << QString();
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb");
}

void TestSettings::roundTrip()
{
    QFETCH(QString, value);
    TestProgramFolder folder;
    SettingsStore store;
    store.setDatabase(folder.file(QStringLiteral("data.000")), shippedPassword());
    QString error;
    // The argument orders differ: write takes table, column, value, id, while read takes column,
    // table, id. All are strings, so a mix-up still compiles.
    QVERIFY2(store.write(kTable, QStringLiteral("set_1"), value, QStringLiteral("3"), &error), qPrintable(error));
    QCOMPARE(store.read(QStringLiteral("set_1"), kTable, QStringLiteral("3")), value);

    // A second connection sees the stored value: it is on disk, not in a cache.
    SettingsStore again;
    again.setDatabase(folder.file(QStringLiteral("data.000")), shippedPassword());
    QCOMPARE(again.read(QStringLiteral("set_1"), kTable, QStringLiteral("3")), value);
    // A cell that was not written must keep its template value, so the write touched neither other
    // rows nor the table itself.
    QCOMPARE(again.read(QStringLiteral("set_2"), kTable, QStringLiteral("1")), QStringLiteral("80"));
}

void TestSettings::readsThatYieldEmpty_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("id");
    // The cell is empty only because the test first sets it to NULL with raw SQL.
    QTest::newRow("NULL cell") << QStringLiteral("set_1") << QStringLiteral("1");
    QTest::newRow("id not a number") << QStringLiteral("set_2") << QStringLiteral("x");
    QTest::newRow("missing row") << QStringLiteral("set_2") << QStringLiteral("10");
    // SQLite may take an unknown name in double quotes for a string literal, and a query could
    // then return the text "set_9" instead of failing.
    QTest::newRow("unknown column") << QStringLiteral("set_9") << QStringLiteral("1");
    // Pasted in unescaped, the quote would close the column name and the dashes would comment out
    // the WHERE part, so the query would return a real cell.
    QTest::newRow("column with a quote") << QStringLiteral("set_2\" from Setting --") << QStringLiteral("1");
}

void TestSettings::readsThatYieldEmpty()
{
    QFETCH(QString, column);
    QFETCH(QString, id);
    TestProgramFolder folder;
    const QString db = folder.file(QStringLiteral("data.000"));
    QVERIFY(execRaw(db, shippedPassword(), "UPDATE Setting SET set_1 = NULL WHERE id = 1"));
    SettingsStore store;
    store.setDatabase(db, shippedPassword());
    QCOMPARE(store.read(column, kTable, id), QString());
    // The same store still answers good reads afterwards.
    QCOMPARE(store.read(QStringLiteral("set_2"), kTable, QStringLiteral("2")), QStringLiteral("40"));
}

void TestSettings::writeToMissingRowChangesNothing()
{
    TestProgramFolder folder;
    SettingsStore store;
    store.setDatabase(folder.file(QStringLiteral("data.000")), shippedPassword());
    const QStringList before = allCells(store);
    QString error;
    // An UPDATE that matches no row is not an error in SQL, so success is expected here even
    // though row 10 does not exist.
    QVERIFY(store.write(kTable, QStringLiteral("set_1"), QStringLiteral("new"), QStringLiteral("10"), &error));
    QCOMPARE(allCells(store), before);
}

void TestSettings::writeWithBadIdOrNameFails()
{
    TestProgramFolder folder;
    SettingsStore store;
    store.setDatabase(folder.file(QStringLiteral("data.000")), shippedPassword());
    const QStringList before = allCells(store);
    QString error;
    // An id that is not a number must be reported. Turned silently into 0, it would match no row
    // and look like the success of a missing row.
    QVERIFY(!store.write(kTable, QStringLiteral("set_1"), QStringLiteral("v"), QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());
    // Cleared so that the next check cannot pass on the message left by the first failure.
    error.clear();
    // Unescaped, this name would turn the statement into an UPDATE without WHERE and put 'v' in
    // set_1 of every row. The comparison below would reveal that.
    QVERIFY(!store.write(kTable, QStringLiteral("set_1\" = 'v' --"), QStringLiteral("v"), QStringLiteral("1"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(allCells(store), before);
}

void TestSettings::templateCopiedOnlyWhenMissing()
{
    TestProgramFolder folder;
    const QString templ = folder.file(QStringLiteral("data.000"));
    const QString db = folder.file(QStringLiteral("data.bcs"));

    SettingsStore::copyTemplateIfMissing(templ, db);
    QCOMPARE(folder.readFile(QStringLiteral("data.bcs")), folder.readFile(QStringLiteral("data.000")));

    // An existing database stays, even when the template is newer.
    folder.writeFile(QStringLiteral("data.bcs"), "the user's settings");
    QVERIFY(execRaw(templ, shippedPassword(), "UPDATE Setting SET set_2 = '99' WHERE id = 1"));
    SettingsStore::copyTemplateIfMissing(templ, db);
    QCOMPARE(folder.readFile(QStringLiteral("data.bcs")), QByteArray("the user's settings"));

    // No template: nothing is made, nothing is reported.
    TestProgramFolder empty(TestProgramFolder::Empty);
    SettingsStore::copyTemplateIfMissing(empty.file(QStringLiteral("data.000")), empty.file(QStringLiteral("data.bcs")));
    QVERIFY(!QFile::exists(empty.file(QStringLiteral("data.bcs"))));
}

void TestSettings::badDatabaseFiles_data()
{
    // The values "template" and "truncated" are markers that the test replaces with real file
    // contents; other non-empty values are written as they are.
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("plainSqlite");
    QTest::newRow("wrong password") << QByteArray("template") << QStringLiteral("not-the-password") << false;
    QTest::newRow("no password") << QByteArray("template") << QString() << false;
    QTest::newRow("garbage file") << QByteArray(4096, '\x5a') << shippedPassword() << false;
    QTest::newRow("truncated template") << QByteArray("truncated") << shippedPassword() << false;
    QTest::newRow("unencrypted foreign database") << QByteArray() << shippedPassword() << true;
    QTest::newRow("missing file") << QByteArray() << shippedPassword() << false;
}

void TestSettings::badDatabaseFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QFETCH(bool, plainSqlite);
    TestProgramFolder folder;
    const QString db = folder.file(QStringLiteral("data.bcs"));
    // The markers are tested first, then literal content, then the plain database. A row that
    // matches no branch leaves data.bcs missing.
    if (content == "template")
        QFile::copy(folder.file(QStringLiteral("data.000")), db);
    else if (content == "truncated")
        folder.writeFile(QStringLiteral("data.bcs"), folder.readFile(QStringLiteral("data.000")).left(1500));
    else if (!content.isEmpty())
        folder.writeFile(QStringLiteral("data.bcs"), content);
    else if (plainSqlite)
        QVERIFY(execRaw(db, QString(), "CREATE TABLE Setting (id INTEGER, set_1 TEXT); INSERT INTO Setting VALUES (5, '1');"));
    const QByteArray before = folder.readFile(QStringLiteral("data.bcs"));

    SettingsStore store;
    store.setDatabase(db, password);
    // Row 5 holds "1" in both the template and the foreign database, so an empty answer means the
    // file was refused, not that the cell was blank.
    QCOMPARE(store.read(QStringLiteral("set_1"), kTable, QStringLiteral("5")), QString());
    QString error;
    QVERIFY(!store.write(kTable, QStringLiteral("set_1"), QStringLiteral("0"), QStringLiteral("5"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(folder.readFile(QStringLiteral("data.bcs")), before);
    // For the missing file, neither the read nor the write may create one, although SQLite by
    // default creates a database it cannot find.
    QCOMPARE(QFile::exists(db), !before.isEmpty());
}

void TestSettings::readOnlyDatabaseRefusesWrites()
{
    TestProgramFolder folder;
    const QString db = folder.file(QStringLiteral("data.000"));
    SettingsStore store;
    store.setDatabase(db, shippedPassword());
    QCOMPARE(store.read(QStringLiteral("set_2"), kTable, QStringLiteral("1")), QStringLiteral("80"));
    // Close the connection, make the file read-only, then open it afresh.
    store.setDatabase(db, shippedPassword());
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile probe(db);
    // Some accounts, such as root, can write despite the permissions. The refusal cannot be tested
    // there, so the test is skipped.
    if (probe.open(QIODevice::ReadWrite))
        QSKIP("running with rights that ignore read-only files");
    QCOMPARE(store.read(QStringLiteral("set_2"), kTable, QStringLiteral("1")), QStringLiteral("80"));
    QString error;
    QVERIFY(!store.write(kTable, QStringLiteral("set_2"), QStringLiteral("1"), QStringLiteral("1"), &error));
    QVERIFY(!error.isEmpty());
    // The refused write must leave the old value in place and the store still able to read.
    QCOMPARE(store.read(QStringLiteral("set_2"), kTable, QStringLiteral("1")), QStringLiteral("80"));
}

void TestSettings::failedWriteInWindowShowsErrorAndGoesOn()
{
    // A database that refuses every change (an unreadable one runs on the template instead).
    TestProgramFolder folder;
    const QString db = folder.file(QStringLiteral("data.bcs"));
    QVERIFY(QFile::copy(folder.file(QStringLiteral("data.000")), db));
    // The trigger is stored in the database file, so it also acts on the program's own connection.
    // It aborts each UPDATE that reaches a row of Setting, while reads go on working.
    QVERIFY(execRaw(db, shippedPassword(),
                    "CREATE TRIGGER refuse BEFORE UPDATE ON Setting BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    Program program(folder.path());
    program.onEnd = [] {};
    program.start();
    closeErrors(); // what the start could not store
    // Taken after the start, so the comparison at the end covers only the write made below.
    const QByteArray before = folder.readFile(QStringLiteral("data.bcs"));
    QVERIFY(!before.isEmpty());

    QCOMPARE(program.settings.store().read(QStringLiteral("set_2"), kTable, QStringLiteral("1")), QStringLiteral("80"));
    QVERIFY(!program.settings.writeCell(kTable, QStringLiteral("set_2"), QStringLiteral("5"), QStringLiteral("1")));

    // The report is still visible after writeCell has returned, so it is looked up among the open
    // windows by object name. Reports closed earlier are passed over because they are no longer
    // visible.
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ErrorReport") && w->isVisible())
            box = qobject_cast<QMessageBox *>(w);
    QVERIFY(box);
    QVERIFY(!box->text().isEmpty());
    box->close();
    QCOMPARE(folder.readFile(QStringLiteral("data.bcs")), before);
    QVERIFY(!program.isEnding());
}

// Returns the result of qExec, which is 0 when all tests pass. The last test shows windows, so a
// QApplication must exist before this call.
int runSettingsTests(int argc, char **argv)
{
    TestSettings tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_settings.moc"
