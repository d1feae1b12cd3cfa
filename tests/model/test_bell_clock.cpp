// The bell clock on its own, without a window: the announcement it plays as the settings object
// says, what it reports to the windows, the scheme file problems it tells, and the music volume
// it follows.

#include "bell_clock_parts.h"
#include "fakes.h"
#include "program_folder.h"
#include "scheme_lines.h"
#include "settings_cells.h"

#include "files/file_listing.h"
#include "files/text_file.h"
#include "model/bell_clock.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QDate kMonday(2026, 12, 21);

} // namespace

class TestBellClock final : public QObject {
    Q_OBJECT

private slots:
    void announcementFollowsTheSettings_data();
    void announcementFollowsTheSettings();
    void brokenSoundGivesWayBeforeTheBell_data();
    void brokenSoundGivesWayBeforeTheBell();
    void reportsEveryStateButNoState();
    void unreadableSchemeIsAProblemUntilItIsBack();
    void schemeWithoutBellsIsAProblem_data();
    void schemeWithoutBellsIsAProblem();
    void musicVolumeFollowsTheSetting();

private:
    struct Fixture;
};

// A program folder with the settings template, scheme "Первая" (Monday: 8:30-9:15, a break to
// 9:25, 9:25-10:10) and the announcement files, and a clock on it, as the program makes them.
struct TestBellClock::Fixture : BellClockParts {
    RecordingPlayers players;
    int randomPick = 0;
    std::unique_ptr<BellClock> bells;

    Fixture()
    {
        makeMediaPlayer = players.factory();
        randomIndex = [this](int) { return randomPick; };
        settings.store().setDatabase(folder.file(QStringLiteral("data.000")), shippedPassword());
        settings.load();
        QDir().mkpath(folder.file(QStringLiteral("local")));
        QString error;
        writeTextLines(folder.file(QStringLiteral("local/Первая.ini")),
                       schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}}}), config.codepage, &error);
        for (const char *file : {"sound/1/begin/b1.mp3", "sound/1/begin/b2.mp3", "sound/1/peremena/p1.mp3",
                                 "sound/1/end/e1.mp3", "sound/2/begin.mp3", "sound/2/peremena.mp3", "sound/2/end.mp3"})
            folder.writeFile(QString::fromLatin1(file), "mp3");
        // The sound lists as the program lists them for the choosers.
        schemes.setNames({QStringLiteral("Первая")});
        bells = std::make_unique<BellClock>(parts());
        for (const auto &[event, voices] : {std::pair{Announcement::LessonStart, "sound/1/begin"},
                                            std::pair{Announcement::BreakStart, "sound/1/peremena"},
                                            std::pair{Announcement::LessonsEnd, "sound/1/end"}}) {
            QStringList files;
            listFilesDepthFirst(folder.file(QString::fromLatin1(voices)), files);
            bells->setVoiceFiles(event, files);
        }
        bells->setCurrentScheme(1);
        bells->loadScheme(QStringLiteral("Первая"));
    }

    RecordingPlayer &announcements() { return *players.made.at(0); }
    RecordingPlayer &music() { return *players.made.at(1); }
    QString file(const QString &relative) const { return folder.file(relative); }

    // Ticks once a second from h:m:s on Monday for `seconds` seconds.
    void run(int h, int m, int s, int seconds)
    {
        time->set(QDateTime(kMonday, QTime(h, m, s)));
        for (int i = 0; i < seconds; ++i) {
            bells->tick();
            QCoreApplication::processEvents(); // what the player found out comes in
            time->advanceSeconds(1);
        }
    }
};

void TestBellClock::announcementFollowsTheSettings_data()
{
    // Settings written as the settings window writes them, then the 8:30 bell.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("played"); // "" for none
    QTest::newRow("chosen first file") << "" << "sound/1/begin/b1.mp3";
    QTest::newRow("chosen second file") << "index 1" << "sound/1/begin/b2.mp3";
    // The chooser shows its first file for an index that is none of its items.
    QTest::newRow("chosen index beyond the list") << "index 7" << "sound/1/begin/b1.mp3";
    QTest::newRow("chosen index below the list") << "index -1" << "sound/1/begin/b1.mp3";
    QTest::newRow("random file") << "random" << "sound/1/begin/b2.mp3";
    QTest::newRow("bell files") << "bell" << "sound/2/begin.mp3";
    QTest::newRow("announcements off") << "off" << "";
}

