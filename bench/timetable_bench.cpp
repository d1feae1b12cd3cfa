// Timetable benchmark: loading and first painting a timetable of 100 classes x 12 lessons in
// the timetable window (the grid grows from the start-up size on the first load), loading it
// again at that size, and the teacher filter on it; then the menu page: the time until a page
// of 5 MB is shown, and the memory of the program at rest, with the page open and 10 s after
// the window closed, beside a minimal Qt program showing a label. The school server is a
// stand-in on a loopback port. Run it in a program folder (for example build/app), which it
// only reads, on a real display for the memory figures (Xvfb):
//   cd build/app && DISPLAY=:N ../bench/bench_timetable [repeats, default 20]
// Prints its figures; asserts nothing.

#include "menu_pages.h"
#include "stand_in_http_server.h"
#include "waited_requests.h"
#include "window_controls.h"

#include "settings_ui/settings_window.h"
#include "shell_ui/program.h"
#include "timetable/timetable_file.h"
#include "timetable_ui/cell_grid.h"
#include "timetable_ui/timetable_window.h"
#include "widgets_ui/panel.h"

#include "timetable_ui/menu_page_view.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kBenchClasses = 100;
constexpr int kBenchLessons = 12;
constexpr int kTeachers = 60;

// The file of a large school: every class has a lesson in every period; every fifth lesson is
// shared by two teachers.
QString largeTimetable()
{
    QString text = QStringLiteral("rasp||Большая школа||%1||%2||").arg(kBenchLessons).arg(kBenchClasses);
    for (int j = 1; j <= kBenchClasses; ++j)
        text += QStringLiteral("%1%2$").arg(5 + j % 7).arg(QChar(u'А' + j / 7 % 20));
    text += QStringLiteral("||");
    for (int i = 1; i <= kBenchLessons; ++i) {
        for (int j = 1; j <= kBenchClasses; ++j) {
            const int teacher = (i * 7 + j * 3) % kTeachers;
            QString teachers = QStringLiteral("Учитель %1 И.О.").arg(teacher);
            if ((i + j) % 5 == 0)
                teachers += QStringLiteral(", Учитель %1 И.О.").arg((teacher + 11) % kTeachers);
            text += QStringLiteral("Предмет %1$%2$%3$").arg((i + j) % 15).arg(100 + (i * j) % 300).arg(teachers);
        }
        text += QLatin1Char('|');
    }
    return text;
}

// Notes that a widget got a paint event; the paint is done when the event has been handled.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0;
    double max = 0;
};

Figures measure(int repeats, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int n = 0; n < repeats; ++n)
        times.push_back(milliseconds(work));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// The resident memory of process `pid` in kB, from /proc; 0 when it is gone.
long rssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The processes started by `pid`, their children and so on.
QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found{pid};
    for (int k = 0; k < found.size(); ++k) {
        QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (proc.hasNext()) {
            bool number = false;
            const qint64 child = proc.next().section(QLatin1Char('/'), -1).toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // pid (name) state ppid ...
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1).toLongLong() == found[k] && !found.contains(child))
                found << child;
        }
    }
    found.removeFirst();
    return found;
}

void printMemory(const char *what)
{
    const qint64 self = QCoreApplication::applicationPid();
    long helpers = 0;
    const QList<qint64> children = descendants(self);
    for (qint64 child : children)
        helpers += rssKb(child);
    std::printf("%-44s program %6.1f MB, its helpers %6.1f MB in %lld processes\n", what, rssKb(self) / 1024.0,
                helpers / 1024.0, static_cast<long long>(children.size()));
}

void waitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The floor: a minimal Qt program that shows a label, its resident memory after a second.
int floorProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Урокомер"));
    label.show();
    waitMs(1000);
    std::printf("%ld\n", rssKb(QCoreApplication::applicationPid()));
    return 0;
}

long floorRssKb(const QString &self)
{
    QProcess floor;
    floor.start(self, {QStringLiteral("--floor")});
    floor.waitForFinished(20000);
    return floor.readAllStandardOutput().trimmed().toLong();
}

// A menu page of about `bytes` bytes that is mostly one embedded photo.
QString photoPage(qsizetype bytes)
{
    QByteArray picture(bytes * 3 / 4, '\0');
    for (qsizetype k = 0; k < picture.size(); ++k)
        picture[k] = char((k * 7919) >> 3);
    return QStringLiteral("<html><body><h2>Меню</h2><img src=\"data:image/jpeg;base64,")
        + QString::fromLatin1(picture.toBase64()) + QStringLiteral("\"></body></html>");
}

