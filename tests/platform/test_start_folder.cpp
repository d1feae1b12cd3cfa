// The folder the program works in: the decision as a table, the same decision on real folders
// (the user's own folder of the installed program made on the first start and kept after it),
// and the real program started where it finds nothing.

#include "immutable_folder.h"

#include "platform/start_folder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Checks which folder the program chooses to work in, at three levels that build on each other.
// First the choice is checked as a pure function of five yes/no facts, then through
// resolveStartFolder on folders laid out in a temporary directory, and last by running the real
// binary and reading what it prints. The disk tests build their layout with the helpers below,
// resolve the folder, and then look at the returned path, the message and what is left on disk. No
// test shares state with another, since folders and messages are local to each function.
Q_DECLARE_METATYPE(StartFolderChoice)

namespace {

// Creates missing parent folders first, so callers can pass nested names, and replaces a file that
// already exists. A failed QVERIFY leaves only this helper: the test is marked failed but its
// caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// A file that cannot be opened yields "<missing>" and not an empty array, so a comparison that
// fails tells a lost file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// An installed program folder as the package lays it out: read-only files, the executables,
// the marker, the school server's sample.
void makeInstalledFolder(const QString &own)
{
    // Each file holds "installed " plus its own relative name, so a copy can be traced to its
    // source: local/spisok.ini holds "installed local/spisok.ini". The names go through fromUtf8
    // because one of them is Cyrillic.
    for (const char *name : {"data.000", "urokomer.ini", "logo.ico", "sound/1/begin/b1.mp3", "local/spisok.ini",
                             "local/Демо.ini", "installed.txt", "server-sample/zvonok/spisok.ini"})
        writeFile(own + QLatin1Char('/') + QString::fromUtf8(name), "installed " + QByteArray(name));
    // The execute bits set here also steer the loop below, which passes over executable files.
    for (const char *name : {"urokomer", "urokomer-server"}) {
        const QString program = own + QLatin1Char('/') + QString::fromLatin1(name);
        writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                           | QFile::ExeOther);
    }
    // Permissions are taken away only once everything is written, as a read-only file could not be
    // opened for writing again by an ordinary user. The folders themselves stay writable, so the
    // temporary directory can still be removed.
    QDirIterator it(own, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!QFileInfo(file).isExecutable())
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

} // namespace

class TestStartFolder final : public QObject {
    Q_OBJECT

private slots:
    // A slot ending in _data supplies the rows for the slot of the same name without the ending,
    // which Qt Test then runs once per row.
    void decision_data();
    void decision();
    void onDisk_data();
    void onDisk();
    void firstStartFillsTheUserFolder();
    void userFolderThatCannotBeMade_data();
    void userFolderThatCannotBeMade();
    void programEndsWithOneMessageWhereItFindsNothing();
};

void TestStartFolder::decision_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("currentInstalled");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("user");
    // An enum can be a column only because it is declared as a metatype at the top.
    QTest::addColumn<StartFolderChoice>("expected");
    using C = StartFolderChoice;
    QTest::newRow("current folder with data") << true << false << false << false << false << C::Current;
    QTest::newRow("current and program folder with data") << true << false << true << false << false << C::Current;
    QTest::newRow("program folder with data") << false << false << true << false << false << C::Own;
    QTest::newRow("neither") << false << false << false << false << false << C::NotFound;
    // Differs from the row above in the user flag alone, and the answer stays NotFound: without
    // the installed marker a user folder is not considered.
    QTest::newRow("neither, a user folder is no reason") << false << false << false << false << true << C::NotFound;
    QTest::newRow("installed, first start") << false << false << true << true << false << C::UserFirstStart;
    QTest::newRow("installed, user folder there") << false << false << true << true << true << C::User;
    QTest::newRow("installed, started in a folder with data") << true << false << true << true << true << C::Current;
    // With the template gone, an existing user folder is still enough. The last row clears only
    // the user flag, and then there is nothing to work in or to fill from.
    QTest::newRow("installed without template, user folder there") << false << false << false << true << true << C::User;
    // Here the current folder has data but is itself the installed one, so it is not taken as
    // Current. With no user folder yet, the answer is the same as for a first start from
    // elsewhere.
    QTest::newRow("installed, started inside the installed folder") << true << true << true << true << false
                                                                    << C::UserFirstStart;
    QTest::newRow("installed without template, no user folder") << false << false << false << true << false << C::NotFound;
}

void TestStartFolder::decision()
{
    QFETCH(bool, current);
    QFETCH(bool, currentInstalled);
    QFETCH(bool, own);
    QFETCH(bool, installed);
    QFETCH(bool, user);
    QFETCH(StartFolderChoice, expected);
    // The braces fill the struct by position. All five values are bool, so a changed field order
    // would still compile and only shift the meaning of the table's columns.
    QCOMPARE(chooseStartFolder({current, currentInstalled, own, installed, user}), expected);
}

