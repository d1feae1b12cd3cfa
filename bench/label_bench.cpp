// The floor of the memory and start-up benchmarks: a minimal Qt program that shows a frameless
// label at the bottom centre of the screen and updates its text each second. Prints the time
// from process start until the label stands at its place, then keeps running (for a look at
// its memory from outside) until killed, or ends at once with --once, after the time until
// main() and the libraries it maps.

#include "bench_helpers.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

int main(int argc, char **argv)
{
    const double mainMs = millisecondsSinceProcessStart();
    QApplication app(argc, argv);
    const bool once = app.arguments().contains(QStringLiteral("--once"));
    QLabel label;
    label.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    label.setAlignment(Qt::AlignCenter);
    label.resize(302, 40);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint place(screen.center().x() - 151, screen.bottom() + 1 - 40);
    label.move(place);
    const auto tick = [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    tick();
    QTimer seconds;
    seconds.setInterval(1000);
    QObject::connect(&seconds, &QTimer::timeout, &label, tick);
    seconds.start();
    label.show();

    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!label.windowHandle() || !label.windowHandle()->isExposed() || label.frameGeometry().topLeft() != place)
            return;
        poll.stop();
        std::printf("display:                        %s\n", qPrintable(QGuiApplication::platformName()));
        std::printf("process start to label placed:  %.1f ms\n", millisecondsSinceProcessStart());
        if (once) {
            // For the start-up benchmark's breakdown beside the program's.
            std::printf("process start to main():        %.1f ms\n", mainMs);
            std::printf("libraries: %s\n", qPrintable(mappedLibraries().join(QLatin1Char(' '))));
        }
        std::fflush(stdout);
        if (once)
            QCoreApplication::exit(0);
    });
    poll.start();
    return QApplication::exec();
}
