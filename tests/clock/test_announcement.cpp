// Which sound file an announcement plays: voice or bell, the chosen or a random file of the
// folder, and the break announcement at the end of a scheme that is not the last.

#include "clock/announcement.h"

#include <QtTest>

Q_DECLARE_METATYPE(Announcement)

namespace {

const QString kProgramFolder = QStringLiteral("/school");

// The settings of a row, written as words: "bell" (bell files, not the voice), "off"
// (announcements off), "random" (every event draws from its folder), "chosen" (each event's
// chooser has "<event>.mp3" selected), "breakInstead" (the break announcement instead of the
// end of lessons).
AnnouncementSettings settingsOf(const QString &words)
{
    // Skipping empty parts makes "" mean no words at all: announcements on, voice files, nothing
    // random and nothing chosen. A word not listed above is ignored, so a misspelt one quietly
    // leaves its default.
    const QStringList set = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    AnnouncementSettings settings;
    settings.on = !set.contains(QLatin1String("off"));
    settings.voice = !set.contains(QLatin1String("bell"));
    settings.breakInsteadOfEnd = set.contains(QLatin1String("breakInstead"));
    const bool random = set.contains(QLatin1String("random"));
    const bool chosen = set.contains(QLatin1String("chosen"));
    const std::pair<AnnouncementChoice *, const char *> choices[] = {
        {&settings.begin, "begin"}, {&settings.breakStart, "peremena"}, {&settings.end, "end"}};
    for (const auto &[choice, folder] : choices) {
        const QString name = QString::fromLatin1(folder);
        choice->random = random;
        // A chosen file is a bare name such as begin.mp3, while `all` holds full paths such as
        // /school/sound/1/begin/begin1.mp3; the list is filled whether or not the row asks for a
        // random file.
        choice->chosen = chosen ? name + QStringLiteral(".mp3") : QString();
        for (int i = 1; i <= 3; ++i)
            choice->all << kProgramFolder + QStringLiteral("/sound/1/%1/%1%2.mp3").arg(name).arg(i);
    }
    return settings;
}

} // namespace

class TestAnnouncement final : public QObject {
    Q_OBJECT

private slots:
    void announcementFile_data();
    void announcementFile();
    void randomDrawsFromTheWholeFolder();
    void randomFromAnEmptyFolderPlaysNothing();
};

void TestAnnouncement::announcementFile_data()
{
    QTest::addColumn<Announcement>("event");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("isLastScheme");
    QTest::addColumn<QString>("expected"); // under the program folder; "" for no sound

    const auto begin = Announcement::LessonStart;
    const auto brk = Announcement::BreakStart;
    const auto end = Announcement::LessonsEnd;
    QTest::newRow("no event") << Announcement::None << "chosen" << true << "";
    // With no event, or with announcements off, the answer is empty even when a file is chosen or
    // the bell is set.
    QTest::newRow("off") << begin << "off chosen" << true << "";
    QTest::newRow("off, bell") << end << "off bell" << true << "";
    QTest::newRow("bell, lesson") << begin << "bell" << true << "/sound/2/begin.mp3";
    QTest::newRow("bell, break") << brk << "bell" << true << "/sound/2/peremena.mp3";
    QTest::newRow("bell, end") << end << "bell" << true << "/sound/2/end.mp3";
    // The bell takes no notice of breakInstead: the event stays the end of lessons, though the
    // scheme is not the last.
    QTest::newRow("bell, end with break instead, not last") << end << "bell breakInstead" << false
                                                            << "/sound/2/end.mp3";
    QTest::newRow("voice chosen, lesson") << begin << "chosen" << true << "/sound/1/begin/begin.mp3";
    QTest::newRow("voice chosen, break") << brk << "chosen" << true << "/sound/1/peremena/peremena.mp3";
    QTest::newRow("voice chosen, end") << end << "chosen" << false << "/sound/1/end/end.mp3";
    // Three files are in the folder's list, yet without random and without a chosen one there is
    // no fallback to them.
    QTest::newRow("voice, nothing chosen") << begin << "" << true << "";
    // Random goes before the chosen file: the test's picker answers 2 for a folder of 3, which is
    // begin3.mp3 and not begin.mp3.
    QTest::newRow("voice random, lesson") << begin << "random chosen" << true << "/sound/1/begin/begin3.mp3";
    QTest::newRow("voice random, end") << end << "random" << true << "/sound/1/end/end3.mp3";
    QTest::newRow("break instead of end, not last") << end << "chosen breakInstead" << false
                                                    << "/sound/1/peremena/peremena.mp3";
    QTest::newRow("break instead of end, random, not last") << end << "random breakInstead" << false
                                                            << "/sound/1/peremena/peremena3.mp3";
    QTest::newRow("break instead of end, the last scheme") << end << "chosen breakInstead" << true
                                                           << "/sound/1/end/end.mp3";
    QTest::newRow("break instead only replaces the end") << begin << "chosen breakInstead" << false
                                                         << "/sound/1/begin/begin.mp3";
}

void TestAnnouncement::announcementFile()
{
    QFETCH(Announcement, event);
    QFETCH(QString, settings);
    QFETCH(bool, isLastScheme);
    QFETCH(QString, expected);
    const auto lastOfFolder = [](int n) { return n - 1; };
    // The leading :: is needed, since inside the class the plain name is this test slot. An
    // expected "" is compared with no folder in front of it, as no sound means an empty path.
    QCOMPARE(::announcementFile(event, settingsOf(settings), isLastScheme, kProgramFolder, lastOfFolder),
             expected.isEmpty() ? QString() : kProgramFolder + expected);
}

void TestAnnouncement::randomDrawsFromTheWholeFolder()
{
    // Picks 0, 1 and 2 should give the three files in list order, which shows that the number is
    // used as an index into `all` as it stands; `asked` records that the picker is called once per
    // file and is told the size, 3.
    QList<int> asked;
    QStringList files;
    for (int pick = 0; pick < 3; ++pick)
        files << ::announcementFile(Announcement::BreakStart, settingsOf(QStringLiteral("random")), true, kProgramFolder,
                                    [&](int n) {
                                        asked << n;
                                        return pick;
                                    });
    QCOMPARE(asked, QList<int>({3, 3, 3}));
    QCOMPARE(files, settingsOf(QStringLiteral("random")).breakStart.all);
}

void TestAnnouncement::randomFromAnEmptyFolderPlaysNothing()
{
    // With no files there is no valid index to draw, so the picker must not be called; `drawn`
    // proves that, because an empty path alone could also come back after a wasted call.
    AnnouncementSettings settings = settingsOf(QStringLiteral("random"));
    settings.begin.all.clear();
    bool drawn = false;
    const QString file = ::announcementFile(Announcement::LessonStart, settings, true, kProgramFolder, [&](int) {
        drawn = true;
        return 0;
    });
    QCOMPARE(file, QString());
    QVERIFY(!drawn);
}

QTEST_GUILESS_MAIN(TestAnnouncement)

#include "test_announcement.moc"