void TestStartFolder::onDisk_data()
{
    QTest::addColumn<QStringList>("currentFiles");
    QTest::addColumn<QStringList>("ownFiles");
    QTest::addColumn<QString>("expected"); // current, own, user or "" (the message)
    // Both folders hold data here, so the row also shows that the current one wins.
    QTest::newRow("current folder with data.bcs") << QStringList{"data.bcs"} << QStringList{"data.000"} << "current";
    QTest::newRow("current folder with data.000") << QStringList{"data.000"} << QStringList{} << "current";
    // A lone local/spisok.ini does not make the current folder one with data, so the search moves
    // on to the program folder.
    QTest::newRow("program folder with data") << QStringList{"local/spisok.ini"} << QStringList{"data.bcs"} << "own";
    // Both folders exist and are not empty, yet neither music nor urokomer.ini counts as data.
    QTest::newRow("neither") << QStringList{"music/a.mp3"} << QStringList{"urokomer.ini"} << "";
    QTest::newRow("installed, first start") << QStringList{} << QStringList{"data.000", "installed.txt"} << "user";
}

void TestStartFolder::onDisk()
{
    QFETCH(QStringList, currentFiles);
    QFETCH(QStringList, ownFiles);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // These are only paths so far. The user folder is deliberately not created below, so finding
    // it later means that resolveStartFolder made it.
    const StartFolders folders{root.filePath(QStringLiteral("cwd")), root.filePath(QStringLiteral("own")),
                               root.filePath(QStringLiteral("home/.local/share/urokomer"))};
    // Made explicitly because some rows list no files for one of the two folders, and writeFile
    // would then never create it.
    QDir().mkpath(folders.current);
    QDir().mkpath(folders.own);
    for (const QString &file : currentFiles)
        writeFile(folders.current + QLatin1Char('/') + file, "x");
    for (const QString &file : ownFiles)
        writeFile(folders.own + QLatin1Char('/') + file, "x");

    QString message;
    const QString folder = resolveStartFolder(folders, &message);
    const QMap<QString, QString> named{{"current", folders.current}, {"own", folders.own}, {"user", folders.user}};
    // The empty expected value is not a key of the map, so value() gives an empty string: the row
    // "neither" expects an empty path.
    QCOMPARE(folder, named.value(expected));
    if (expected.isEmpty()) {
        // One message naming both folders it looked in; nothing made anywhere.
        QVERIFY2(message.contains(folders.current) && message.contains(folders.own), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("data.bcs")));
        // The listing is top level only and matches the single failing row, whose one current file
        // is music/a.mp3. Another such row with different files would need its own expectation.
        QCOMPARE(QDir(folders.current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"music"});
        QVERIFY(!QFileInfo::exists(folders.user));
    } else {
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }
    // In the rows that settle on the current or program folder, the user folder must not appear as
    // a side effect.
    if (expected != QLatin1String("user"))
        QVERIFY(!QFileInfo::exists(folders.user));
}

void TestStartFolder::firstStartFillsTheUserFolder()
{
    QTemporaryDir root;
    // The home folder doubles as the current one and holds no data, so the decision falls through
    // to the installed program.
    const StartFolders folders{root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("opt/urokomer")),
                               root.filePath(QStringLiteral("home/.local/share/urokomer"))};
    QDir().mkpath(folders.current);
    makeInstalledFolder(folders.own);

    // Empty home: the folder is made and filled with the program folder's files, without the
    // executables, the marker and the server's sample; the user's copies can be changed.
    QString message;
    QCOMPARE(resolveStartFolder(folders, &message), folders.user);
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QDirIterator it(folders.user, QDir::Files, QDirIterator::Subdirectories);
    QStringList copied;
    while (it.hasNext())
        copied << QDir(folders.user).relativeFilePath(it.next());
    // QDirIterator promises no order. The expected list must therefore be written in QString's
    // sort order, where Latin letters come before Cyrillic: local/spisok.ini, then local/Демо.ini.
    copied.sort();
    QCOMPARE(copied, (QStringList{"data.000", "local/spisok.ini", "local/Демо.ini", "logo.ico",
                                  "sound/1/begin/b1.mp3", "urokomer.ini"}));
    QCOMPARE(readFile(folders.user + QStringLiteral("/local/spisok.ini")), QByteArray("installed local/spisok.ini"));
    // The installed originals are read-only, so the copies need write permission of their own;
    // rewriting the list further down depends on it.
    QVERIFY(QFileInfo(folders.user + QStringLiteral("/local/spisok.ini")).isWritable());

    // The user's work since; a later start keeps it and adds nothing back.
    writeFile(folders.user + QStringLiteral("/data.bcs"), "my settings");
    writeFile(folders.user + QStringLiteral("/local/spisok.ini"), "my list");
    // The deleted sample is the probe: it still exists in the template, so a second fill would
    // bring it back.
    QVERIFY(QFile::remove(folders.user + QStringLiteral("/local/Демо.ini")));
    QCOMPARE(resolveStartFolder(folders, &message), folders.user);
    QCOMPARE(readFile(folders.user + QStringLiteral("/data.bcs")), QByteArray("my settings"));
    QCOMPARE(readFile(folders.user + QStringLiteral("/local/spisok.ini")), QByteArray("my list"));
    QVERIFY(!QFileInfo::exists(folders.user + QStringLiteral("/local/Демо.ini")));

    // A folder left without its settings (a fill cut short) is filled again, around what is there.
    QVERIFY(QFile::remove(folders.user + QStringLiteral("/data.bcs")));
    // Both settings files have to go, as the onDisk rows show either name alone marking a folder
    // as having data.
    QVERIFY(QFile::remove(folders.user + QStringLiteral("/data.000")));
    QCOMPARE(resolveStartFolder(folders, &message), folders.user);
    // The changed list survives the refill while the missing data.000 returns with the template's
    // bytes, so existing files are not overwritten.
    QCOMPARE(readFile(folders.user + QStringLiteral("/local/spisok.ini")), QByteArray("my list"));
    QCOMPARE(readFile(folders.user + QStringLiteral("/data.000")), QByteArray("installed data.000"));
}