// Loads `html` in the window's page view; the time until it is laid out, in ms.
double timeToShown(TimetableWindow &w, const QString &html)
{
    MenuPageView *browser = control<MenuPageView>(w, "menuBrowser");
    bool done = false;
    bool ok = false;
    const QMetaObject::Connection c = QObject::connect(browser, &MenuPageView::loadFinished, [&](bool result) {
        done = true;
        ok = result;
    });
    QElapsedTimer timer;
    timer.start();
    browser->loadHtml(html);
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(c);
    return ok ? ms : -ms;
}

// The floor of the load and paint figures: a plain Qt table of as many cells, filled with
// texts like the timetable's, shown and painted once, in ms.
double plainTableFirstPaint()
{
    QTableWidget table(kBenchLessons + 1, kBenchClasses + 1);
    PaintWatch watch(table.viewport());
    QElapsedTimer timer;
    timer.start();
    for (int j = 1; j <= kBenchClasses; ++j)
        table.setItem(0, j, new QTableWidgetItem(QStringLiteral("%1").arg(j)));
    for (int i = 1; i <= kBenchLessons; ++i)
        for (int j = 1; j <= kBenchClasses; ++j)
            table.setItem(i, j, new QTableWidgetItem(QStringLiteral("Предмет %1\n%2\nУчитель %3 И.О.")
                                                         .arg((i + j) % 15).arg(100 + (i * j) % 300)
                                                         .arg((i * 7 + j * 3) % kTeachers)));
    table.resize(1200, 700);
    table.show();
    while (!watch.painted && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const char *what, const Figures &f)
{
    std::printf("%-44s median %8.2f ms   max %8.2f ms\n", what, f.median, f.max);
}

// Shows the menu page of the window without fetching one: the caption of the menu, its page
// in place of the grid, at the menu size.
void showMenuPage(TimetableWindow &w)
{
    w.setWindowTitle(QStringLiteral("Меню"));
    control<Panel>(w, "timetablePage")->hide();
    control<Panel>(w, "menuPage")->show();
    w.resize(480, 700);
    w.show();
}

// A left click on cell [i][j] of the grid, as the mouse gives it.
void clickCell(CellGrid &grid, int i, int j)
{
    const QPoint at = grid.cells().rects[size_t(i)][size_t(j)].geometry.center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &release);
}

} // namespace

