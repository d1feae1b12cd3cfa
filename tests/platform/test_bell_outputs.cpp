// The bells and the break music played by the real sound helper to the outputs chosen for them,
// on a sound server of the test's own with two null sinks whose monitors tell what was heard: the
// outputs listed for the choosers, each sound on its own output, the default followed as it
// moves, an output pulled out and plugged in again, and a muted or nearly silent output told
// before the bell, or turned on for it and put back.

#include "bell_clock_parts.h"
#include "scheme_lines.h"
#include "sound_server.h"

#include "files/text_file.h"
#include "model/bell_clock.h"
#include "sound/sound_outputs.h"
#include "sound/sound_process_player.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDate kMonday(2026, 12, 21);
const NullSink kSpeakers{QStringLiteral("speakers"), QStringLiteral("Колонки")};
const NullSink kHall{QStringLiteral("hall"), QStringLiteral("Зал")};

} // namespace

class TestBellOutputs final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { server_.reset(); }
    void init();
    void cleanup();

    void outputsAreListed();
    void eachSoundPlaysOnItsOutput_data();
    void eachSoundPlaysOnItsOutput();
    void outputPulledOutAndPluggedIn();
    void silentOutputBeforeTheBell_data();
    void silentOutputBeforeTheBell();

private:
    struct Fixture;
    void needSoundServer();
    // Each sink as the server started with it: the default, plugged in, on, at full volume.
    static void resetSinks();

    QTemporaryDir folder_;
    std::unique_ptr<SoundServer> server_;
};

// A program folder with scheme "Первая" (Monday: 8:30-9:15, a break to 9:25, 9:25-10:10), a voice
// for each announcement and a track of music, all tones; a clock on it whose players play through
// the helper; and the monitors of both sinks.
struct TestBellOutputs::Fixture : BellClockParts {
    std::unique_ptr<BellClock> bells;
    std::unique_ptr<SinkMonitor> speakers;
    std::unique_ptr<SinkMonitor> hall;

    Fixture()
    {
        makeMediaPlayer = [](QObject *parent) -> MediaPlayer * {
            auto *player = new SoundProcessPlayer(parent);
            player->setHelperProgram(QStringLiteral(UROKOMER_APP_DIR "/urokomer_sound"));
            return player;
        };
        settings.store().setDatabase(folder.file(QStringLiteral("data.000")), ProgramConfig::shippedDatabasePassword());
        settings.load();
        settings.setFlag(Setting::announcementsOn, true);
        settings.setFlag(Setting::voiceAnnouncements, true);
        settings.setFlag(Setting::musicInBreaks, true);
        settings.setNumber(Setting::announcementVolume, 80);
        settings.setNumber(Setting::musicVolume, 80);
        QDir().mkpath(folder.file(QStringLiteral("local")));
        QString error;
        writeTextLines(folder.file(QStringLiteral("local/Первая.ini")),
                       schemeLines({{1, {{8, 30, 45, 10}, {9, 25, 45, 0}}}}), config.codepage, &error);
        for (const char *voice : {"sound/1/begin/b1.wav", "sound/1/peremena/p1.wav", "sound/1/end/e1.wav"})
            folder.writeFile(QString::fromLatin1(voice), toneWav(0.8));
        folder.writeFile(QStringLiteral("music/m1.wav"), toneWav(4));
        schemes.setNames({QStringLiteral("Первая")});
    }
    ~Fixture() { bells.reset(); }

    // The clock, made once the config says where the sounds go.
    void start()
    {
        bells = std::make_unique<BellClock>(parts());
        bells->setVoiceFiles(Announcement::LessonStart, {folder.file(QStringLiteral("sound/1/begin/b1.wav"))});
        bells->setVoiceFiles(Announcement::BreakStart, {folder.file(QStringLiteral("sound/1/peremena/p1.wav"))});
        bells->setVoiceFiles(Announcement::LessonsEnd, {folder.file(QStringLiteral("sound/1/end/e1.wav"))});
        bells->setMusicFiles({folder.file(QStringLiteral("music/m1.wav"))});
        bells->setCurrentScheme(1);
        bells->loadScheme(QStringLiteral("Первая"));
        time->set(QDateTime(kMonday, QTime(8, 0)));
        bells->tick(); // the state before lessons is taken silently
        listen();
    }
    // Monitors of both sinks from now on. The server moves a recording to the new default's
    // monitor when the default moves, and ends it with its sink: they are made anew then.
    void listen()
    {
        speakers = std::make_unique<SinkMonitor>(kSpeakers.name);
        hall = std::make_unique<SinkMonitor>(kHall.name);
        QTRY_VERIFY(speakers->recording() && hall->recording());
    }

