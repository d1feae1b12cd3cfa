// Load benchmark of the reference school server: one server, and many programs on loopback
// doing what a running program does, through the program's own link and downloader: the
// greeting, the list and ten schemes (a start or a refresh), then the timetable, the rooms
// and the menu of a date. It runs these rounds:
//   floor       one program alone: the latency the server gives with nobody else about
//   start       N programs at the same instant, one session each (the start of the school day)
//   steady      N programs, session after session, for a few seconds
//   idle        the same with 500 idle connections held open to the HTTP port
//   hostile     the same with 30 clients trickling a request a header line a second and
//               starting again when dropped, and one client flooding greetings it never reads
// and prints for each requests per second, p50/p99 latency of one request, the longest
// session, errors, and the server's memory and threads, beside the goals.
//   build/bench/bench_school_load [programs] [seconds]
// Prints its figures; asserts nothing.

#include "bench_helpers.h"
#include "waited_requests.h"

#include "files/text_file.h"
#include "server/http_downloader.h"
#include "server/server_link.h"
#include "server/server_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kCodepage = QStringLiteral("windows-1251");
const QString kLocal = QStringLiteral("127.0.0.1");
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench");
const QString kDate = QStringLiteral("01.09.2025");

QStringList schemeNames()
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("Схема %1").arg(i);
    return names;
}

// The sample folder (timetables, rooms, menu) with a list of ten schemes.
void makeServedFolder(const QString &folder)
{
    const QDir sample(QStringLiteral(UROKOMER_SOURCE_DIR "/tools/server-sample"));
    for (const QString &sub : {QStringLiteral("raspisanie"), QStringLiteral("menu")})
        for (const QString &file : QDir(sample.filePath(sub)).entryList(QDir::Files)) {
            QFile in(sample.filePath(sub + QLatin1Char('/') + file));
            in.open(QIODevice::ReadOnly);
            writeBytes(folder + QLatin1Char('/') + sub + QLatin1Char('/') + file, in.readAll());
        }
    QStringList list = {QStringLiteral("Уроки закончились."), QString(), QStringLiteral("---"), QString(),
                        QString(), QStringLiteral("---")};
    for (const QString &name : schemeNames()) {
        list << name;
        QStringList lines;
        lines << QStringLiteral("8:30:9:15:45:10:").repeated(7);
        for (int lesson = 2; lesson <= 10; ++lesson)
            lines << QStringLiteral(" : : : : : :").repeated(7);
        writeBytes(folder + QStringLiteral("/zvonok/") + name + QStringLiteral(".ini"),
                   encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), kCodepage));
    }
    writeBytes(folder + QStringLiteral("/zvonok/spisok.ini"),
               encodeText(list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), kCodepage));
}

struct Ports {
    quint16 tcp = 0;
    quint16 http = 0;
};

Ports startServer(QProcess &server, const QString &folder)
{
    server.setStandardErrorFile(QProcess::nullDevice()); // its log is not what is measured
    server.start(QStringLiteral(UROKOMER_SERVER),
                 {QStringLiteral("--folder"), folder, QStringLiteral("--listen"), kLocal, QStringLiteral("--tcp-port"),
                  QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--user"),
                  kUser, QStringLiteral("--password"), kPassword,
                  // Every program here comes from 127.0.0.1, so the bounds per host are lifted:
                  // bench_school_attack measures them, with a loopback address per host.
                  QStringLiteral("--per-host-connections"), QStringLiteral("4096"), QStringLiteral("--connections"),
                  QStringLiteral("4096")});
    Ports ports;
    while ((ports.tcp == 0 || ports.http == 0) && (server.canReadLine() || server.waitForReadyRead(5000))) {
        const QList<QByteArray> words = server.readLine().trimmed().split(' ');
        if (words.size() == 2 && words.at(0) == "tcp-port")
            ports.tcp = words.at(1).toUShort();
        if (words.size() == 2 && words.at(0) == "http-port")
            ports.http = words.at(1).toUShort();
    }
    return ports;
}

// VmRSS in MB and the number of threads of a process.
std::pair<double, int> memoryAndThreads(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    double rss = 0;
    int threads = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (line.startsWith("Threads:"))
                threads = line.mid(8).trimmed().toInt();
        }
    return {rss, threads};
}

// What one program saw.
struct Record {
    std::vector<double> requestMs;
    std::vector<double> sessionMs;
    int errors = 0;
};

