// Load benchmark of the reference school server under attack. Fifty well-behaved PCs, each on
// a loopback address of its own (127.0.0.10 to 127.0.0.59), do what the program does at its
// start and at each refresh: the greeting, the list and ten schemes, then the timetable, the
// rooms and the menu of a date, each request on a connection of its own as the program's
// downloader makes them. Twenty hostile hosts (127.0.1.1 to 127.0.1.20) run meanwhile:
//   127.0.1.1        1,100 connections trickling a request head, one byte every 1.5 s
//   127.0.1.2..7     100 idle connections each to the HTTP port
//   127.0.1.8..13    20 connections each reading a 1 MB page one byte a second
//   127.0.1.14..20   10 connections each flooding greetings they never read
// every hostile connection opened again whenever the server drops or refuses it. It prints
// the PCs' figures alone and under attack side by side, the server's memory and threads at
// rest, at most under attack and a minute after the attack, and, after the server is killed
// and started again, how long until every PC's link is back.
//   build/bench/bench_school_attack [seconds]
// Prints its figures; asserts nothing.

#include "bench_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPcs = 50;
constexpr int kHostileHosts = 20;
const QByteArray kAuthorization = "Basic " + QByteArray("bench:bench").toBase64();
const QString kDate = QStringLiteral("01.09.2025");

QString pcAddress(int i) { return QStringLiteral("127.0.0.%1").arg(10 + i); }
QString hostileAddress(int i) { return QStringLiteral("127.0.1.%1").arg(1 + i); }

QStringList schemeNames()
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("Схема %1").arg(i);
    return names;
}

// The paths of one session after the greeting, as the program asks for them.
QList<QByteArray> sessionPaths()
{
    QList<QByteArray> paths{"/zvonok/spisok.ini"};
    for (const QString &name : schemeNames())
        paths << "/zvonok/" + QUrl::toPercentEncoding(name + QStringLiteral(".ini"));
    paths << "/raspisanie/" + kDate.toLatin1() + ".ini2" << "/raspisanie/kab.ini" << "/menu/" + kDate.toLatin1() + ".ini";
    return paths;
}

void makeServedFolder(const QString &folder)
{
    const QDir sample(QStringLiteral(UROKOMER_SOURCE_DIR "/tools/server-sample"));
    for (const QString &sub : {QStringLiteral("raspisanie"), QStringLiteral("menu")})
        for (const QString &file : QDir(sample.filePath(sub)).entryList(QDir::Files)) {
            QFile in(sample.filePath(sub + QLatin1Char('/') + file));
            if (in.open(QIODevice::ReadOnly))
                writeBytes(folder + QLatin1Char('/') + sub + QLatin1Char('/') + file, in.readAll());
        }
    QByteArray list = "Уроки закончились.\r\n\r\n---\r\n\r\n\r\n---\r\n";
    for (const QString &name : schemeNames()) {
        list += name.toUtf8() + "\r\n";
        QByteArray scheme = QByteArray("8:30:9:15:45:10:").repeated(7) + "\r\n";
        for (int lesson = 2; lesson <= 10; ++lesson)
            scheme += QByteArray(" : : : : : :").repeated(7) + "\r\n";
        writeBytes(folder + QStringLiteral("/zvonok/") + name + QStringLiteral(".ini"), scheme);
    }
    writeBytes(folder + QStringLiteral("/zvonok/spisok.ini"), list);
    writeBytes(folder + QStringLiteral("/menu/big.ini"), QByteArray(1024 * 1024, 'x'));
}

struct Ports {
    quint16 tcp = 0;
    quint16 http = 0;
};

Ports startServer(QProcess &server, const QString &folder, Ports asked)
{
    server.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("../server.log")), QIODevice::Append);
    server.start(QStringLiteral(UROKOMER_SERVER),
                 {QStringLiteral("--folder"), folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("--tcp-port"), QString::number(asked.tcp), QStringLiteral("--http-port"),
                  QString::number(asked.http), QStringLiteral("--user"), QStringLiteral("bench"),
                  QStringLiteral("--password"), QStringLiteral("bench")});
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

struct Usage {
    double rssMb = 0;
    int threads = 0;
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                usage.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (line.startsWith("Threads:"))
                usage.threads = line.mid(8).trimmed().toInt();
        }
    return usage;
}

