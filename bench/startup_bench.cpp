// Start-up benchmark: the time from process start until the clock widget stands at its place
// on screen (shown, exposed, at the bottom centre), beside the floor (bench_label, a frameless
// Qt label) in the same run: both started in turn, several times, medians compared. Then where
// the program's time goes: the loader and static set-up before main(), the application and its
// display connection, the windows and the settings (Program::start), the event loop until the
// widget is placed; what the key derivation of data.bcs and the windows not shown at start
// would cost on the way (each measured apart, after the widget stood); the libraries mapped
// beyond the floor's. Run it in a program folder (for example build/app), on a real display
// (an X server, Xvfb) and offscreen; it prints which one it ran on:
//   cd build/app && ../bench/bench_startup [--runs 7]
//   cd build/app && QT_QPA_PLATFORM=offscreen ../bench/bench_startup
// `--one-start` measures one start of this process and prints its figures, one per line. Times
// since process start rest on the kernel's start time, in clock ticks (10 ms): medians of
// several runs even that out.
// Prints its figures; asserts nothing.

#include "bench_helpers.h"

#include "platform/start_folder.h"
#include "settings/settings_store.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"
#include "timetable_ui/timetable_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// One start: the figures, one "name: value" per line, for the run that started this one.
int measureOneStart(int argc, char **argv)
{
    const double mainMs = millisecondsSinceProcessStart();
    QElapsedTimer sinceMain;
    sinceMain.start();
    // As the program's main() does: the settings database begins opening before the
    // application is made.
    std::unique_ptr<SettingsStore> settingsOpening = Program::openSettingsAhead(QDir::currentPath());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const double applicationMs = double(sinceMain.nsecsElapsed()) / 1e6;

    Program program(QDir::currentPath());
    program.settings.takeStore(std::move(settingsOpening));
    const double startMs = millisecondsOf([&] { program.start(); });
    const double windowsMs = double(sinceMain.nsecsElapsed()) / 1e6;
    double eventLoopMs = -1;
    QTimer::singleShot(0, [&] { eventLoopMs = millisecondsSinceProcessStart(); });

    // The widget stands at its place: shown, exposed by the window system, at the bottom centre.
    ClockWidget *widget = program.clockWidget.get();
    const auto placed = [widget] {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPoint place = widgetPlacement(screen->geometry(), screen->availableGeometry(), widget->size());
        return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed()
            && widget->frameGeometry().topLeft() == place;
    };
    QTimer poll;
    poll.setInterval(1);
    QElapsedTimer waiting;
    waiting.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool done = placed();
        if (!done && waiting.elapsed() < 5000)
            return;
        poll.stop();
        const double placedMs = done ? millisecondsSinceProcessStart() : -1;
        const long rssKib = residentKilobytes();
        const QStringList libraries = mappedLibraries();
        // Measured apart, now that the widget stands: what these would cost on the way.
        SettingsStore store;
        store.setDatabase(program.path(kSettingsDatabaseFile), program.config.dbPassword);
        QString error;
        const double keyMs = millisecondsOf([&] { store.open(&error); });
        const double timetableMs = millisecondsOf([&] { TimetableWindow another(program); });
        const double settingsMs = millisecondsOf([&] { SettingsWindow another(program, program.serverConnection()); });
        std::printf("display: %s\n", qPrintable(QGuiApplication::platformName()));
        std::printf("placed: %.1f\n", placedMs);
        std::printf("main: %.1f\n", mainMs);
        std::printf("application: %.1f\n", applicationMs);
        std::printf("start: %.1f\n", startMs);
        std::printf("context: %.1f\n", windowsMs - applicationMs - startMs);
        std::printf("event loop: %.1f\n", eventLoopMs);
        std::printf("key: %.1f\n", keyMs);
        std::printf("timetable window: %.1f\n", timetableMs);
        std::printf("settings window: %.1f\n", settingsMs);
        std::printf("rss: %ld\n", rssKib);
        std::printf("libraries: %s\n", qPrintable(libraries.join(QLatin1Char(' '))));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    poll.start();
    return QApplication::exec();
}

