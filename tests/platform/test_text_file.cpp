// The program's files: the save helper on a real full disk, the refusal of an unknown code
// page, the size bound of a read and the removal of what interrupted saves left behind.

#include "full_disk.h"

#include "files/text_file.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestTextFile final : public QObject {
    Q_OBJECT

private slots:
    void fullDiskKeepsTheFileAsItWas_data();
    void fullDiskKeepsTheFileAsItWas();
    void unknownCodepageWritesNothing();
    void readRefusesFilesOverTheBound_data();
    void readRefusesFilesOverTheBound();
    void staleSaveFilesAreRemoved();
};

void TestTextFile::fullDiskKeepsTheFileAsItWas_data()
{
    QTest::addColumn<QByteArray>("before"); // "" for no file
    QTest::addColumn<bool>("asLines");      // through writeTextLines rather than the bytes helper
    QTest::newRow("small text over a file") << QByteArray("old\r\n") << false;
    QTest::newRow("scheme lines over a file") << QByteArray("8:30:\r\n") << true;
    QTest::newRow("new file") << QByteArray() << false;
}

// A small text only fills the write buffer, so the full disk shows when the buffer is flushed.
void TestTextFile::fullDiskKeepsTheFileAsItWas()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, asLines);
    FullDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.file(QStringLiteral("spisok.ini"));
    if (!before.isEmpty())
        writeRaw(path, before);
    QVERIFY(disk.fill());

    QString error;
    const QStringList lines{QStringLiteral("Уроки закончились."), QStringLiteral("Основное")};
    const bool written = asLines ? writeTextLines(path, lines, QStringLiteral("windows-1251"), &error)
                                 : writeFileWhole(path, QByteArray(200, 'n'), &error);
    QVERIFY(!written);
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QFileInfo::exists(path), !before.isEmpty());
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files).size(), before.isEmpty() ? 0 : 1); // no temporary file left

    // With room again the same write goes through: the disk was what failed.
    disk.makeRoom();
    QVERIFY2(writeFileWhole(path, QByteArray(200, 'n'), &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray(200, 'n'));
}

void TestTextFile::unknownCodepageWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("spisok.ini"));
    writeRaw(path, "old\r\n");
    QString error;
    QVERIFY(!writeTextLines(path, {QStringLiteral("Основное")}, QStringLiteral("windows-9999"), &error));
    QVERIFY2(error.contains(QStringLiteral("\"windows-9999\"")) && error.contains(QStringLiteral("urokomer.ini")),
             qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("old\r\n"));
    QVERIFY(!isKnownCodepage(QStringLiteral("windows-9999")));
    QVERIFY(isKnownCodepage(QStringLiteral("windows-1251")));
}

void TestTextFile::readRefusesFilesOverTheBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the bound") << kMaxTextFileBytes << true;
    QTest::newRow("one byte over") << kMaxTextFileBytes + 1 << false;
}

void TestTextFile::readRefusesFilesOverTheBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Основное.ini"));
    writeRaw(path, QByteArray(size, ':'));
    QString error;
    QCOMPARE(readTextLines(path, QStringLiteral("windows-1251"), &error).has_value(), read);
    if (!read)
        QVERIFY2(error.contains(path) && error.contains(QStringLiteral("1 МБ")), qPrintable(error));
}

void TestTextFile::staleSaveFilesAreRemoved()
{
    QTemporaryDir dir;
    const QStringList stale{QStringLiteral("spisok.ini.aB3xYz"), QStringLiteral("data.bcs.Q1w2E3"),
                            QStringLiteral("Основное.ini.000000")};
    const QStringList kept{QStringLiteral("spisok.ini"), QStringLiteral("Основное.ini"),
                           QStringLiteral("data.bcs"), QStringLiteral("notes.txt.aB3xYz"),
                           QStringLiteral("spisok.ini.aB3x")};
    for (const QString &name : stale + kept)
        writeRaw(dir.filePath(name), "x");
    removeStaleSaveFiles(dir.path());
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_text_file.moc"
