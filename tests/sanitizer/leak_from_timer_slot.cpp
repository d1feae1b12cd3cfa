// Leaks 256 bytes from a slot of a QTimer run by the event loop, then quits. Under the leak
// checker this program must fail with the leak named: it proves that the suppressions of the
// libraries' own allocations do not hide a leak whose stack passes through the event loop.

#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace {

char *volatile lost = nullptr;

void leakFromTimerSlot()
{
    lost = new char[256];
    std::memset(lost, 1, 256);
    lost = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &app, [&timer] {
        timer.stop();
        leakFromTimerSlot();
        QCoreApplication::quit();
    });
    timer.start();
    return QCoreApplication::exec();
}