void TestBellClock::announcementFollowsTheSettings()
{
    QFETCH(QString, setup);
    QFETCH(QString, played);
    Fixture f;
    Settings &s = f.settings;
    QVERIFY(s.setFlag(Setting::announcementsOn, setup != QLatin1String("off")));
    QVERIFY(s.setFlag(Setting::voiceAnnouncements, setup != QLatin1String("bell")));
    QVERIFY(s.setFlag(Setting::randomBeginSound, setup == QLatin1String("random")));
    QVERIFY(s.setNumber(Setting::beginSoundIndex, setup.startsWith(QLatin1String("index ")) ? setup.mid(6).toInt() : 0));
    QVERIFY(s.setNumber(Setting::announcementVolume, 55));
    f.randomPick = 1;
    f.run(8, 29, 58, 4);
    QCOMPARE(f.announcements().played, played.isEmpty() ? QStringList() : QStringList{f.file(played)});
    if (!played.isEmpty())
        QCOMPARE(f.announcements().volume_, 0.55);
}

void TestBellClock::brokenSoundGivesWayBeforeTheBell_data()
{
    QTest::addColumn<QString>("setup"); // "bell" for the bell files, "missing" for b1.mp3 removed
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QString>("played");
    QTest::newRow("chosen voice broken") << "" << QStringList{"sound/1/begin/b1.mp3"} << "sound/1/begin/b2.mp3";
    QTest::newRow("chosen voice missing") << "missing" << QStringList() << "sound/1/begin/b2.mp3";
    QTest::newRow("every voice broken") << "" << QStringList{"sound/1/begin/b1.mp3", "sound/1/begin/b2.mp3"}
                                        << "sound/2/begin.mp3";
    QTest::newRow("voices and bell broken")
        << "" << QStringList{"sound/1/begin/b1.mp3", "sound/1/begin/b2.mp3", "sound/2/begin.mp3"} << "";
    QTest::newRow("bell file broken") << "bell" << QStringList{"sound/2/begin.mp3"} << "";
}

// Found out while the bell is prepared, a file that will not play gives way to the next one,
// and the 8:30 bell rings that one on its second: the player is asked to play once.
void TestBellClock::brokenSoundGivesWayBeforeTheBell()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, broken);
    QFETCH(QString, played); // "" for the built-in bell
    Fixture f;
    QVERIFY(f.settings.setFlag(Setting::voiceAnnouncements, setup != QLatin1String("bell")));
    if (setup == QLatin1String("missing"))
        QVERIFY(QFile::remove(f.file(QStringLiteral("sound/1/begin/b1.mp3"))));
    for (const QString &file : broken)
        f.announcements().unplayable << f.file(file);
    QSignalSpy problem(f.bells.get(), &BellClock::fileProblem);
    f.run(8, 29, 50, 10);
    QVERIFY(f.announcements().played.isEmpty());
    f.run(8, 30, 0, 1);
    QCOMPARE(f.announcements().played, QStringList{played.isEmpty() ? MediaPlayer::builtInBell() : f.file(played)});
    // Each file that did not play is named in a problem.
    QCOMPARE(problem.size(), broken.size() + (setup == QLatin1String("missing") ? 1 : 0));
}

void TestBellClock::reportsEveryStateButNoState()
{
    Fixture f;
    QSignalSpy reported(f.bells.get(), &BellClock::stateReported);
    QSignalSpy strip(f.bells.get(), &BellClock::stripTextChanged);
    f.run(8, 29, 57, 6); // before lessons (taken silently), then lesson 1 at 8:30
    QCOMPARE(reported.size(), 6);
    QCOMPARE(strip.size(), 6);
    QCOMPARE(strip.last().at(0).toString(), f.status.text());
    QCOMPARE(f.status.text(), QStringLiteral("Первая\r\nИдет 1 урок до 9:15. До конца 45 мин."));
    QVERIFY(f.status.showsDayState());
    QCOMPARE(f.announcements().played.size(), 1);

    // A day the scheme has no lessons on (a Sunday) says so, as a holiday does, to the windows too.
    f.time->set(QDateTime(kMonday.addDays(6), QTime(10, 0)));
    f.bells->tick();
    f.bells->tick();
    QCOMPARE(reported.size(), 8);
    QCOMPARE(strip.size(), 8);
    QCOMPARE(f.status.text(), QStringLiteral("Первая\r\nСегодня уроков нет"));
    QCOMPARE(strip.last().at(0).toString(), f.status.text());

    // A scheme without a bell on any day is an empty list: nothing is reported to the windows.
    f.bells->loadScheme(QStringLiteral("Нет такой"));
    f.bells->tick();
    QCOMPARE(reported.size(), 8);
    QCOMPARE(f.status.text(), QStringLiteral("Первая\r\nСписок звонков пуст"));
}