// One session of a program: greeting, list, ten schemes, timetable, rooms, menu.
void session(const Ports &ports, Record &record)
{
    QElapsedTimer whole;
    whole.start();
    const auto timed = [&](auto &&request) {
        QElapsedTimer one;
        one.start();
        const bool ok = request();
        record.requestMs.push_back(double(one.nsecsElapsed()) / 1e6);
        if (!ok)
            ++record.errors;
        return ok;
    };
    ServerLink link;
    std::optional<ServerAnswer> answer;
    const bool greeted = timed([&] {
        QString error;
        if (waited::connectTo(link, kLocal, QString::number(ports.tcp), 1000, &error) != ServerLink::Connect::Connected
            || !link.writeLine(ServerLink::greeting()))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!answer && wait.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            answer = link.takeAnswer();
        }
        return answer.has_value();
    });
    link.disconnectFromServer();
    if (!greeted) {
        record.sessionMs.push_back(double(whole.nsecsElapsed()) / 1e6);
        return;
    }
    HttpDownloader http;
    const QString port = answer->httpPort;
    const auto fetch = [&](const QString &url) {
        return timed([&] {
            const QString text = waited::httpGet(http, url, answer->httpLogin, answer->httpPassword);
            return text != kHttpError && !text.isEmpty();
        });
    };
    fetch(schemeListUrl(kLocal, port));
    for (const QString &name : schemeNames())
        fetch(schemeUrl(kLocal, port, name));
    fetch(timetableUrl(kLocal, port, kDate));
    fetch(roomListUrl(kLocal, port));
    fetch(menuUrl(kLocal, port, kDate));
    record.sessionMs.push_back(double(whole.nsecsElapsed()) / 1e6);
}

// Makes everyone start at the same instant.
class StartLine {
public:
    explicit StartLine(int count) : waiting_(count) {}
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0)
            go_.notify_all();
        else
            go_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable go_;
    int waiting_;
};

struct Round {
    Record all;
    double seconds = 0;
    double rssMb = 0;
    int threads = 0;
};