// A socket from `from` to the server's `port` on 127.0.0.1, blocking or not; -1 when it failed.
int connectFrom(const QString &from, quint16 port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for the socket and reads what came; false on a time-out, an error or the end.
bool readSome(int fd, QByteArray *into, int ms)
{
    pollfd one{fd, POLLIN, 0};
    if (::poll(&one, 1, ms) <= 0)
        return false;
    char buffer[16384];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    into->append(buffer, got);
    return true;
}

// The greeting on a connection of its own: true when "conec$" came back within 3 s.
bool greet(const QString &from, quint16 port, int *kept = nullptr)
{
    const int fd = connectFrom(from, port, true);
    if (fd < 0)
        return false;
    timeval wait{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    QByteArray answer;
    const bool sent = ::send(fd, "conecZvon\r\n", 11, MSG_NOSIGNAL) == 11;
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (sent && !answer.contains("$$") && Clock::now() < until && readSome(fd, &answer, 3000)) {
    }
    const bool ok = answer.startsWith("conec$");
    if (ok && kept)
        *kept = fd;
    else
        ::close(fd);
    return ok;
}

// One GET as the program's downloader sends it, read to the end of its Content-Length.
bool httpGet(const QString &from, quint16 port, const QByteArray &path)
{
    const int fd = connectFrom(from, port, true);
    if (fd < 0)
        return false;
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + kAuthorization
        + "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    QByteArray answer;
    bool whole = false;
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        const auto until = Clock::now() + std::chrono::seconds(10); // the program's bound
        while (Clock::now() < until && readSome(fd, &answer, 2000)) {
            const qsizetype head = answer.indexOf("\r\n\r\n");
            const qsizetype at = answer.indexOf("Content-Length: ");
            if (head > 0 && at > 0) {
                const qsizetype length = answer.mid(at + 16, answer.indexOf('\r', at) - at - 16).toLongLong();
                if (answer.size() >= head + 4 + length) {
                    whole = answer.startsWith("HTTP/1.1 200");
                    break;
                }
            }
        }
    }
    ::close(fd);
    return whole;
}

struct Figures {
    std::vector<double> requestMs;
    int sessions = 0;
    int wholeSessions = 0;
    int failedRequests = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The fifty PCs, session after session for `seconds`, each on its own thread and address.
Figures runPcs(const Ports &ports, double seconds)
{
    std::vector<Figures> each(kPcs);
    std::vector<std::thread> threads;
    const auto until = Clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    const QList<QByteArray> paths = sessionPaths();
    for (int i = 0; i < kPcs; ++i)
        threads.emplace_back([&, i] {
            Figures &mine = each[size_t(i)];
            while (Clock::now() < until) {
                bool whole = true;
                const auto timed = [&](auto request) {
                    const auto start = Clock::now();
                    const bool ok = request();
                    mine.requestMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    mine.failedRequests += ok ? 0 : 1;
                    whole = whole && ok;
                };
                timed([&] { return greet(pcAddress(i), ports.tcp); });
                for (const QByteArray &path : paths)
                    timed([&] { return httpGet(pcAddress(i), ports.http, path); });
                ++mine.sessions;
                mine.wholeSessions += whole ? 1 : 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    Figures all;
    for (const Figures &one : each) {
        all.requestMs.insert(all.requestMs.end(), one.requestMs.begin(), one.requestMs.end());
        all.sessions += one.sessions;
        all.wholeSessions += one.wholeSessions;
        all.failedRequests += one.failedRequests;
    }
    return all;
}

// One hostile host: `count` connections from `from`, kept open and opened again whenever the
// server drops or refuses one, each doing what `kind` says.
class HostileHost {
public:
    enum class Kind { Trickle, Idle, SlowReader, GreetingFlood };

    HostileHost(QString from, quint16 port, int count, Kind kind)
        : from_(std::move(from)), port_(port), kind_(kind), fds_(size_t(count), -1)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~HostileHost()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    int opened() const { return opened_; }

private:
    void open(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = connectFrom(from_, port_, false);
        ++opened_;
        if (fd < 0)
            return;
        if (kind_ == Kind::SlowReader) {
            int small = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sentFirst_[fd] = false;
    }
    void act(int &fd)
    {
        const QByteArray big = "GET /menu/big.ini HTTP/1.1\r\nHost: x\r\nAuthorization: " + kAuthorization + "\r\n\r\n";
        const QByteArray flood = QByteArray("conecZvon\r\n").repeated(100);
        ssize_t sent = 1;
        switch (kind_) {
        case Kind::Trickle:
            sent = ::send(fd, sentFirst_[fd] ? "X" : "GET /zvonok/spisok.ini HTTP/1.1\r\nX-Slow: ", sentFirst_[fd] ? 1 : 42,
                          MSG_NOSIGNAL);
            break;
        case Kind::SlowReader:
            if (!sentFirst_[fd])
                sent = ::send(fd, big.constData(), size_t(big.size()), MSG_NOSIGNAL);
            else {
                char one;
                sent = ::recv(fd, &one, 1, MSG_DONTWAIT);
                if (sent < 0 && errno == EAGAIN)
                    sent = 1;
            }
            break;
        case Kind::GreetingFlood:
            sent = ::send(fd, flood.constData(), size_t(flood.size()), MSG_NOSIGNAL);
            if (sent < 0 && errno == EAGAIN)
                sent = 1;
            break;
        case Kind::Idle:
            break;
        }
        if (sent < 0 && errno != ENOTCONN && errno != EAGAIN)
            open(fd);
        else if (sent >= 0)
            sentFirst_[fd] = true;
    }
    void run()
    {
        for (int &fd : fds_)
            open(fd);
        const int everyMs = kind_ == Kind::Trickle ? 1500 : kind_ == Kind::GreetingFlood ? 20 : 1000;
        auto next = Clock::now();
        while (!stop_) {
            std::vector<pollfd> watch;
            for (const int fd : fds_)
                watch.push_back({fd, short(kind_ == Kind::SlowReader ? 0 : POLLIN), 0});
            ::poll(watch.data(), watch.size(), 50);
            for (size_t i = 0; i < fds_.size(); ++i) {
                char buffer[256];
                const bool ended = fds_[i] < 0 || (watch[i].revents & (POLLHUP | POLLERR))
                    || ((watch[i].revents & POLLIN) && kind_ != Kind::GreetingFlood
                        && ::recv(fds_[i], buffer, sizeof buffer, MSG_DONTWAIT) == 0);
                if (ended)
                    open(fds_[i]);
            }
            if (Clock::now() >= next) {
                next = Clock::now() + std::chrono::milliseconds(everyMs);
                for (int &fd : fds_)
                    if (fd >= 0)
                        act(fd);
            }
        }
    }

    const QString from_;
    const quint16 port_;
    const Kind kind_;
    std::vector<int> fds_;
    std::map<int, bool> sentFirst_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread thread_;
};

// The server's largest memory and threads while it runs.
class UsageWatch {
public:
    explicit UsageWatch(qint64 pid)
        : thread_([this, pid] {
              while (!stop_) {
                  const Usage now = usageOf(pid);
                  const std::lock_guard<std::mutex> lock(mutex_);
                  most_.rssMb = std::max(most_.rssMb, now.rssMb);
                  most_.threads = std::max(most_.threads, now.threads);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~UsageWatch()
    {
        stop_ = true;
        thread_.join();
    }
    Usage most()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return most_;
    }

private:
    std::mutex mutex_;
    Usage most_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void printFigures(const char *name, const Figures &figures)
{
    std::printf("%-14s %9d %9d %8d %8.2f %8.2f %8.2f\n", name, figures.sessions, figures.wholeSessions,
                figures.failedRequests, percentile(figures.requestMs, 0.5), percentile(figures.requestMs, 0.99),
                percentile(figures.requestMs, 1.0));
}

// Each PC holds its greeting link; after the server is killed and started again on the same
// ports, each tries again every second as the program does. The seconds until the last is back.
double linksBackAfterRestart(QProcess &server, const QString &folder, const Ports &ports)
{
    std::vector<int> links(kPcs, -1);
    for (int i = 0; i < kPcs; ++i)
        greet(pcAddress(i), ports.tcp, &links[size_t(i)]);
    server.kill();
    server.waitForFinished(5000);
    const auto killed = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (startServer(server, folder, ports).tcp == 0)
        return -1;
    std::atomic<int> back{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPcs; ++i)
        threads.emplace_back([&, i] {
            char buffer[64];
            while (::recv(links[size_t(i)], buffer, sizeof buffer, MSG_DONTWAIT) != 0
                   && Clock::now() - killed < std::chrono::seconds(5))
                std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the link sees the end
            ::close(links[size_t(i)]);
            while (Clock::now() - killed < std::chrono::seconds(60)) {
                int kept = -1;
                if (greet(pcAddress(i), ports.tcp, &kept)) {
                    ::close(kept);
                    ++back;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    return back == kPcs ? std::chrono::duration<double>(Clock::now() - killed).count() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(2.0, atof(argv[1])) : 20.0;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("served"));
    makeServedFolder(folder);
    QProcess server;
    const Ports ports = startServer(server, folder, Ports{});
    if (ports.tcp == 0) {
        std::fprintf(stderr, "bench_school_attack: the server did not start\n");
        return 1;
    }
    const Usage rest = usageOf(server.processId());
    std::printf("server at rest: %.1f MB, %d threads\n", rest.rssMb, rest.threads);
    std::printf("%d PCs, %.0f s a round; a session: greeting, list, 10 schemes, timetable, rooms, menu\n\n", kPcs,
                seconds);
    std::printf("%-14s %9s %9s %8s %8s %8s %8s\n", "round", "sessions", "whole", "failed", "p50 ms", "p99 ms",
                "max ms");
    const Figures alone = runPcs(ports, seconds);
    printFigures("PCs alone", alone);

    Figures attacked;
    Usage most;
    long long hostileOpened = 0;
    {
        UsageWatch watch(server.processId());
        std::vector<std::unique_ptr<HostileHost>> hostile;
        using Kind = HostileHost::Kind;
        hostile.push_back(std::make_unique<HostileHost>(hostileAddress(0), ports.http, 1100, Kind::Trickle));
        for (int i = 1; i < 7; ++i)
            hostile.push_back(std::make_unique<HostileHost>(hostileAddress(i), ports.http, 100, Kind::Idle));
        for (int i = 7; i < 13; ++i)
            hostile.push_back(std::make_unique<HostileHost>(hostileAddress(i), ports.http, 20, Kind::SlowReader));
        for (int i = 13; i < kHostileHosts; ++i)
            hostile.push_back(std::make_unique<HostileHost>(hostileAddress(i), ports.tcp, 10, Kind::GreetingFlood));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        attacked = runPcs(ports, seconds);
        most = watch.most();
        for (const auto &host : hostile)
            hostileOpened += host->opened();
    }
    printFigures("under attack", attacked);
    std::printf("\nhostile connections opened (again after each drop or refusal): %lld\n", hostileOpened);
    std::printf("server under attack at most: %.1f MB, %d threads\n", most.rssMb, most.threads);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    const Usage after = usageOf(server.processId());
    std::printf("server a minute after the attack: %.1f MB (%.2fx rest), %d threads\n", after.rssMb,
                after.rssMb / rest.rssMb, after.threads);
    QFile log(dir.filePath(QStringLiteral("server.log")));
    if (log.open(QIODevice::ReadOnly))
        std::printf("server log: %lld lines for the whole attack\n", static_cast<long long>(log.readAll().count('\n')));
    const double back = linksBackAfterRestart(server, folder, ports);
    std::printf("server killed and started again: every PC's link back after %.1f s\n", back);

    const double p99 = percentile(attacked.requestMs, 0.99);
    std::printf("\ngoals:\n");
    std::printf("  every session whole under attack: %d of %d  %s\n", attacked.wholeSessions, attacked.sessions,
                attacked.wholeSessions == attacked.sessions ? "met" : "MISSED");
    std::printf("  p99 under 100 ms under attack: %.2f ms  %s\n", p99, p99 < 100 ? "met" : "MISSED");
    std::printf("  back within 1.5x resting memory a minute after: %.2fx  %s\n", after.rssMb / rest.rssMb,
                after.rssMb <= 1.5 * rest.rssMb ? "met" : "MISSED");
    std::printf("  links back within 30 s of a restart: %.1f s  %s\n", back, back >= 0 && back < 30 ? "met" : "MISSED");
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
