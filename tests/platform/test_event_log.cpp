// The log: the lines the program writes for a day's bells (also the warning bell, the bell on
// demand and bells that cannot sound), a scheme moved on to, a failed download and a failed
// settings write; the bound and its rotation; folders that refuse it.

#include "error_reports.h"
#include "fakes.h"
#include "full_disk.h"
#include "immutable_folder.h"
#include "program_folder.h"
#include "scheme_lines.h"
#include "waited_requests.h"
#include "window_controls.h"

#include "files/text_file.h"
#include "log/event_log.h"
#include "log/log_tail.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/program.h"

#include <QFileSystemWatcher>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTcpServer>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The lines of a log file without their time stamps; every line must carry one and be whole.
QStringList linesOf(const QString &path)
{
    const QString text = QString::fromUtf8(readAll(path));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        return {QStringLiteral("<a line cut off>")};
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = stamp.match(line);
        lines << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("<no time stamp> ") + line);
    }
    return lines;
}

// A program on two schemes with a set clock and recording players, logging into its program
// folder or into a folder of its own (so that a program folder made read-only still has its log).
struct LoggedProgram {
    TestProgramFolder folder;
    QTemporaryDir logFolder;
    EventLog log;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    Program program{folder.path()};
    QDate day = QDate(2026, 12, 21); // a Monday

    enum LogPlace { OwnLogFolder, ProgramFolder };
    explicit LoggedProgram(LogPlace place = OwnLogFolder)
        : log(place == ProgramFolder ? folder.path() : logFolder.path())
    {
        const QString codepage = QStringLiteral("windows-1251");
        QString error;
        QDir().mkpath(folder.file(QStringLiteral("local")));
        writeTextLines(folder.file(QStringLiteral("local/spisok.ini")),
                       {QString(), QString(), QStringLiteral("---"), QString(), QString(), QStringLiteral("---"),
                        QStringLiteral("Первая"), QStringLiteral("Вторая")},
                       codepage, &error);
        writeTextLines(folder.file(QStringLiteral("local/Первая.ini")),
                       schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}}}), codepage, &error);
        writeTextLines(folder.file(QStringLiteral("local/Вторая.ini")), schemeLines({{1, {{11, 0, 45, 0}}}}),
                       codepage, &error);
        for (const char *file : {"sound/1/begin/b1.mp3", "sound/1/peremena/p1.mp3", "sound/1/end/e1.mp3",
                                 "sound/2/begin.mp3", "sound/2/peremena.mp3", "sound/2/end.mp3"})
            folder.writeFile(QString::fromLatin1(file), "mp3");
        program.clock = clock;
        program.makeMediaPlayer = players.factory();
        program.randomIndex = [](int) { return 0; };
        program.onEnd = [] {};
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 0))); // a Monday
        program.start();
    }

    // Ticks every second from h:m:s.zzz of `day` for `seconds` seconds.
    void run(int h, int m, int s, int seconds, int ms = 0)
    {
        clock->set(QDateTime(day, QTime(h, m, s, ms)));
        for (int i = 0; i < seconds; ++i) {
            program.bellClock->tick();
            QCoreApplication::processEvents(); // what the player found out comes in
            clock->advanceSeconds(1);
        }
    }
    QString sound(const char *relative) const { return folder.path() + QLatin1Char('/') + QString::fromLatin1(relative); }
    QStringList lines()
    {
        log.flush();
        return linesOf(log.fileName());
    }
};

} // namespace

class TestEventLog final : public QObject {
    Q_OBJECT

private slots:
    void aDaysBells();
    void warningBellAndBellOnDemand();
    void bellThatCannotSound_data();
    void bellThatCannotSound();
    void brokenVoicesGiveWay();
    void failedDownloadWithoutCredentials();
    void failedSettingsWrite();
    void logButtonShowsTheLogAndFollowsIt();
    void viewerButtonTellsWhenItCannotOpen_data();
    void viewerButtonTellsWhenItCannotOpen();
    void rotatesAtTheBound();
    void tailFollowsTheLogAcrossItsRotation();
    void folderThatCannotBeWritten_data();
    void folderThatCannotBeWritten();
    void fullDiskDropsLinesWholeAndRecovers();
};