// The "name: value" lines of one child's output; empty when it failed.
QMap<QString, QString> runChild(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    QMap<QString, QString> figures;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return figures;
    }
    for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            figures.insert(line.left(colon).trimmed(), line.mid(colon + 2).trimmed());
    }
    return figures;
}

double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int compareWithFloor(int runs)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString self = QCoreApplication::applicationFilePath();
    const QString label = here + QStringLiteral("/bench_label");
    std::vector<QMap<QString, QString>> starts;
    std::vector<double> floorPlaced;
    std::vector<double> floorMain;
    QStringList floorLibraries;
    QString display;
    // In turn, so that a busy moment of the machine falls on both alike.
    for (int run = 0; run < runs; ++run) {
        const QMap<QString, QString> floor = runChild(label, {QStringLiteral("--once")});
        floorPlaced.push_back(floor.value(QStringLiteral("process start to label placed"), QStringLiteral("-1")).section(QLatin1Char(' '), 0, 0).toDouble());
        floorMain.push_back(floor.value(QStringLiteral("process start to main()"), QStringLiteral("-1")).section(QLatin1Char(' '), 0, 0).toDouble());
        floorLibraries = floor.value(QStringLiteral("libraries")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        starts.push_back(runChild(self, {QStringLiteral("--one-start")}));
        display = starts.back().value(QStringLiteral("display"), display);
    }
    const auto medianOf = [&](const char *name) {
        std::vector<double> values;
        for (const auto &start : starts)
            values.push_back(start.value(QString::fromLatin1(name), QStringLiteral("-1")).toDouble());
        return median(values);
    };
    const double floor = median(floorPlaced);
    const double placed = medianOf("placed");
    const double mainMs = medianOf("main");
    const double application = medianOf("application");
    const double start = medianOf("start");
    const double eventLoop = medianOf("event loop");
    std::printf("display:                                  %s\n", qPrintable(display));
    std::printf("program folder:                           %s\n", qPrintable(QDir::currentPath()));
    std::printf("runs, medians:                            %d each, in turn\n", runs);
    std::printf("floor, label placed after process start:  %.1f ms\n", floor);
    std::printf("program, widget placed:                   %.1f ms\n", placed);
    std::printf("program / floor:                          %.2f x (within 2 x: %s)\n", placed / floor,
                placed > 0 && floor > 0 && placed <= 2 * floor ? "yes" : "no");
    std::printf("where the program's time goes:\n");
    std::printf("  loader and static set-up (to main()):   %.1f ms (floor %.1f ms)\n", mainMs, median(floorMain));
    std::printf("  application, display connection:        %.1f ms\n", application);
    std::printf("  the program's context (urokomer.ini):   %.1f ms\n", medianOf("context"));
    std::printf("  Program::start (windows, settings):     %.1f ms\n", start);
    std::printf("  event loop to widget placed:            %.1f ms\n", placed - eventLoop);
    std::printf("measured apart, after the widget stood:\n");
    std::printf("  key derivation, one open of data.bcs:   %.1f ms (on its own thread, begun before the application)\n",
                medianOf("key"));
    std::printf("  building the timetable window:          %.1f ms (not shown at start)\n", medianOf("timetable window"));
    std::printf("  building the settings window:           %.1f ms (not shown at start)\n", medianOf("settings window"));
    std::printf("resident memory at placement:             %.0f KiB\n", medianOf("rss"));
    const QStringList libraries = starts.empty() ? QStringList()
                                                 : starts.back().value(QStringLiteral("libraries")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList beyond;
    for (const QString &library : libraries)
        if (!floorLibraries.contains(library))
            beyond << library;
    std::printf("libraries mapped:                         %lld (floor %lld); beyond the floor's: %s\n",
                static_cast<long long>(libraries.size()), static_cast<long long>(floorLibraries.size()),
                qPrintable(beyond.join(QLatin1Char(' '))));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--one-start") == 0)
            return measureOneStart(argc, argv);
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    QCoreApplication app(argc, argv);
    // The floor and the program alike in a runtime folder of their own, away from a running copy.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    return compareWithFloor(runs);
}
