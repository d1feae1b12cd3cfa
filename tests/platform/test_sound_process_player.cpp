// The player whose sounds play in the helper program: real playback through a private sound
// server (a PulseAudio null sink started here), what a prepared file is found to be, broken
// files, a sound server that is not there, and helpers that cannot start, end on their own,
// hang or are killed while playing.

#include "sound_server.h"

#include "sound/sound_process_player.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

// The helpers this test process has started and not yet seen end (the sound server aside).
QList<qint64> helpersRunning()
{
    QList<qint64> pids;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1() && !text.contains("(pulseaudio)"))
            pids << entry.toLongLong();
    }
    return pids;
}

} // namespace

class TestSoundProcessPlayer final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        server_ = std::make_unique<SoundServer>(folder_.path());
        write(QStringLiteral("short.wav"), toneWav(0.3));
        write(QStringLiteral("long.wav"), toneWav(20));
        write(QStringLiteral("track.wav"), toneWav(3.5)); // longer than the music's stream holds
        write(QStringLiteral("junk.mp3"), QByteArray(4096, 'x'));
        QByteArray noise(30 * 1024, Qt::Uninitialized);
        QRandomGenerator bytes(24); // the same bytes every run
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char(bytes.bounded(256));
        write(QStringLiteral("noise.mp3"), noise);
        write(QStringLiteral("empty.wav"), QByteArray());
        write(QStringLiteral("hangs.sh"), "#!/bin/sh\nexec sleep 600\n");
        QFile::setPermissions(path(QStringLiteral("hangs.sh")), QFile::ReadOwner | QFile::ExeOwner);
    }
    void cleanupTestCase() { server_.reset(); }

    void init()
    {
        player_ = std::make_unique<SoundProcessPlayer>();
        player_->setHelperProgram(QStringLiteral(UROKOMER_APP_DIR "/urokomer_sound"));
        finished_ = std::make_unique<QSignalSpy>(player_.get(), &MediaPlayer::finished);
        failed_ = std::make_unique<QSignalSpy>(player_.get(), &MediaPlayer::failed);
        prepared_ = std::make_unique<QSignalSpy>(player_.get(), &MediaPlayer::prepared);
        started_ = std::make_unique<QSignalSpy>(player_.get(), &MediaPlayer::started);
    }
    // Every helper ends with its player.
    void cleanup()
    {
        finished_.reset();
        failed_.reset();
        prepared_.reset();
        started_.reset();
        player_.reset();
        QTRY_VERIFY_WITH_TIMEOUT(helpersRunning().isEmpty(), 10000);
    }

    // Prepared ahead (held ready in its stream) or only set, a short sound plays to its end and
    // says so, once; prepared, it waits for `play`, however long that takes.
    void playsToItsEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("prepared") << QStringLiteral("short.wav") << true;
        QTest::newRow("set") << QStringLiteral("short.wav") << false;
        // Longer than its stream holds: the rest is read, and its end found, while it plays.
        QTest::newRow("prepared, longer than its stream") << QStringLiteral("track.wav") << true;
    }
    void playsToItsEnd()
    {
        QFETCH(QString, name);
        QFETCH(bool, prepared);
        needSoundServer();
        const QString file = path(name);
        if (prepared)
            player_->prepare(file);
        else
            player_->setFileName(file);
        player_->setVolume(0.5);
        QCOMPARE(player_->fileName(), file);
        QVERIFY(player_->helperProcessId() > 0);
        QTest::qWait(2000); // a prepared sound that played by itself has ended by now
        QCOMPARE(finished_->count(), 0);
        player_->play();
        QVERIFY(player_->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 1, 15000);
        QVERIFY(!player_->isPlaying());
        QTest::qWait(300);
        QCOMPARE(finished_->count(), 1);
        QCOMPARE(failed_->count(), 0);

        // The same helper plays the next file.
        const qint64 helper = player_->helperProcessId();
        player_->clear();
        player_->setFileName(file);
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 2, 15000);
        QCOMPARE(player_->helperProcessId(), helper);
    }

    // A prepared file says, before it is played, whether it will sound: a good one (or the bell
    // built into the helper) is prepared and then starts when played; a broken one fails as the
    // file's fault and is never said to start.
    void preparedFileSaysWhetherItSounds_data()
    {
        QTest::addColumn<QString>("name"); // "" for the built-in bell
        QTest::addColumn<bool>("plays");
        QTest::newRow("good wav") << QStringLiteral("short.wav") << true;
        QTest::newRow("built-in bell") << QString() << true;
        QTest::newRow("empty file") << QStringLiteral("empty.wav") << false;
        QTest::newRow("30 KB of random bytes") << QStringLiteral("noise.mp3") << false;
    }
    void preparedFileSaysWhetherItSounds()
    {
        QFETCH(QString, name);
        QFETCH(bool, plays);
        needSoundServer();
        player_->prepare(name.isEmpty() ? MediaPlayer::builtInBell() : path(name));
        if (plays) {
            QTRY_COMPARE_WITH_TIMEOUT(prepared_->count(), 1, 10000);
            QCOMPARE(started_->count(), 0);
            player_->play();
            QTRY_COMPARE_WITH_TIMEOUT(started_->count(), 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 1, 10000);
            // Played, the sound server told how long it took to make it heard (a null sink
            // takes a sound in within a few ms). A sound shorter than the stream's pre-buffer
            // may not have come on yet when it is timed: its latency may stay unknown (-1).
            const int latency = player_->outputLatencyMs();
            QVERIFY2(latency < 100 && (latency >= 0 || !name.isEmpty()), qPrintable(QString::number(latency)));
            QCOMPARE(failed_->count(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(failed_->count(), 1, 10000);
            QCOMPARE(failed_->first().at(0).value<MediaPlayer::Failure>(), MediaPlayer::Failure::File);
            QCOMPARE(prepared_->count(), 0);
            player_->play();
            QTest::qWait(500);
            QCOMPARE(started_->count(), 0);
            QCOMPARE(finished_->count(), 0);
        }
    }

    // Before any sound has played, the latency is measured while a file is held prepared, on
    // silence: the first bell is let go ahead by it too, and nothing is heard until it plays.
    void preparedFileKnowsTheLatencyBeforeItPlays_data()
    {
        QTest::addColumn<QString>("name"); // "" for the built-in bell
        QTest::newRow("good wav") << QStringLiteral("short.wav");
        QTest::newRow("built-in bell") << QString();
    }
    void preparedFileKnowsTheLatencyBeforeItPlays()
    {
        QFETCH(QString, name);
        needSoundServer();
        SinkMonitor monitor(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.recording(), 5000);
        QCOMPARE(player_->outputLatencyMs(), -1);
        player_->prepare(name.isEmpty() ? MediaPlayer::builtInBell() : path(name));
        QTRY_VERIFY_WITH_TIMEOUT(player_->outputLatencyMs() >= 0, 10000);
        QVERIFY2(player_->outputLatencyMs() < 100, qPrintable(QString::number(player_->outputLatencyMs())));
        QCOMPARE(started_->count(), 0);
        QTest::qWait(300); // the monitor's own latency
        QVERIFY2(monitor.silent(), qPrintable(QString::number(monitor.loudest())));
        player_->play();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.heard(), 5000);
    }

    // Played with the moment it is to be heard, a prepared sound waits for it and is let go
    // ahead of it by the latency measured, not at once: the bell is timed by the helper, not by
    // when its message arrives. A moment already past plays it at once.
    void preparedFileIsLetGoForTheMomentGiven_data()
    {
        QTest::addColumn<QString>("name"); // "" for the built-in bell
        QTest::addColumn<int>("heardInMs");
        QTest::newRow("good wav, 700 ms ahead") << QStringLiteral("short.wav") << 700;
        QTest::newRow("built-in bell, 700 ms ahead") << QString() << 700;
        QTest::newRow("moment past") << QStringLiteral("short.wav") << -100;
    }
    void preparedFileIsLetGoForTheMomentGiven()
    {
        QFETCH(QString, name);
        QFETCH(int, heardInMs);
        needSoundServer();
        SinkMonitor monitor(QStringLiteral("test")); // keeps the sink running, as a playing one is
        QTRY_VERIFY_WITH_TIMEOUT(monitor.recording(), 5000);
        player_->prepare(name.isEmpty() ? MediaPlayer::builtInBell() : path(name));
        QTRY_VERIFY_WITH_TIMEOUT(prepared_->count() == 1 && player_->outputLatencyMs() >= 0, 10000);
        const int latency = player_->outputLatencyMs();
        QElapsedTimer sent;
        sent.start();
        player_->playHeardAt(QDeadlineTimer(qMax(heardInMs, 0), Qt::PreciseTimer));
        if (heardInMs > 0) {
            // Played at once, it would have reached the monitor by now.
            QTest::qWait(heardInMs - 150);
            QVERIFY2(monitor.silent(), qPrintable(QString::number(monitor.loudest())));
        }
        QTRY_COMPARE_WITH_TIMEOUT(started_->count(), 1, 5000);
        const qint64 startedAfter = sent.elapsed();
        // Told when the latency is left to its moment, as a sound let go then would be.
        QVERIFY2(startedAfter >= heardInMs - latency - 2, qPrintable(QString::number(startedAfter)));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.heard(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 1, 10000);
        QCOMPARE(failed_->count(), 0);
    }

    // Without a sound server (its address a socket nobody listens on), a good file is not
    // prepared: it fails for want of an output, and played it is never said to start.
    void noSoundServerFailsAsNoOutput()
    {
        QTemporaryDir nowhere;
        QVERIFY(nowhere.isValid());
        const QByteArray previous = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(nowhere.filePath(QStringLiteral("closed"))));
        player_->prepare(path(QStringLiteral("short.wav")));
        qputenv("PULSE_SERVER", previous); // the helper has started with it
        QTRY_COMPARE_WITH_TIMEOUT(failed_->count(), 1, 10000);
        QCOMPARE(failed_->first().at(0).value<MediaPlayer::Failure>(), MediaPlayer::Failure::Output);
        QCOMPARE(prepared_->count(), 0);
        player_->play();
        QTest::qWait(1000);
        QCOMPARE(started_->count(), 0);
        QCOMPARE(finished_->count(), 0);
    }

    // A set file (the break music) streams in parts: stopped halfway it reports nothing, played
    // again it starts over and ends with one `finished` once its last part has gone out.
    void setTrackStreamsToItsEnd()
    {
        needSoundServer();
        player_->setFileName(path(QStringLiteral("track.wav")));
        player_->play();
        QTest::qWait(1000);
        QVERIFY(player_->isPlaying());
        player_->stop();
        QVERIFY(!player_->isPlaying());
        QTest::qWait(3500);
        QCOMPARE(finished_->count(), 0);

        const qint64 helper = player_->helperProcessId();
        player_->setVolume(0.3);
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 1, 15000);
        QTest::qWait(500);
        QCOMPARE(finished_->count(), 1);
        QCOMPARE(failed_->count(), 0);
        QCOMPARE(player_->helperProcessId(), helper);
    }

    // A player left unreleased after its sound (a sound tried in the settings window) does not
    // keep its helper; playing the file again starts a new one.
    void unusedHelperEndsOnItsOwn()
    {
        needSoundServer();
        player_->setFileName(path(QStringLiteral("short.wav")));
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 1, 10000);
        const qint64 helper = player_->helperProcessId();
        QVERIFY(helper > 0);
        QTRY_COMPARE_WITH_TIMEOUT(player_->helperProcessId(), 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!helpersRunning().contains(helper), 10000);
        QCOMPARE(player_->fileName(), path(QStringLiteral("short.wav")));

        player_->play();
        QVERIFY(player_->helperProcessId() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 2, 10000);
        QCOMPARE(failed_->count(), 0);
    }

    // A file that cannot be played reports one failure and no end; the helper stays usable.
    void brokenFileFailsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("junk named mp3, prepared") << QStringLiteral("junk.mp3") << true;
        QTest::newRow("junk named mp3, set") << QStringLiteral("junk.mp3") << false;
        QTest::newRow("empty wav, prepared") << QStringLiteral("empty.wav") << true;
        QTest::newRow("missing file") << QStringLiteral("nothing-here.mp3") << false;
    }
    void brokenFileFailsOnce()
    {
        QFETCH(QString, name);
        QFETCH(bool, prepared);
        if (prepared)
            player_->prepare(path(name));
        else
            player_->setFileName(path(name));
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(failed_->count(), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(failed_->count(), 1);
        QCOMPARE(finished_->count(), 0);
        QVERIFY(!player_->isPlaying());
        QVERIFY(player_->helperProcessId() > 0);
    }

    // A helper that does not serve gives one failure, never blocks the caller, and leaves no
    // process behind; the next file tries a new helper.
    void helperThatDoesNotServeFailsOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing program") << QStringLiteral("no-such-helper");
        QTest::newRow("ends at once") << QStringLiteral("/bin/false");
        QTest::newRow("never answers") << QStringLiteral("hangs.sh");
    }
    void helperThatDoesNotServeFailsOnce()
    {
        QFETCH(QString, program);
        player_->setHelperProgram(program.contains(QLatin1Char('/')) ? program : path(program));
        player_->prepare(path(QStringLiteral("short.wav")));
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(failed_->count(), 1, 15000);
        QCOMPARE(failed_->first().at(0).value<MediaPlayer::Failure>(), MediaPlayer::Failure::Player);
        QCOMPARE(started_->count(), 0);
        QCOMPARE(player_->helperProcessId(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(helpersRunning().isEmpty(), 10000);
        QTest::qWait(300);
        QCOMPARE(failed_->count(), 1);
        QCOMPARE(finished_->count(), 0);

        // The next file: a new helper is tried, and fails in the same way.
        player_->prepare(path(QStringLiteral("short.wav")));
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(failed_->count(), 2, 15000);
    }

    // A helper killed while it plays: one failure, and the next prepared file plays again.
    void helperKilledWhilePlaying()
    {
        needSoundServer();
        player_->prepare(path(QStringLiteral("long.wav")));
        QTest::qWait(500);
        player_->play();
        QTest::qWait(500);
        const qint64 killed = player_->helperProcessId();
        QVERIFY(killed > 0);
        QCOMPARE(failed_->count(), 0);
        QCOMPARE(::kill(pid_t(killed), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failed_->count(), 1, 10000);
        QVERIFY(!player_->isPlaying());
        QCOMPARE(player_->helperProcessId(), 0);

        player_->prepare(path(QStringLiteral("short.wav")));
        QVERIFY(player_->helperProcessId() > 0);
        QVERIFY(player_->helperProcessId() != killed);
        player_->play();
        QTRY_COMPARE_WITH_TIMEOUT(finished_->count(), 1, 10000);
        QCOMPARE(failed_->count(), 1);
    }

    // Released, while playing or at rest, the helper ends and nothing more is reported; the
    // next file starts a new one.
    void releaseEndsTheHelper_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("at rest") << false;
        QTest::newRow("while playing") << true;
    }
    void releaseEndsTheHelper()
    {
        QFETCH(bool, playing);
        player_->prepare(path(QStringLiteral("long.wav")));
        if (playing)
            player_->play();
        QTest::qWait(300);
        const qint64 helper = player_->helperProcessId();
        QVERIFY(helper > 0);
        QVERIFY(helpersRunning().contains(helper));
        player_->release();
        QCOMPARE(player_->helperProcessId(), 0);
        QVERIFY(player_->fileName().isEmpty());
        QVERIFY(!player_->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!helpersRunning().contains(helper), 10000);
        QCOMPARE(failed_->count(), 0);
        QCOMPARE(finished_->count(), 0);

        player_->setFileName(path(QStringLiteral("short.wav")));
        QVERIFY(player_->helperProcessId() > 0);
        QVERIFY(player_->helperProcessId() != helper);
    }

private:
    void needSoundServer()
    {
        if (!server_->whyNot().isEmpty())
            QSKIP(qPrintable(server_->whyNot()));
    }
    QString path(const QString &name) const { return folder_.filePath(name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QTemporaryDir folder_;
    std::unique_ptr<SoundServer> server_;
    std::unique_ptr<SoundProcessPlayer> player_;
    std::unique_ptr<QSignalSpy> finished_;
    std::unique_ptr<QSignalSpy> failed_;
    std::unique_ptr<QSignalSpy> prepared_;
    std::unique_ptr<QSignalSpy> started_;
};

QTEST_GUILESS_MAIN(TestSoundProcessPlayer)
#include "test_sound_process_player.moc"