void TestBellClock::unreadableSchemeIsAProblemUntilItIsBack()
{
    Fixture f;
    QSignalSpy problem(f.bells.get(), &BellClock::fileProblem);
    QSignalSpy solved(f.bells.get(), &BellClock::fileProblemSolved);
    const QString scheme = f.file(QStringLiteral("local/Первая.ini"));
    QVERIFY(QFile::rename(scheme, scheme + QStringLiteral(".away")));
    f.bells->loadScheme(QStringLiteral("Первая"));
    QCOMPARE(problem.size(), 1);
    QCOMPARE(problem.last().at(0).toString(), scheme);
    QVERIFY2(problem.last().at(1).toString().contains(QStringLiteral("Первая.ini")),
             qPrintable(problem.last().at(1).toString()));
    // A scheme without its file has no bells.
    f.run(8, 29, 58, 4);
    QVERIFY(f.announcements().played.isEmpty());

    QVERIFY(QFile::rename(scheme + QStringLiteral(".away"), scheme));
    f.bells->loadScheme(QStringLiteral("Первая"));
    QCOMPARE(solved.size(), 2); // readable again, and with bells
    QCOMPARE(solved.first().at(0).toString(), scheme);
    QCOMPARE(problem.size(), 1);
}

void TestBellClock::schemeWithoutBellsIsAProblem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray noise;
    for (int i = 0; i < 30 * 1024; ++i)
        noise += char((i * 7919 + i / 13) % 256);
    QTest::newRow("random bytes") << noise;
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("the empty scheme") << QByteArray(" :").repeated(42).append("\r\n").repeated(10);
    QTest::newRow("cut before its times") << QByteArray(" : : : :");
}

// A file that reads but holds no bell is no day off: it is told, naming the file, and logged.
void TestBellClock::schemeWithoutBellsIsAProblem()
{
    QFETCH(QByteArray, bytes);
    Fixture f;
    const QString scheme = f.file(QStringLiteral("local/Первая.ini"));
    const QByteArray good = f.folder.readFile(QStringLiteral("local/Первая.ini"));
    f.folder.writeFile(QStringLiteral("local/Первая.ini"), bytes);
    QSignalSpy problem(f.bells.get(), &BellClock::fileProblem);
    QSignalSpy solved(f.bells.get(), &BellClock::fileProblemSolved);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^в файле .*Первая\\.ini нет ни одного звонка$")));
    f.bells->loadScheme(QStringLiteral("Первая"));
    QCOMPARE(problem.size(), 1);
    const QString text = problem.last().at(1).toString();
    QVERIFY2(text.contains(scheme) && text.contains(QStringLiteral("нет ни одного звонка")), qPrintable(text));
    f.run(8, 29, 58, 4);
    QVERIFY(f.announcements().played.isEmpty());

    // The good file back: that problem is solved.
    f.folder.writeFile(QStringLiteral("local/Первая.ini"), good);
    solved.clear();
    f.bells->loadScheme(QStringLiteral("Первая"));
    QCOMPARE(problem.size(), 1);
    QVERIFY(solved.contains(QVariantList{problem.last().at(0)}));
}

void TestBellClock::musicVolumeFollowsTheSetting()
{
    Fixture f;
    QVERIFY(f.settings.setNumber(Setting::musicVolume, 30));
    QCOMPARE(f.music().volume_, 0.3);
    QVERIFY(f.settings.setNumber(Setting::announcementVolume, 90));
    QCOMPARE(f.music().volume_, 0.3);
}

int runBellClockTests(int argc, char **argv)
{
    TestBellClock tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_bell_clock.moc"