void TestEventLog::aDaysBells()
{
    LoggedProgram p;
    const QString first = p.folder.file(QStringLiteral("local/Первая.ini"));
    QCOMPARE(p.lines().filter(QStringLiteral("scheme ")).value(0), QStringLiteral("scheme загружена схема ") + first);

    control<QCheckBox>(p.program.settingsWindow(), "inTurnBox")->setChecked(true); // schemes in turn
    p.run(8, 29, 58, 5);
    p.run(9, 14, 59, 3, 250); // this tick comes 250 ms into its second
    p.run(9, 24, 58, 5);
    p.run(10, 9, 58, 5);
    const QStringList bells = p.lines().filter(QStringLiteral("bell "));
    QCOMPARE(bells, (QStringList{
        "bell 08:30 начало урока, файл " + p.sound("sound/1/begin/b1.mp3") + ", запущен через 0 мс после звонка",
        "bell 09:15 перемена, файл " + p.sound("sound/1/peremena/p1.mp3") + ", запущен через 250 мс после звонка",
        "bell 09:25 начало урока, файл " + p.sound("sound/1/begin/b1.mp3") + ", запущен через 0 мс после звонка",
        "bell 10:10 окончание уроков, файл " + p.sound("sound/1/end/e1.mp3") + ", запущен через 0 мс после звонка"}));
    // The end of lessons moved on to the second scheme, and that scheme's load follows.
    const QStringList tail = p.lines().mid(p.lines().indexOf(bells.last()) + 1);
    QCOMPARE(tail.mid(0, 2), (QStringList{QStringLiteral("scheme уроки окончены, переход к схеме 2 списка"),
                                          "scheme загружена схема " + p.folder.file(QStringLiteral("local/Вторая.ini"))}));
}

// The warning bell and "Подать звонок" are sounds of the clock too, logged as the bells are.
void TestEventLog::warningBellAndBellOnDemand()
{
    LoggedProgram p;
    p.folder.writeFile(QStringLiteral("sound/3/warning.mp3"), "mp3");
    p.program.config.warningOn = true; // 5 minutes before each lesson
    p.program.config.warningMinutes = 5;
    p.program.config.warningFile = QStringLiteral("warning.mp3");
    p.run(8, 24, 58, 3);
    p.clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 27, 10, 40)));
    p.program.bellClock->ringBellNow();
    QCOMPARE(p.lines().filter(QStringLiteral("bell ")),
             (QStringList{"bell 08:25 предупреждение, файл " + p.sound("sound/3/warning.mp3")
                              + ", запущен через 0 мс после звонка",
                          "bell 08:27 звонок по кнопке, файл " + p.sound("sound/1/begin/b1.mp3")
                              + ", запущен через 0 мс после звонка"}));
}

// Without a player that can run or an output to play to, nothing is heard: the log says that
// the bell did not sound and why, never that it started, and one message a day names the cause.
void TestEventLog::bellThatCannotSound_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("why"); // in the log
    QTest::addColumn<QString>("told"); // in the message
    QTest::newRow("no output") << int(MediaPlayer::Failure::Output)
                               << QStringLiteral("нет звукового сервера или устройства вывода")
                               << QStringLiteral("нет звукового сервера");
    QTest::newRow("no sound helper") << int(MediaPlayer::Failure::Player)
                                     << QStringLiteral("программа воспроизведения звука urokomer_sound не запускается")
                                     << QStringLiteral("urokomer_sound");
}

void TestEventLog::bellThatCannotSound()
{
    QFETCH(int, cause);
    QFETCH(QString, why);
    QFETCH(QString, told);
    closeErrors();
    LoggedProgram p;
    p.players.made.at(0)->cannotSound = MediaPlayer::Failure(cause);
    p.run(8, 29, 50, 12);
    p.run(9, 14, 55, 8);
    const QString silent = QStringLiteral(", не прозвучал: ") + why;
    QCOMPARE(p.lines().filter(QStringLiteral("bell ")),
             (QStringList{"bell ошибка: 08:30 начало урока, файл " + p.sound("sound/1/begin/b1.mp3") + silent,
                          "bell ошибка: 09:15 перемена, файл " + p.sound("sound/1/peremena/p1.mp3") + silent}));
    const QStringList shown = shownErrors();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(told), qPrintable(shown.first()));
    closeErrors();
    // Another day it is told again.
    p.day = p.day.addDays(7);
    p.run(8, 0, 0, 1);
    p.run(8, 29, 50, 12);
    QCOMPARE(p.lines().filter(QStringLiteral("не прозвучал")).size(), 3);
    QCOMPARE(shownErrors().size(), 1);
}

