#pragma once

// A PulseAudio server of the test's own with null sinks, the tools to change it as a user or a
// plugged cable would (pactl), and recorders of the sinks' monitors that tell what was heard.
// The helpers started while the server runs play to it (PULSE_SERVER points at it).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <optional>

constexpr int kToneRate = 48000;

// A mono 16-bit WAV of a 1 kHz tone.
inline QByteArray toneWav(double seconds)
{
    const int frames = int(kToneRate * seconds);
    QByteArray samples(frames * 2, Qt::Uninitialized);
    for (int k = 0; k < frames; ++k)
        qToLittleEndian(qint16(12000 * std::sin(2 * M_PI * 1000 * k / kToneRate)), samples.data() + 2 * k);
    QByteArray wav("RIFF");
    const auto put32 = [&wav](quint32 value) { wav.append(reinterpret_cast<const char *>(&value), 4); };
    const auto put16 = [&wav](quint16 value) { wav.append(reinterpret_cast<const char *>(&value), 2); };
    put32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);               // PCM
    put16(1);               // mono
    put32(kToneRate);
    put32(kToneRate * 2);   // bytes a second
    put16(2);               // bytes a frame
    put16(16);              // bits a sample
    wav.append("data");
    put32(quint32(samples.size()));
    return wav + samples;
}

// An output of the test's server: its name and the description it is listed by.
struct NullSink {
    QString name;
    QString description;

    // The module line that makes it.
    QString module() const
    {
        return QStringLiteral("module-null-sink sink_name=%1 rate=48000 channels=1 sink_properties=device.description=\"%2\"")
            .arg(name, description);
    }
};

class SoundServer final {
public:
    // The first sink is the default. Ended with the fixture.
    explicit SoundServer(const QString &folder, const QList<NullSink> &sinks = {{QStringLiteral("test"), QStringLiteral("Test")}})
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            whyNot_ = QStringLiteral("pulseaudio is not installed");
            return;
        }
        const QString socket = QDir(folder).filePath(QStringLiteral("native"));
        QFile config(QDir(folder).filePath(QStringLiteral("pa.cfg")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        for (const NullSink &sink : sinks)
            config.write("load-module " + sink.module().toUtf8() + '\n');
        config.write("set-default-sink " + sinks.value(0).name.toUtf8() + '\n');
        config.write("load-module module-native-protocol-unix socket=" + socket.toLocal8Bit() + " auth-anonymous=1\n");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder + QStringLiteral("/rt"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), folder + QStringLiteral("/st"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // Should the test be killed, the server ends on its own a minute after its last client.
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=60"),
                       QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"), config.fileName()});
        server_.waitForStarted(5000);
        // Up once its socket is there.
        for (int i = 0; i < 100 && server_.state() == QProcess::Running; ++i) {
            if (QFile::exists(socket)) {
                previous_ = qgetenv("PULSE_SERVER");
                qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
                return;
            }
            QTest::qWait(50);
        }
        whyNot_ = QStringLiteral("the sound server did not start: ") + QString::fromLocal8Bit(server_.readAll());
    }
    ~SoundServer()
    {
        if (whyNot_.isEmpty())
            qputenv("PULSE_SERVER", previous_);
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    // Empty when the server runs.
    QString whyNot() const { return whyNot_; }

    // What `pactl` prints for `arguments`, said to the server of the test; nothing where it failed.
    static std::optional<QString> pactl(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral("pactl"), arguments);
        if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    // Plugs `sink` in (a module of its own, whose number is kept) or pulls it out.
    static bool plugIn(const NullSink &sink)
    {
        // The description is one word in the tests: the line splits where pactl would.
        return pactl(QStringList{QStringLiteral("load-module")} + sink.module().split(QLatin1Char(' '))).has_value();
    }
    static bool pullOut(const QString &sink)
    {
        // The module of the sink, by the line "<number> module-null-sink sink_name=<sink> ...".
        const QString modules = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}).value_or(QString());
        for (const QString &line : modules.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("sink_name=") + sink + QLatin1Char(' ')))
                return pactl({QStringLiteral("unload-module"), line.section(QLatin1Char('\t'), 0, 0)}).has_value();
        }
        return false;
    }

private:
    QProcess server_;
    QByteArray previous_;
    QString whyNot_ = QString();
};

// Records the monitor of one sink: what was played to it, as the loudest sample since `reset`.
class SinkMonitor final {
public:
    explicit SinkMonitor(const QString &sink)
    {
        recorder_.start(QStringLiteral("parec"), {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                                                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                                  QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        QObject::connect(&recorder_, &QProcess::readyReadStandardOutput, &recorder_, [this] { take(); });
    }
    ~SinkMonitor()
    {
        recorder_.kill();
        recorder_.waitForFinished(5000);
    }
    // True once the recorder has heard the monitor (silence too).
    bool recording() const { return samples_ > 0; }
    void reset() { loudest_ = 0; }
    int loudest() const { return loudest_; }
    // A tone played to the sink, or no more than a whisper.
    bool heard() const { return loudest_ > 2000; }
    bool silent() const { return loudest_ < 200; }

private:
    void take()
    {
        pending_ += recorder_.readAllStandardOutput();
        const qsizetype whole = pending_.size() / 2 * 2;
        for (qsizetype i = 0; i < whole; i += 2)
            loudest_ = std::max(loudest_, std::abs(int(qFromLittleEndian<qint16>(pending_.constData() + i))));
        samples_ += whole / 2;
        pending_.remove(0, whole);
    }

    QProcess recorder_;
    QByteArray pending_;
    qint64 samples_ = 0;
    int loudest_ = 0;
};
