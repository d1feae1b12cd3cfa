// One side of the menu page benchmark (menu_page_bench.py runs each on Xvfb): a window of the
// menu's size that shows a page and prints its figures.
//   bench_menu_page label                 the floor's floor: a bare Qt label
//   bench_menu_page text  PAGE CHARSET    the floor: the page in a plain Qt text view
//   bench_menu_page view  PAGE CHARSET    the program's menu page view
//   bench_menu_page picture PAGE CHARSET OUT.png   the page as the view paints it, in a file,
//                                         to set beside a browser's picture of it
//   bench_menu_page textpicture PAGE CHARSET OUT.png   the same page as a plain Qt text view
//                                         (QTextDocument) paints it, from the same reader
//   bench_menu_page tick PAGE CHARSET     the clock's second timer beside the view: the worst
//                                         gap between two ticks with no page ("idle_gap_ms")
//                                         and while the page is laid out ("layout_gap_ms"),
//                                         and the latest tick after its second in each
// Prints "rest_kb" (the window shown, no page yet: view only), "rss_kb" (the page shown and
// settled), "painted_ms" (from the window opening to the page painted) and "wakeups_per_s"
// (of every thread, while the page stands); the view also "laid_out_ms" (from the window
// opening to the whole page laid out), "layout_wakeups_per_s" and "layout_preemptions_per_s"
// (of every thread, meanwhile: woken from a wait, and preempted while running) and "peak_kb"
// (the highest RSS so far).

#include "clock/second_timer.h"
#include "timetable/menu_page_reader.h"
#include "timetable_ui/menu_page_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextBrowser>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kSettleMs = 2000;
constexpr int kIdleMs = 5000;

// A figure of this process's status in kB: "VmRSS" (resident now), "VmHWM" (its peak).
long statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

long rssKb()
{
    return statusKb("VmRSS");
}

// Context switches of every thread of this process so far, ended threads included: the times
// a thread was woken from a wait (voluntary) and was preempted while running (involuntary).
struct Switches {
    long wakeUps = 0;
    long preemptions = 0;
};

Switches contextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the events until `ready` holds, looking at every event: for the short waits of a window
// shown and painted, where the time counts to the event.
template<typename Ready>
void waitFor(Ready ready)
{
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
}

// Sleeps in the event loop until `signal` of `sender` comes (unless `done` holds already):
// for the long waits whose wake-ups are counted, which a loop that looks would add to.
template<typename Sender, typename Signal>
void sleepUntil(const Sender *sender, Signal signal, const bool &done)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
}

bool exposed(QWidget &w)
{
    return w.windowHandle() && w.windowHandle()->isExposed();
}

void printFigures(double painted)
{
    waitMs(kSettleMs);
    std::printf("painted_ms %.1f\nrss_kb %ld\n", painted, rssKb());
    const Switches before = contextSwitches();
    waitMs(kIdleMs);
    const Switches after = contextSwitches();
    std::printf("wakeups_per_s %.2f\n",
                double(after.wakeUps + after.preemptions - before.wakeUps - before.preemptions) * 1000.0 / kIdleMs);
}

// The worst gap between two shots of the clock's second timer and the latest shot after its
// second, from now until `done` holds (and at least `ms`).
struct TickGaps {
    double worstGapMs = 0;
    int latestMs = 0;
};

template<typename Done>
TickGaps measureTicks(SecondTimer &timer, int ms, Done done)
{
    TickGaps gaps;
    QElapsedTimer since;
    QElapsedTimer last;
    since.start();
    const QMetaObject::Connection tick = QObject::connect(&timer, &SecondTimer::timeout, [&] {
        if (last.isValid())
            gaps.worstGapMs = std::max(gaps.worstGapMs, double(last.nsecsElapsed()) / 1e6);
        last.start();
        gaps.latestMs = std::max(gaps.latestMs, QTime::currentTime().msec());
    });
    // The loop sleeps between ticks and ends on the first tick after `ms` at which `done` holds.
    QEventLoop loop;
    QObject::connect(&timer, &SecondTimer::timeout, &loop, [&] {
        if (since.elapsed() >= ms && done())
            loop.quit();
    });
    loop.exec();
    // The gap still open counts too: a layout that holds up the last tick.
    if (last.isValid())
        gaps.worstGapMs = std::max(gaps.worstGapMs, double(last.nsecsElapsed()) / 1e6);
    QObject::disconnect(tick);
    return gaps;
}