// `programs` programs, each in a thread of its own, from the same instant: one session each
// when `seconds` is 0, else sessions until that time is up.
Round runPrograms(const Ports &ports, int programs, double seconds, qint64 serverPid)
{
    std::vector<Record> records(static_cast<size_t>(programs));
    StartLine start(programs + 1);
    std::vector<QThread *> threads;
    std::atomic<bool> stop{false};
    for (int i = 0; i < programs; ++i) {
        threads.push_back(QThread::create([&, i] {
            start.arriveAndWait();
            do
                session(ports, records[size_t(i)]);
            while (seconds > 0 && !stop);
        }));
        threads.back()->start();
    }
    QElapsedTimer time;
    start.arriveAndWait();
    time.start();
    Round round;
    if (seconds > 0) {
        QThread::msleep(qint64(seconds * 1000));
        std::tie(round.rssMb, round.threads) = memoryAndThreads(serverPid);
        stop = true;
    }
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    round.seconds = double(time.nsecsElapsed()) / 1e9;
    if (seconds <= 0)
        std::tie(round.rssMb, round.threads) = memoryAndThreads(serverPid);
    for (const Record &record : records) {
        round.all.requestMs.insert(round.all.requestMs.end(), record.requestMs.begin(), record.requestMs.end());
        round.all.sessionMs.insert(round.all.sessionMs.end(), record.sessionMs.begin(), record.sessionMs.end());
        round.all.errors += record.errors;
    }
    return round;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Connections that misbehave on their own thread until stopped; each is opened again as soon
// as the server drops it. `say` is sent on each connection when it opens and `every` ms after.
class Nuisance {
public:
    Nuisance(quint16 port, int count, QByteArray first, QByteArray again, int everyMs, bool flood = false)
        : port_(port), first_(std::move(first)), again_(std::move(again)), everyMs_(everyMs), flood_(flood),
          fds_(size_t(count), -1)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Nuisance()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    int reopened() const { return reopened_; }

private:
    void open(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = connectTo(port_);
        if (fd >= 0 && !first_.isEmpty())
            ::send(fd, first_.constData(), size_t(first_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ++reopened_;
    }
    void run()
    {
        for (int &fd : fds_)
            open(fd);
        reopened_ = 0;
        QElapsedTimer since;
        since.start();
        while (!stop_) {
            std::vector<pollfd> watch;
            for (const int fd : fds_)
                watch.push_back({fd, short(POLLIN), 0});
            ::poll(watch.data(), watch.size(), flood_ ? 0 : 20);
            for (size_t i = 0; i < fds_.size(); ++i) {
                char buffer[4096];
                if ((watch[i].revents & (POLLHUP | POLLERR))
                    || ((watch[i].revents & POLLIN) && !flood_ && ::recv(fds_[i], buffer, sizeof buffer, 0) <= 0))
                    open(fds_[i]);
            }
            if (flood_) {
                for (int &fd : fds_)
                    if (::send(fd, again_.constData(), size_t(again_.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                        && errno != EAGAIN)
                        open(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else if (everyMs_ > 0 && since.elapsed() >= everyMs_) {
                since.restart();
                for (const int fd : fds_)
                    ::send(fd, again_.constData(), size_t(again_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    }

    quint16 port_;
    QByteArray first_, again_;
    int everyMs_;
    bool flood_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

void printHeader()
{
    std::printf("%-9s %9s %8s %8s %11s %7s %8s %8s\n", "round", "req/s", "p50 ms", "p99 ms", "longest ms",
                "errors", "RSS MB", "threads");
}

void printRound(const char *name, const Round &round)
{
    std::printf("%-9s %9.0f %8.2f %8.2f %11.1f %7d %8.1f %8d\n", name,
                double(round.all.requestMs.size()) / round.seconds, percentile(round.all.requestMs, 0.50),
                percentile(round.all.requestMs, 0.99), percentile(round.all.sessionMs, 1.0), round.all.errors,
                round.rssMb, round.threads);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int programs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const double seconds = argc > 2 ? std::max(1.0, atof(argv[2])) : 5.0;

    QTemporaryDir dir;
    makeServedFolder(dir.path());
    QProcess server;
    const Ports ports = startServer(server, dir.path());
    if (ports.tcp == 0 || ports.http == 0) {
        std::fprintf(stderr, "bench_school_load: the server did not start\n");
        return 1;
    }
    const auto [idleRss, idleThreads] = memoryAndThreads(server.processId());
    std::printf("server at rest: %.1f MB, %d threads (the floor for memory and threads)\n", idleRss, idleThreads);
    std::printf("a session: greeting, list, 10 schemes, timetable, rooms, menu (15 requests)\n\n");
    printHeader();

    const Round floor = runPrograms(ports, 1, 2.0, server.processId());
    printRound("floor", floor);
    const Round start = runPrograms(ports, programs, 0, server.processId());
    printRound("start", start);
    const Round steady = runPrograms(ports, programs, seconds, server.processId());
    printRound("steady", steady);

    Round idle;
    int idleReopened = 0;
    {
        Nuisance held(ports.http, 500, QByteArray(), QByteArray(), 0);
        QThread::msleep(300);
        idle = runPrograms(ports, programs, seconds, server.processId());
        idleReopened = held.reopened();
    }
    printRound("idle", idle);

    Round hostile;
    int slowReopened = 0;
    int floodReopened = 0;
    {
        Nuisance slow(ports.http, 30, "GET /zvonok/spisok.ini HTTP/1.1\r\n", "X-Slow: 1\r\n", 1000);
        Nuisance flood(ports.tcp, 1, QByteArray(), QByteArray("conecZvon\r\n").repeated(1000), 0, true);
        QThread::msleep(300);
        hostile = runPrograms(ports, programs, seconds, server.processId());
        slowReopened = slow.reopened();
        floodReopened = flood.reopened();
    }
    printRound("hostile", hostile);

    const double steadyP99 = percentile(steady.all.requestMs, 0.99);
    std::printf("\n%d programs; idle round: 500 connections held open (%d dropped by the server and opened "
                "again); hostile round: 30 slow clients (%d times dropped and back), 1 greeting flood (%d "
                "times cut off)\n",
                programs, idleReopened, slowReopened, floodReopened);
    std::printf("goals:\n");
    std::printf("  %d programs served within 1 s at once: longest session %.1f ms  %s\n", programs,
                percentile(start.all.sessionMs, 1.0), percentile(start.all.sessionMs, 1.0) < 1000 ? "met" : "MISSED");
    std::printf("  p99 under 100 ms in steady state: %.2f ms  %s\n", steadyP99, steadyP99 < 100 ? "met" : "MISSED");
    const int errors = start.all.errors + steady.all.errors + idle.all.errors + hostile.all.errors;
    std::printf("  no error: %d  %s\n", errors, errors == 0 ? "met" : "MISSED");
    for (const auto &[name, round] : {std::pair{"idle", &idle}, std::pair{"hostile", &hostile}}) {
        const double p99 = percentile(round->all.requestMs, 0.99);
        const double rate = double(round->all.requestMs.size()) / round->seconds;
        const double steadyRate = double(steady.all.requestMs.size()) / steady.seconds;
        const bool met = p99 <= 2 * steadyP99 && rate >= steadyRate / 2;
        std::printf("  %s within 2x of steady: p99 %.2fx, req/s %.2fx  %s\n", name, p99 / steadyP99,
                    rate / steadyRate, met ? "met" : "MISSED");
    }
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