    // The bell at h:m on Monday: prepared a few seconds ahead, as the clock does, then rung.
    void ring(int h, int m)
    {
        speakers->reset();
        hall->reset();
        time->set(QDateTime(kMonday, QTime(h, m)).addSecs(-4));
        bells->tick();
        QTest::qWait(1500); // the helper starts and readies the sound
        time->set(QDateTime(kMonday, QTime(h, m)));
        bells->tick();
    }
    // Waits for the bell or the music on `where` while the other sink stays silent.
    static bool heardOnlyOn(SinkMonitor &where, SinkMonitor &other)
    {
        const bool heard = QTest::qWaitFor([&] { return where.heard(); }, 10000);
        QTest::qWait(300);
        return heard && other.silent();
    }
    SinkMonitor &monitorOf(const QString &sink) { return sink == kHall.name ? *hall : *speakers; }
};

void TestBellOutputs::initTestCase()
{
    QVERIFY(folder_.isValid());
    server_ = std::make_unique<SoundServer>(folder_.path(), QList<NullSink>{kSpeakers, kHall});
}

void TestBellOutputs::init()
{
    needSoundServer();
    resetSinks();
}

void TestBellOutputs::cleanup()
{
    if (server_->whyNot().isEmpty())
        resetSinks();
}

void TestBellOutputs::needSoundServer()
{
    if (!server_->whyNot().isEmpty())
        QSKIP(qPrintable(server_->whyNot()));
}

void TestBellOutputs::resetSinks()
{
    if (!SoundServer::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
             .value_or(QString())
             .contains(kHall.name))
        QVERIFY(SoundServer::plugIn(kHall));
    for (const NullSink &sink : {kSpeakers, kHall}) {
        QVERIFY(SoundServer::pactl({QStringLiteral("set-sink-mute"), sink.name, QStringLiteral("0")}));
        QVERIFY(SoundServer::pactl({QStringLiteral("set-sink-volume"), sink.name, QStringLiteral("100%")}));
    }
    QVERIFY(SoundServer::pactl({QStringLiteral("set-default-sink"), kSpeakers.name}));
}

// The choosers list every output of the server by its description, under its stable name.
void TestBellOutputs::outputsAreListed()
{
    SoundOutputs outputs(QStringLiteral(UROKOMER_APP_DIR "/urokomer_sound"));
    QSignalSpy listed(&outputs, &SoundOutputs::listed);
    outputs.list();
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
    QStringList found;
    for (const SoundOutput &output : listed.first().at(0).value<QList<SoundOutput>>())
        found << output.name + QLatin1Char('=') + output.description;
    QCOMPARE(found, (QStringList{QStringLiteral("speakers=Колонки"), QStringLiteral("hall=Зал")}));

    // A helper that cannot run lists nothing, and says so as an empty list.
    SoundOutputs missing(folder_.filePath(QStringLiteral("no-such-helper")));
    QSignalSpy none(&missing, &SoundOutputs::listed);
    missing.list();
    QTRY_COMPARE_WITH_TIMEOUT(none.size(), 1, 10000);
    QVERIFY(none.first().at(0).value<QList<SoundOutput>>().isEmpty());
}

// The lesson bell, then the break music, each heard on its own output only.
void TestBellOutputs::eachSoundPlaysOnItsOutput_data()
{
    QTest::addColumn<QString>("bellOutput"); // "" for the default
    QTest::addColumn<QString>("musicOutput");
    QTest::addColumn<QString>("defaultSink"); // made the default after the program started
    QTest::addColumn<QString>("bellHeardOn");
    QTest::addColumn<QString>("musicHeardOn");
    QTest::newRow("bell to the hall, music to the default") << "hall" << "" << "speakers" << "hall" << "speakers";
    QTest::newRow("music to the hall, bell to the default") << "" << "hall" << "speakers" << "speakers" << "hall";
    QTest::newRow("both to the speakers, the default moved away") << "speakers" << "speakers" << "hall"
                                                                   << "speakers" << "speakers";
    QTest::newRow("the default moved to the hall") << "" << "" << "hall" << "hall" << "hall";
}

void TestBellOutputs::eachSoundPlaysOnItsOutput()
{
    QFETCH(QString, bellOutput);
    QFETCH(QString, musicOutput);
    QFETCH(QString, defaultSink);
    QFETCH(QString, bellHeardOn);
    QFETCH(QString, musicHeardOn);
    Fixture f;
    f.config.bellOutput = bellOutput;
    f.config.musicOutput = musicOutput;
    f.start();
    QVERIFY(SoundServer::pactl({QStringLiteral("set-default-sink"), defaultSink}));
    f.listen();
    const auto other = [&](const QString &sink) -> SinkMonitor & { return sink == kHall.name ? *f.speakers : *f.hall; };

    f.ring(8, 30);
    QVERIFY2(Fixture::heardOnlyOn(f.monitorOf(bellHeardOn), other(bellHeardOn)),
             qPrintable(QStringLiteral("speakers %1, hall %2").arg(f.speakers->loudest()).arg(f.hall->loudest())));

    f.ring(9, 15); // the break: its bell, then the music
    QTest::qWait(2000);
    f.speakers->reset();
    f.hall->reset();
    f.bells->playNextBreakTrack(); // its first track, as the music timer starts it
    QVERIFY2(Fixture::heardOnlyOn(f.monitorOf(musicHeardOn), other(musicHeardOn)),
             qPrintable(QStringLiteral("speakers %1, hall %2").arg(f.speakers->loudest()).arg(f.hall->loudest())));
}