int tickGaps(const QString &page)
{
    SecondTimer timer([] { return QDateTime::currentDateTime(); });
    timer.start();
    MenuPageView view;
    view.resize(480, 700);
    view.show();
    waitFor([&] { return exposed(view); });
    const TickGaps idle = measureTicks(timer, 5000, [] { return true; });
    bool finished = false;
    QObject::connect(&view, &MenuPageView::loadFinished, [&] { finished = true; });
    // Given on a tick, as a page comes between two of them, and measured from before.
    QObject::connect(&timer, &SecondTimer::timeout, &view, [&] { view.loadHtml(page); }, Qt::SingleShotConnection);
    const TickGaps layout = measureTicks(timer, 3000, [&] { return finished; });
    std::printf("idle_gap_ms %.1f\nidle_late_ms %d\nlayout_gap_ms %.1f\nlayout_late_ms %d\n", idle.worstGapMs,
                idle.latestMs, layout.worstGapMs, layout.latestMs);
    return finished ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    QString page;
    if (mode != QLatin1String("label")) {
        QFile file(args.value(2));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        page = QStringDecoder(args.value(3).toLatin1().constData())(file.readAll());
    }
    QElapsedTimer sinceOpen;
    if (mode == QLatin1String("label")) {
        QLabel label(QStringLiteral("Меню"));
        label.resize(480, 700);
        sinceOpen.start();
        label.show();
        waitFor([&] { return exposed(label); });
        label.repaint();
        printFigures(double(sinceOpen.nsecsElapsed()) / 1e6);
    } else if (mode == QLatin1String("text")) {
        QTextBrowser browser;
        browser.resize(480, 700);
        browser.setOpenLinks(false);
        sinceOpen.start();
        browser.setHtml(page);
        browser.show();
        waitFor([&] { return exposed(browser); });
        browser.viewport()->repaint();
        printFigures(double(sinceOpen.nsecsElapsed()) / 1e6);
    } else if (mode == QLatin1String("view")) {
        // The program at rest draws its clock's text all the time: the floor's label stands
        // for it here too, so that what text drawing itself takes is in neither figure.
        QLabel clock(QStringLiteral("Меню"));
        clock.resize(480, 700);
        clock.show();
        waitFor([&] { return exposed(clock); });
        clock.repaint();
        MenuPageView view;
        view.resize(480, 700);
        // The program at rest with its window once shown, before any page.
        view.show();
        waitFor([&] { return exposed(view); });
        view.hide();
        waitMs(kSettleMs);
        std::printf("rest_kb %ld\n", rssKb());
        bool shown = false;
        bool finished = false;
        QObject::connect(&view, &MenuPageView::firstPartShown, [&] { shown = true; });
        QObject::connect(&view, &MenuPageView::loadFinished, [&] { finished = true; });
        sinceOpen.start();
        view.loadHtml(page);
        view.show();
        waitFor([&] { return shown && exposed(view); });
        view.viewport()->repaint();
        const double painted = double(sinceOpen.nsecsElapsed()) / 1e6;
        // The rest of a long page is laid out meanwhile: its time, its wake-ups, its peak.
        const Switches before = contextSwitches();
        QElapsedTimer layout;
        layout.start();
        sleepUntil(&view, &MenuPageView::loadFinished, finished);
        const double perSecond = 1000.0 / std::max(1.0, double(layout.nsecsElapsed()) / 1e6);
        std::printf("laid_out_ms %.1f\nlayout_wakeups_per_s %.2f\nlayout_preemptions_per_s %.2f\npeak_kb %ld\n",
                    double(sinceOpen.nsecsElapsed()) / 1e6,
                    double(contextSwitches().wakeUps - before.wakeUps) * perSecond,
                    double(contextSwitches().preemptions - before.preemptions) * perSecond,
                    statusKb("VmHWM"));
        printFigures(painted);
    } else if (mode == QLatin1String("textpicture")) {
        QTextBrowser browser;
        browser.setOpenLinks(false);
        browser.setFrameShape(QFrame::NoFrame);
        browser.resize(480, 700);
        browser.setHtml(readMenuPage(page).html);
        browser.document()->setTextWidth(browser.viewport()->width());
        browser.resize(480, std::max(700, int(std::ceil(browser.document()->size().height())) + 4));
        return browser.grab().save(args.value(4)) ? 0 : 1;
    } else if (mode == QLatin1String("tick")) {
        return tickGaps(page);
    } else if (mode == QLatin1String("picture")) {
        MenuPageView view;
        view.resize(480, 700);
        QSignalSpy finished(&view, &MenuPageView::loadFinished);
        view.loadHtml(page);
        if (!finished.wait(60000))
            return 1;
        view.resize(480, std::max(700, view.pageSize().height()));
        return view.grab().save(args.value(4)) ? 0 : 1;
    } else {
        return 2;
    }
    return 0;
}