void TestStartFolder::userFolderThatCannotBeMade_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only home") << "immutable";
    QTest::newRow("a file where the folder should be") << "file";
}

void TestStartFolder::userFolderThatCannotBeMade()
{
    QFETCH(QString, fault);
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const StartFolders folders{home, root.filePath(QStringLiteral("opt/urokomer")),
                               home + QStringLiteral("/.local/share/urokomer")};
    QDir().mkpath(home);
    makeInstalledFolder(folders.own);
    // A plain file at .local stops the path below it from being created, whatever rights the user
    // running the test has.
    if (fault == QLatin1String("file"))
        writeFile(home + QStringLiteral("/.local"), "not a folder");
    // Comes after home is made and the installed folder filled; that folder lies outside home, so
    // its files stay available as a template. Being declared after root, this object is destroyed
    // before root removes the tree.
    const ImmutableFolder readOnly(fault == QLatin1String("immutable") ? home : QString());
    if (fault == QLatin1String("immutable") && !readOnly.ok())
        QSKIP("chattr +i is not available on this file system");

    QString message;
    QCOMPARE(resolveStartFolder(folders, &message), QString());
    QVERIFY2(message.contains(folders.user) && message.contains(QStringLiteral("Программа будет закрыта")),
             qPrintable(message));
    // The failure must not leave a settings file behind, which a later start could mistake for a
    // filled folder.
    QVERIFY(!QFileInfo::exists(folders.user + QStringLiteral("/data.000")));
}

void TestStartFolder::programEndsWithOneMessageWhereItFindsNothing()
{
    // The real program, copied to a folder without data and started from another such folder.
    QTemporaryDir own;
    QTemporaryDir current;
    QTemporaryDir runtime;
    // The binary is copied so that the folder beside it holds nothing else. QFile::copy carries
    // the permissions over, which keeps the copy executable.
    QVERIFY(QFile::copy(QStringLiteral(UROKOMER_BINARY), own.filePath(QStringLiteral("urokomer"))));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Points the data home inside the current folder, so a user folder made by mistake would show
    // up in the listing at the end.
    env.insert(QStringLiteral("XDG_DATA_HOME"), current.filePath(QStringLiteral("data")));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(current.path());
    program.start(own.filePath(QStringLiteral("urokomer")), {});
    QVERIFY(program.waitForStarted());
    QByteArray errors;
    // The condition is evaluated again and again, and each read drains the pipe. Appending to
    // errors keeps a message that arrives in pieces whole.
    QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("data.000"), 10000);
    // The test does not wait for the program to exit by itself. It is killed and reaped before the
    // folders are listed, so nothing can still be writing there.
    program.kill();
    program.waitForFinished();
    const QString text = QString::fromUtf8(errors);
    QVERIFY2(text.contains(current.path()) && text.contains(own.path()), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("Не найдены файлы настроек")), 1);
    // Nothing made where it was started, nor beside the program.
    QCOMPARE(QDir(current.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(own.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"urokomer"});
}

// Returns qExec's count of failed tests, which main adds to the other suite's to form the exit
// code. The QApplication must already exist, and main creates it before calling this.
int runStartFolderTests(int argc, char **argv)
{
    TestStartFolder tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_start_folder.moc"
