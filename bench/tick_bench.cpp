// Clock tick benchmark: runs the program (in the current folder, e.g. build/app) for a while
// and prints how late each tick fires after its wall-clock second boundary (p50, p99, max),
// and the CPU time and wake-ups per second of the idle program with the widget shown.
//   cd build/app && QT_QPA_PLATFORM=offscreen ../bench/bench_tick [seconds, default 60]

#include "clock/second_timer.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Context switches of the whole process (all threads): each is a wake-up or a preemption.
long contextSwitches()
{
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    Program program(QDir::currentPath());
    program.start();
    program.settings.setFlag(Setting::clockShown, true); // the widget shown, as its check box does

    std::vector<double> lateMs;
    QObject::connect(program.bellClock->tickTimer(), &SecondTimer::timeout, [&] {
        lateMs.push_back(double(QTime::currentTime().msec()));
    });
    double cpuStart = 0;
    long switchesStart = 0;
    // Measure the idle program after start-up has settled.
    QTimer::singleShot(2000, [&] {
        lateMs.clear();
        cpuStart = cpuSeconds();
        switchesStart = contextSwitches();
    });
    QTimer::singleShot(2000 + seconds * 1000, [&] {
        const double cpu = cpuSeconds() - cpuStart;
        const long switches = contextSwitches() - switchesStart;
        std::printf("ticks measured:          %zu over %d s\n", lateMs.size(), seconds);
        std::printf("tick late after second:  p50 %.0f ms, p99 %.0f ms, max %.0f ms\n",
                    percentile(lateMs, 0.5), percentile(lateMs, 0.99), percentile(lateMs, 1.0));
        std::printf("CPU time idle:           %.3f s (%.3f%% of one core)\n", cpu, 100.0 * cpu / seconds);
        std::printf("wake-ups per second:     %.1f (context switches of all threads)\n",
                    double(switches) / seconds);
        std::printf("widget text:             %s\n", qPrintable(program.clockWidget->findChild<QLabel *>(QStringLiteral("statusLabel"))->text().replace(QStringLiteral("\r\n"), QStringLiteral(" | "))));
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