// The hall pulled out before a bell: the bell is heard on the default and the log says so; once
// it is plugged in again the next bell is back on it, with the program running on.
void TestBellOutputs::outputPulledOutAndPluggedIn()
{
    Fixture f;
    f.config.bellOutput = kHall.name;
    f.start();
    QVERIFY(SoundServer::pullOut(kHall.name));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^устройство вывода hall не подключено: звонок в 8:30 звучит на устройстве по умолчанию$")));
    f.ring(8, 30);
    QVERIFY(QTest::qWaitFor([&] { return f.speakers->heard(); }, 10000));

    QVERIFY(SoundServer::plugIn(kHall));
    f.listen();
    f.ring(9, 15);
    QVERIFY2(Fixture::heardOnlyOn(*f.hall, *f.speakers),
             qPrintable(QStringLiteral("speakers %1, hall %2").arg(f.speakers->loudest()).arg(f.hall->loudest())));
}

// A muted or nearly silent output is found while the bell is prepared. Without the option the
// log and one message of the day say the bell will not be heard; with it the output is turned on
// and up for the bell, which is heard, and put back afterwards.
void TestBellOutputs::silentOutputBeforeTheBell_data()
{
    QTest::addColumn<bool>("muted");  // else at 5 %
    QTest::addColumn<bool>("raise");  // "Включать звук для звонков"
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("message"); // "" for none
    QTest::newRow("muted") << true << false << "^звонок в 8:30 не будет слышен: звук устройства вывода «Колонки» выключен$"
                           << "Звук компьютера выключен: звонок в 8:30 не будет слышен. Включите звук.";
    QTest::newRow("at 5 %") << false << false << "^звонок в 8:30 не будет слышен: громкость устройства вывода 5 %$"
                            << "Звук компьютера почти выключен (громкость 5 %): звонок в 8:30 не будет слышен. "
                               "Сделайте звук громче.";
    QTest::newRow("muted, turned on for the bell")
        << true << true << "^звонок в 8:30: звук устройства вывода «Колонки» выключен; звук будет включён на время звонка$"
        << "";
    QTest::newRow("at 5 %, turned up for the bell")
        << false << true << "^звонок в 8:30: громкость устройства вывода 5 %; звук будет включён на время звонка$" << "";
}

void TestBellOutputs::silentOutputBeforeTheBell()
{
    QFETCH(bool, muted);
    QFETCH(bool, raise);
    QFETCH(QString, logLine);
    QFETCH(QString, message);
    Fixture f;
    f.config.raiseOutputForBells = raise;
    f.start();
    const QString mute = muted ? QStringLiteral("1") : QStringLiteral("0");
    const QString volume = muted ? QStringLiteral("100%") : QStringLiteral("5%");
    QVERIFY(SoundServer::pactl({QStringLiteral("set-sink-mute"), kSpeakers.name, mute}));
    QVERIFY(SoundServer::pactl({QStringLiteral("set-sink-volume"), kSpeakers.name, volume}));
    const QStringList volumeOf{QStringLiteral("get-sink-volume"), kSpeakers.name};
    const std::optional<QString> before = SoundServer::pactl(volumeOf);
    QVERIFY(before);
    QSignalSpy problems(f.bells.get(), &BellClock::fileProblem);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logLine));
    if (raise) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^звук устройства вывода «Колонки» включён для звонка в 8:30$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                                               QStringLiteral("^звук устройства вывода «Колонки» возвращён как был после звонка в 8:30$")));
    }
    f.ring(8, 30);
    if (raise) {
        QVERIFY2(QTest::qWaitFor([&] { return f.speakers->loudest() > 2000; }, 10000),
                 qPrintable(QString::number(f.speakers->loudest())));
    } else {
        QTest::qWait(2500);
        QVERIFY2(f.speakers->loudest() < 1000, qPrintable(QString::number(f.speakers->loudest())));
    }
    QTest::qWait(2000); // the bell has ended, and its output is put back
    QCOMPARE(SoundServer::pactl({QStringLiteral("get-sink-mute"), kSpeakers.name}),
             std::optional<QString>(QStringLiteral("Mute: ") + (muted ? QStringLiteral("yes") : QStringLiteral("no"))));
    QCOMPARE(SoundServer::pactl(volumeOf), before);
    QCOMPARE(problems.size(), message.isEmpty() ? 0 : 1);
    if (message.isEmpty())
        return;
    QCOMPARE(problems.first().at(1).toString(), message);

    // The next bell of the day is logged too, under the same message: the day is told once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString(logLine).replace(QStringLiteral("8:30"), QStringLiteral("9:15"))));
    f.ring(9, 15);
    QTRY_COMPARE_WITH_TIMEOUT(problems.size(), 2, 5000);
    QCOMPARE(problems.at(1).at(0).toString(), problems.first().at(0).toString());
}

QTEST_GUILESS_MAIN(TestBellOutputs)
#include "test_bell_outputs.moc"
