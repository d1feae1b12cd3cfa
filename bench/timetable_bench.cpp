// Timetable benchmark: loading and first painting a timetable of 100 classes x 12 lessons in
// the timetable window (the grid grows from the start-up size on the first load), loading it
// again at that size, and the teacher filter on it. The school server is a stand-in on a
// loopback port. Run it in a program folder (for example build/app), which it only reads:
//   cd build/app && QT_QPA_PLATFORM=offscreen ../bench/bench_timetable [repeats, default 20]
// Prints its figures; asserts nothing.

#include "settings/settings_window.h"
#include "shell/program.h"
#include "timetable/timetable_file.h"
#include "timetable/timetable_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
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

// Answers every request with the same body.
class OneFileServer final {
public:
    explicit OneFileServer(const QByteArray &body) : body_(body)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString port() const { return QString::number(server_.serverPort()); }

private:
    void answer(QTcpSocket *socket)
    {
        if (!socket->readAll().contains("\r\n\r\n"))
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray body_;
};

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

void print(const char *what, const Figures &f)
{
    std::printf("%-44s median %8.2f ms   max %8.2f ms\n", what, f.median, f.max);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int repeats = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;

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
    OneFileServer server(file.toUtf8());
    Program program(folder.path());
    program.onEnd = [] {};
    program.start();
    TForm2 &w = *program.Form2;
    const double prepare = milliseconds([&] { w.prepareGrid(); });
    program.state.ip_serv = QStringLiteral("127.0.0.1");
    program.state.port_HTTP = server.port();

    std::printf("timetable: %d classes x %d lessons, %lld characters, column width %d\n", kBenchClasses, kBenchLessons,
                static_cast<long long>(file.size()), program.Form3->TrackBar3->value());
    std::printf("%-44s %8.2f ms\n", "start-up grid (17 x 6 classes x lessons)", prepare);

    // The first load grows the grid to the timetable's size and stores it; the window then
    // appears and the grid is painted for the first time.
    PaintWatch watch(w.grid);
    const double firstLoad = milliseconds([&] { w.showToday(false); });
    QElapsedTimer limit;
    limit.start();
    const double firstPaint = milliseconds([&] {
        while (!watch.painted && limit.elapsed() < 5000)
            QCoreApplication::processEvents();
    });
    std::printf("%-44s %8.2f ms\n", "first load (fetch, read, grow, fill, show)", firstLoad);
    std::printf("%-44s %8.2f ms%s\n", "then until the grid is painted", firstPaint, watch.painted ? "" : " (no paint)");
    std::printf("%-44s %8.2f ms\n", "first load and paint", firstLoad + firstPaint);
    std::printf("grid: %d x %d cells, window %d x %d\n", w.rasp.rows(), w.rasp.columns(), w.width(), w.height());

    print("read the file only", measure(repeats, [&] { (void)readTimetableAnswer(file); }));
    print("load again at that size", measure(repeats, [&] { w.LoadRasp(); }));
    print("paint the whole grid", measure(repeats, [&] { w.grid->repaint(); }));
    QImage image(w.grid->size(), QImage::Format_ARGB32_Premultiplied);
    print("render the whole grid into an image", measure(repeats, [&] {
              QPainter painter(&image);
              w.grid->render(&painter);
          }));

    // The teacher filter: each teacher in turn, then back to none.
    const int teachers = w.ComboBox1->count() - 1;
    int next = 0;
    print("teacher filter (colours only)", measure(repeats * 5, [&] {
              w.ComboBox1->setCurrentIndex(1 + next++ % teachers);
          }));
    print("teacher filter and repaint", measure(repeats * 5, [&] {
              w.ComboBox1->setCurrentIndex(1 + next++ % teachers);
              w.grid->repaint();
          }));
    print("click on a lesson (clears the filter)", measure(repeats, [&] {
              w.ComboBox1->setCurrentIndex(1 + next++ % teachers);
              w.RaspRctClick(1, 1);
          }));
    std::printf("teachers in the box: %d\n", teachers);
    return 0;
}