// A voice that does not decode gives way, before the bell's second, to the next file of the
// event, then to the bell of sound/2, then to the built-in bell: the one that plays is logged.
void TestEventLog::brokenVoicesGiveWay()
{
    closeErrors();
    LoggedProgram p;
    RecordingPlayer &player = *p.players.made.at(0);
    player.unplayable = {p.sound("sound/1/begin/b1.mp3")};
    p.run(8, 29, 50, 12);
    player.unplayable << p.sound("sound/1/peremena/p1.mp3") << p.sound("sound/2/peremena.mp3");
    p.run(9, 14, 55, 8);
    QCOMPARE(player.played, (QStringList{p.sound("sound/2/begin.mp3"), MediaPlayer::builtInBell()}));
    const QStringList bells = p.lines().filter(QStringLiteral("bell "));
    QCOMPARE(bells.filter(QStringLiteral("запущен")),
             (QStringList{"bell 08:30 начало урока, файл " + p.sound("sound/2/begin.mp3") + ", запущен через 0 мс после звонка",
                          "bell 09:15 перемена, файл " + MediaPlayer::builtInBell() + ", запущен через 0 мс после звонка"}));
    QCOMPARE(bells.filter(QStringLiteral("не воспроизводится")).size(), 3);
    // Each broken file is named once in a message.
    QCOMPARE(shownErrors().size(), 3);
}

void TestEventLog::failedDownloadWithoutCredentials()
{
    LoggedProgram p;
    // A port where nothing listens any more.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    p.program.server().setAccess({QString::number(port), QStringLiteral("schoollogin"), QStringLiteral("s3cret-pass")});
    const QString url = QStringLiteral("http://127.0.0.1:%1/zvonok/spisok.ini").arg(port);
    QCOMPARE(waited::get(p.program.server(), url), QStringLiteral("*error*"));
    // The same address with credentials in it, as a whole download that failed and one that came.
    const QString withUser = QStringLiteral("http://schoollogin:s3cret-pass@127.0.0.1:%1/zvonok/spisok.ini").arg(port);
    logDownload(withUser, std::optional<QString>());
    logDownload(withUser, std::optional<QString>(QStringLiteral("abc")));
    const QStringList downloads = p.lines().filter(QStringLiteral("download"));
    QCOMPARE(downloads, (QStringList{"download ошибка: " + url + ": сервер не ответил или запрос не удался",
                                     "download ошибка: " + url
                                         + ": не получен целиком (нет ответа, ошибка или файла нет на сервере)",
                                     "download " + url + ": получен, знаков: 3"}));
    const QByteArray all = readAll(p.log.fileName());
    QVERIFY(!all.contains("s3cret-pass") && !all.contains("schoollogin"));
    QVERIFY(!all.contains(QByteArray("schoollogin:s3cret-pass").toBase64()));
}

void TestEventLog::failedSettingsWrite()
{
    LoggedProgram p;
    const QString database = p.folder.file(QStringLiteral("data.bcs"));
    // Immutable file and folder refuse the write even to root.
    const ImmutableFolder file(database);
    const ImmutableFolder folder(p.folder.path());
    if (!file.ok() || !folder.ok())
        QSKIP("chattr +i is not available on this file system");
    control<QCheckBox>(p.program.settingsWindow(), "musicBox")->setChecked(true);
    const QStringList settings = p.lines().filter(QStringLiteral("settings "));
    QCOMPARE(settings.size(), 1);
    QVERIFY2(settings[0].startsWith(QStringLiteral("settings ошибка: настройка «Музыка во время перемены» не сохранена: ")),
             qPrintable(settings[0]));
    QVERIFY2(settings[0].contains(QStringLiteral("не сохранена: ")), qPrintable(settings[0]));
    closeErrors();
}

