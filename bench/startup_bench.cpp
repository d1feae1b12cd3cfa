// Start-up benchmark: time from process start until the event loop runs with all six windows
// created, until the clock widget stands at its place on screen (shown, exposed, at the bottom
// centre), and the resident memory then. Run it in a program folder (for example build/app),
// on a real display (an X server, Xvfb) and offscreen; it prints which one it ran on:
//   cd build/app && ../bench/bench_startup
//   cd build/app && QT_QPA_PLATFORM=offscreen ../bench/bench_startup
// Prints its figures; asserts nothing.

#include "bench_helpers.h"

#include "shell_ui/clock_widget.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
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

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // A private lock folder, so a running copy of the program does not refuse the benchmark.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    Program program(QDir::currentPath());
    program.start();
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
        std::printf("display:                        %s\n", qPrintable(QGuiApplication::platformName()));
        std::printf("program folder:                 %s\n", qPrintable(QDir::currentPath()));
        std::printf("process start to event loop:    %.1f ms\n", eventLoopMs);
        std::printf("main() to windows created:      %.1f ms\n", windowsMs);
        if (done)
            std::printf("process start to widget placed: %.1f ms\n", millisecondsSinceProcessStart());
        else
            std::printf("process start to widget placed: not within 5 s (widget hidden in the settings?)\n");
        std::printf("resident memory:                %ld KiB\n", residentKilobytes());
        QCoreApplication::exit(0);
    });
    poll.start();
    return QApplication::exec();
}