// The program's memory: at rest, with an ordinary menu page (200 kB) open in the timetable
// window, and 10 s after the window closed.
int memoryRun(Program &program)
{
    TimetableWindow &w = program.timetable();
    w.prepareGrid();
    waitMs(2000);
    printMemory("memory at rest");
    // The window once without a page, to tell its own share from the page's.
    w.show();
    waitMs(1000);
    w.hide();
    waitMs(2000);
    printMemory("memory after the window was shown empty");
    showMenuPage(w);
    const double shown = timeToShown(w, largeMenuPage(200 * 1024));
    waitMs(1000);
    std::printf("%-44s %8.2f ms\n", "a 200 kB menu page", shown);
    printMemory("memory with the menu page open");
    w.hide();
    waitMs(10000);
    printMemory("memory 10 s after the window closed");
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--floor")
        return floorProgram(argc, argv);
    const bool memoryOnly = argc > 1 && QByteArray(argv[1]) == "--memory";
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int repeats = argc > 1 && !memoryOnly ? std::max(1, QByteArray(argv[1]).toInt()) : 20;

    // A copy of the program folder's settings, so that the grid's growth is not stored there,
    // and a lock folder of its own, so that a running copy of the program does not refuse it.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QTemporaryDir folder;
    for (const char *name : {"data.000", "urokomer.ini"}) {
        if (!QFile::copy(QDir::current().filePath(QString::fromLatin1(name)), folder.filePath(QString::fromLatin1(name)))) {
            std::fprintf(stderr, "%s not found in the current folder; run this in a program folder\n", name);
            return 1;
        }
    }

    const QString file = largeTimetable();
    StandInHttpServer server(StandInHttpServer::textAnswer(file));
    Program program(folder.path());
    program.onEnd = [] {};
    program.start();
    if (memoryOnly) {
        return memoryRun(program);
    }
    TimetableWindow &w = program.timetable();
    const double prepare = milliseconds([&] { w.prepareGrid(); });
    program.source.setServer(QStringLiteral("127.0.0.1"), program.source.serverPort());
    program.server().setAccess({QString::number(server.port()), QString(), QString()});
    // The request answers later: a load lasts until its answer is shown.
    const auto loadToday = [&] {
        w.showToday(false);
        waited::runUntil([&] { return !program.server().isWaiting(); });
    };

    std::printf("timetable: %d classes x %d lessons, %lld characters, column width %d\n", kBenchClasses, kBenchLessons,
                static_cast<long long>(file.size()), program.settings.number(Setting::columnWidth).value);
    std::printf("%-44s %8.2f ms\n", "start-up grid (17 x 6 classes x lessons)", prepare);

    // The first load grows the grid to the timetable's size and stores it; the window then
    // appears and the grid is painted for the first time.
    CellGrid *grid = control<CellGrid>(w, "cellGrid");
    PaintWatch watch(grid);
    const double firstLoad = milliseconds(loadToday);
    QElapsedTimer limit;
    limit.start();
    const double firstPaint = milliseconds([&] {
        while (!watch.painted && limit.elapsed() < 5000)
            QCoreApplication::processEvents();
    });
    std::printf("%-44s %8.2f ms\n", "first load (fetch, read, grow, fill, show)", firstLoad);
    std::printf("%-44s %8.2f ms%s\n", "then until the grid is painted", firstPaint, watch.painted ? "" : " (no paint)");
    std::printf("%-44s %8.2f ms\n", "first load and paint", firstLoad + firstPaint);
    std::printf("%-44s %8.2f ms (floor)\n", "plain Qt table as large: fill and paint",
                plainTableFirstPaint());
    std::printf("grid: %d x %d cells, window %d x %d\n", grid->cells().rows(), grid->cells().columns(), w.width(),
                w.height());

    print("read the file only", measure(repeats, [&] { (void)readTimetableAnswer(file); }));
    print("load again at that size", measure(repeats, loadToday));
    print("paint the whole grid", measure(repeats, [&] { grid->repaint(); }));
    QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
    print("render the whole grid into an image", measure(repeats, [&] {
              QPainter painter(&image);
              grid->render(&painter);
          }));

    // The teacher filter: each teacher in turn, then back to none.
    QComboBox *teacherFilter = control<QComboBox>(w, "teacherFilter");
    const int teachers = teacherFilter->count() - 1;
    int next = 0;
    print("teacher filter (colours only)", measure(repeats * 5, [&] {
              teacherFilter->setCurrentIndex(1 + next++ % teachers);
          }));
    print("teacher filter and repaint", measure(repeats * 5, [&] {
              teacherFilter->setCurrentIndex(1 + next++ % teachers);
              grid->repaint();
          }));
    print("click on a lesson (clears the filter)", measure(repeats, [&] {
              teacherFilter->setCurrentIndex(1 + next++ % teachers);
              clickCell(*grid, 1, 1);
          }));
    std::printf("teachers in the box: %d\n", teachers);

    // The menu page in the window as the menu shows it.
    showMenuPage(w);
    const QString page5 = largeMenuPage(5 * 1024 * 1024);
    const QString photo5 = photoPage(5 * 1024 * 1024);
    std::printf("%-44s %8.2f ms\n", "small page, first layout", timeToShown(w, QStringLiteral("<p>Каша</p>")));
    std::printf("%-44s %8.2f ms (goal 300)\n", "5 MB page of text", timeToShown(w, page5));
    std::printf("%-44s %8.2f ms (goal 300)\n", "5 MB page with one photo", timeToShown(w, photo5));
    control<MenuPageView>(w, "menuBrowser")->release();
    std::printf("%-44s %8.2f ms (goal 300)\n", "5 MB page with one photo, after release", timeToShown(w, photo5));
    w.hide();

    // Memory, in a fresh copy of this program that does nothing else.
    std::fflush(stdout);
    QProcess memory;
    memory.setProcessChannelMode(QProcess::ForwardedChannels);
    memory.setWorkingDirectory(QDir::currentPath());
    memory.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory")});
    memory.waitForFinished(120000);
    std::printf("%-44s program %6.1f MB (floor)\n", "a minimal Qt program showing a label",
                floorRssKb(QCoreApplication::applicationFilePath()) / 1024.0);
    return 0;
}