namespace {

// The last line the log window shows.
QString lastShownLine(QWidget &window)
{
    const QString text = control<QPlainTextEdit>(window, "logText")->toPlainText();
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

} // namespace

void TestEventLog::logButtonShowsTheLogAndFollowsIt()
{
    LoggedProgram p(LoggedProgram::ProgramFolder);
    SettingsWindow &settings = p.program.settingsWindow();
    QCOMPARE(control<QPushButton>(settings, "logButton")->parentWidget(), control<QGroupBox>(settings, "otherGroup"));
    QCOMPARE(control<QPushButton>(settings, "logButton")->text(), QStringLiteral("Журнал работы"));
    settings.show();
    QVERIFY(control<QGroupBox>(settings, "otherGroup")->rect().contains(control<QPushButton>(settings, "logButton")->geometry()));

    // The log of the program folder, with what was queued up to the click, the newest line last.
    logStart(p.folder.path());
    QTest::mouseClick(control<QPushButton>(settings, "logButton"), Qt::LeftButton);
    QWidget *shownWindow = settings.findChild<QWidget *>(QStringLiteral("logWindow"));
    QVERIFY2(shownWindow && shownWindow->isVisible(), "the log is shown in a window of the program's own");
    QWidget &window = *shownWindow;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал работы"));
    QPlainTextEdit *text = control<QPlainTextEdit>(window, "logText");
    QVERIFY(text->isReadOnly());
    QVERIFY2(lastShownLine(window).endsWith(QStringLiteral("program запуск, папка программы ")
                                            + QDir::toNativeSeparators(p.folder.path())),
             qPrintable(lastShownLine(window)));
    QCOMPARE(shownError(), QString());

    // Lines the program adds while it is shown come in at the bottom, in view.
    for (int i = 0; i < 60; ++i)
        logDownload(QStringLiteral("http://10.0.0.1:8080/zvonok/%1.ini").arg(i), QStringLiteral("*error*"));
    logEnd();
    p.log.flush();
    QTRY_VERIFY2(lastShownLine(window).endsWith(QStringLiteral("program завершение работы")),
                 qPrintable(lastShownLine(window)));
    QCOMPARE(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());
    QVERIFY(text->verticalScrollBar()->maximum() > 0);

    // Hidden, it watches nothing; shown again, it has what came meanwhile.
    window.close();
    const QFileSystemWatcher *watcher = window.findChild<QFileSystemWatcher *>();
    QVERIFY(watcher && watcher->files().isEmpty() && watcher->directories().isEmpty());
    logStart(QStringLiteral("/again"));
    p.log.flush();
    QTest::mouseClick(control<QPushButton>(settings, "logButton"), Qt::LeftButton);
    QVERIFY(window.isVisible());
    QTRY_VERIFY2(lastShownLine(window).endsWith(QStringLiteral("program запуск, папка программы /again")),
                 qPrintable(lastShownLine(window)));
    QCOMPARE(text->toPlainText().count(QStringLiteral("program завершение работы")), 1);
    window.close();
    settings.hide();
}

void TestEventLog::viewerButtonTellsWhenItCannotOpen_data()
{
    // What `xdg-open` is on the PATH: none, one that finds no viewer, one that opens the file.
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("logThere");
    QTest::addColumn<QString>("told"); // in the message, "" for none
    QTest::newRow("no xdg-open on PATH") << "" << true << "нет программы xdg-open";
    QTest::newRow("xdg-open finds no viewer") << "exit 3" << true << "не нашёл программу для просмотра";
    QTest::newRow("xdg-open opens it") << "opens" << true << "";
    QTest::newRow("no log file") << "opens" << false << "файла нет";
}

void TestEventLog::viewerButtonTellsWhenItCannotOpen()
{
    QFETCH(QString, opener);
    QFETCH(bool, logThere);
    QFETCH(QString, told);
    LoggedProgram p(LoggedProgram::ProgramFolder);
    QTemporaryDir bin;
    const QString opened = bin.filePath(QStringLiteral("opened"));
    if (!opener.isEmpty()) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(opener == QLatin1String("opens") ? "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + "'\n"
                                                      : "#!/bin/sh\n" + opener.toUtf8() + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    const QString log = EventLog::fileIn(p.folder.path());
    logStart(p.folder.path());
    p.log.flush();
    SettingsWindow &settings = p.program.settingsWindow();
    QTest::mouseClick(control<QPushButton>(settings, "logButton"), Qt::LeftButton);
    QWidget *shownWindow = settings.findChild<QWidget *>(QStringLiteral("logWindow"));
    QVERIFY2(shownWindow && shownWindow->isVisible(), "the log is shown in a window of the program's own");
    QWidget &window = *shownWindow;
    if (!logThere)
        QFile::remove(log);
    QTest::mouseClick(control<QPushButton>(window, "openInViewerButton"), Qt::LeftButton);
    if (told.isEmpty()) {
        QTRY_COMPARE(QString::fromUtf8(readAll(opened)), log);
        QTest::qWait(100);
        QCOMPARE(shownError(), QString());
    } else {
        QTRY_VERIFY(!shownError().isEmpty());
        QVERIFY2(shownError().contains(told), qPrintable(shownError()));
        QVERIFY2(shownError().contains(QStringLiteral("«") + QDir::toNativeSeparators(log) + QStringLiteral("»")),
                 qPrintable(shownError()));
        QVERIFY(!QFileInfo::exists(opened));
    }
    closeErrors();
    window.close();
}

void TestEventLog::rotatesAtTheBound()
{
    QTemporaryDir dir;
    const QString older = EventLog::fileIn(dir.path()) + QStringLiteral(".1");
    QStringList written;
    {
        EventLog log(dir.path(), 1000);
        for (int i = 0; i < 100; ++i) {
            written << QStringLiteral("program строка %1").arg(i, 3, 10, QLatin1Char('0'));
            qCInfo(lcProgram).noquote() << written.last().mid(8);
        }
        QVERIFY(log.flush());
    }
    const qint64 size = QFileInfo(EventLog::fileIn(dir.path())).size();
    QVERIFY2(size > 0 && size <= 1000, qPrintable(QString::number(size)));
    QVERIFY2(QFileInfo(older).size() > 900 && QFileInfo(older).size() <= 1000, qPrintable(older));
    QVERIFY(!QFileInfo::exists(older + QStringLiteral(".1")));
    // The two files hold the newest lines whole, in order, the newest last.
    const QStringList kept = linesOf(older) + linesOf(EventLog::fileIn(dir.path()));
    QCOMPARE(kept, written.mid(written.size() - kept.size()));
    QVERIFY(kept.size() > 20);
}

// What the log window reads: every line once, in order, across the moves aside, and a line
// only once it is whole.
void TestEventLog::tailFollowsTheLogAcrossItsRotation()
{
    QTemporaryDir dir;
    const QString file = EventLog::fileIn(dir.path());
    LogTail tail(file);
    QCOMPARE(tail.readNewLines(), QStringList());
    QStringList written;
    QStringList read;
    int restarts = 0;
    {
        EventLog log(dir.path(), 1000);
        for (int i = 0; i < 100; ++i) {
            written << QStringLiteral("program строка %1").arg(i, 3, 10, QLatin1Char('0'));
            qCInfo(lcProgram).noquote() << written.last().mid(8);
            QVERIFY(log.flush());
            bool restarted = false;
            read << tail.readNewLines(&restarted);
            restarts += restarted ? 1 : 0;
        }
    }
    QVERIFY2(restarts >= 3, qPrintable(QString::number(restarts)));
    for (QString &line : read)
        line = line.mid(line.indexOf(QLatin1Char(' '), 11) + 1); // without the time stamp
    QCOMPARE(read, written);

    // A line still being written waits for its end.
    QFile::remove(file);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("2026-12-21 08:00:00.000 program нач");
    out.flush();
    bool restarted = false;
    QCOMPARE(tail.readNewLines(&restarted), QStringList());
    QVERIFY(restarted);
    out.write("ало\nвторая\nтреть");
    out.flush();
    QCOMPARE(tail.readNewLines(), (QStringList{QStringLiteral("2026-12-21 08:00:00.000 program начало"),
                                               QStringLiteral("вторая")}));
}

void TestEventLog::folderThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only folder") << "immutable";
    QTest::newRow("the log's name taken by a folder") << "folder";
    QTest::newRow("folder gone") << "gone";
}

void TestEventLog::folderThatCannotBeWritten()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(EventLog::fileIn(folder)));
    if (fault == QLatin1String("gone"))
        folder += QStringLiteral("/removed");
    const ImmutableFolder readOnly(fault == QLatin1String("immutable") ? folder : QString());
    if (fault == QLatin1String("immutable") && !readOnly.ok())
        QSKIP("chattr +i is not available on this file system");
    {
        EventLog log(folder);
        for (int i = 0; i < 50; ++i)
            logBell(QDateTime::currentDateTime(), QStringLiteral("начало урока"), QStringLiteral("a.mp3"), 0);
        // The lines are dropped, the log is not stuck, and nothing is reported.
        QVERIFY(log.flush());
    }
    QVERIFY(!QFileInfo(EventLog::fileIn(folder)).isFile());
}

void TestEventLog::fullDiskDropsLinesWholeAndRecovers()
{
    FullDisk disk("64k");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    EventLog log(disk.path());
    logStart(QStringLiteral("/before"));
    QVERIFY(log.flush());
    QVERIFY(disk.fill());
    for (int i = 0; i < 200; ++i)
        logDownload(QStringLiteral("http://10.0.0.1:8080/zvonok/%1.ini").arg(i), QStringLiteral("*error*"));
    QVERIFY(log.flush());
    const QStringList whileFull = linesOf(log.fileName());
    QVERIFY2(!whileFull.contains(QStringLiteral("<a line cut off>")), qPrintable(whileFull.join('\n')));
    QVERIFY(whileFull.size() < 201);
    disk.makeRoom();
    logEnd();
    QVERIFY(log.flush());
    const QStringList after = linesOf(log.fileName());
    QCOMPARE(after.first(), QStringLiteral("program запуск, папка программы /before"));
    QCOMPARE(after.last(), QStringLiteral("program завершение работы"));
}

int runEventLogTests(int argc, char **argv)
{
    TestEventLog tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_event_log.moc"
