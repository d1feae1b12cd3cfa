// Download benchmark: the program in server mode fetches a list of ten schemes from the
// reference school server on loopback, again and again, as its refresh does. For each round
// it measures the whole refresh (connect, greeting, the download and the list load, from
// retryOrRefresh to its end), and how long the user-interface thread was blocked meanwhile:
// the largest gap between the shots of a 10 ms timer.
//   build/bench/bench_download [rounds]
// Prints its figures; asserts nothing.

#include "bench_helpers.h"

#include "fakes.h"
#include "window_controls.h"

#include "files/text_file.h"
#include "server_ui/server_connection.h"
#include "settings/settings_store.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kCodepage = QStringLiteral("windows-1251");

// The served folder: a list of ten schemes, each with a lesson on every weekday.
void serveTenSchemes(const QString &folder)
{
    QStringList list = {QStringLiteral("Уроки закончились."), QString(), QStringLiteral("---"), QString(),
                        QString(), QStringLiteral("---")};
    for (int i = 1; i <= 10; ++i) {
        const QString name = QStringLiteral("Схема %1").arg(i);
        list << name;
        QStringList lines;
        lines << QStringLiteral("8:%1:8:%2:45:10:").arg(i, 2, 10, QLatin1Char('0')).arg(45 + i).repeated(7);
        for (int lesson = 2; lesson <= 10; ++lesson)
            lines << QStringLiteral(" : : : : : :").repeated(7);
        writeBytes(folder + QStringLiteral("/zvonok/") + name + QStringLiteral(".ini"),
                   encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), kCodepage));
    }
    writeBytes(folder + QStringLiteral("/zvonok/spisok.ini"),
               encodeText(list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), kCodepage));
}

// Starts the reference server on free loopback ports; its TCP port, or 0.
quint16 startServer(QProcess &server, const QString &folder)
{
    server.start(QStringLiteral(UROKOMER_SERVER),
                 {QStringLiteral("--folder"), folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"),
                  QStringLiteral("--user"), QStringLiteral("bench"), QStringLiteral("--password"), QStringLiteral("bench")});
    quint16 tcpPort = 0;
    bool http = false;
    while ((tcpPort == 0 || !http) && (server.canReadLine() || server.waitForReadyRead(5000))) {
        const QList<QByteArray> words = server.readLine().trimmed().split(' ');
        if (words.size() == 2 && words.at(0) == "tcp-port")
            tcpPort = words.at(1).toUShort();
        if (words.size() == 2 && words.at(0) == "http-port")
            http = true;
    }
    return http ? tcpPort : 0;
}

// The program folder with its settings template, set to take the schemes from the server.
bool prepareProgramFolder(const QString &folder, quint16 tcpPort)
{
    QDir().mkpath(folder);
    for (const char *file : {"data.000", "urokomer.ini"})
        QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/") + QString::fromLatin1(file),
                    folder + QLatin1Char('/') + QString::fromLatin1(file));
    const QString database = folder + QStringLiteral("/data.bcs");
    if (!QFile::copy(folder + QStringLiteral("/data.000"), database))
        return false;
    SettingsStore store;
    store.setDatabase(database, ProgramConfig::load(folder).dbPassword);
    QString error;
    const auto set = [&](const char *id, const QString &value) {
        return store.write(QStringLiteral("Setting"), QStringLiteral("set_1"), value, QString::fromLatin1(id), &error);
    };
    return set("3", QStringLiteral("127.0.0.1")) && set("4", QString::number(tcpPort)) && set("7", QStringLiteral("0"));
}

// Records when a 10 ms timer fires.
class Ticker final {
public:
    Ticker()
    {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { shots_.push_back(clock_.nsecsElapsed()); });
        timer_.start();
    }
    qint64 now() const { return clock_.nsecsElapsed(); }
    // The largest stretch of [from, to] without a shot, in milliseconds.
    double largestGapMs(qint64 from, qint64 to) const
    {
        qint64 last = from;
        qint64 gap = 0;
        for (const qint64 shot : shots_) {
            if (shot < from || shot > to)
                continue;
            gap = std::max(gap, shot - last);
            last = shot;
        }
        return double(std::max(gap, to - last)) / 1e6;
    }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    std::vector<qint64> shots_;
};

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char *what)
    {
        std::sort(values.begin(), values.end());
        std::printf("%-44s min %7.1f  median %7.1f  max %7.1f ms\n", what, values.front(),
                    values[values.size() / 2], values.back());
    }
};

void waitMs(int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    // Private lock and autostart folders, so a running copy of the program is not disturbed.
    QTemporaryDir root;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;

    const QString served = root.filePath(QStringLiteral("school"));
    serveTenSchemes(served);
    QProcess server;
    const quint16 tcpPort = startServer(server, served);
    const QString folder = root.filePath(QStringLiteral("program"));
    if (tcpPort == 0 || !prepareProgramFolder(folder, tcpPort)) {
        std::fprintf(stderr, "could not start the school server or prepare the program folder\n");
        return 1;
    }

    auto clock = std::make_shared<FakeClock>();
    clock->set(QDateTime(QDate(2026, 12, 21), QTime(23, 0))); // no bell near: nothing holds the refresh
    RecordingPlayers players;
    Program program(folder);
    program.clock = clock;
    program.makeMediaPlayer = players.factory();
    program.onEnd = [] {};
    program.start();
    ServerConnection &link = program.serverConnection();
    // The refresh is driven by hand below; the answer is looked for every 5 ms, so that the
    // poll's own interval hardly counts.
    link.setTimes({5, 60 * 60 * 1000, 60 * 60 * 1000, 400});
    QSignalSpy downloads(&link, &ServerConnection::downloadFinished);
    Ticker ticker;

    Figures download, gap;
    int failed = 0;
    for (int round = 0; round <= rounds; ++round) {
        const int before = int(downloads.count());
        // The first round is the download at start.
        const qint64 from = ticker.now();
        if (round > 0) {
            TickFlags flags = program.bellClock->tickFlags();
            flags.holdListRefresh = false;
            program.bellClock->setTickFlags(flags);
            link.retryOrRefresh();
        }
        QElapsedTimer patience;
        patience.start();
        while (downloads.count() == before && patience.elapsed() < 5000)
            waitMs(5);
        const qint64 to = ticker.now();
        if (downloads.count() == before || !downloads.last().at(0).toBool()) {
            ++failed;
            continue;
        }
        if (round > 0) {
            download.add(double(to - from) / 1e6);
            gap.add(ticker.largestGapMs(from, to));
        }
    }
    const int listed = program.schemes.count();
    std::printf("schemes in the list:                         %d\n", listed);
    std::printf("rounds:                                      %d (%d failed)\n", rounds, failed);
    if (!download.values.empty()) {
        download.print("connect, greeting, list + 10 schemes + load:");
        gap.print("largest gap of a 10 ms timer during it:");
    }
    server.kill();
    server.waitForFinished(5000);
    return failed == 0 ? 0 : 1;
}
