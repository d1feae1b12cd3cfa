// What one host may take of the reference school server: its open connections on each port,
// the time the head of a request may take, the room a busy host makes for others when the
// server is full, and the answer for a file that exists but cannot be opened. Each case is a
// real client on its own loopback address against the real server with small limits.

#include "school_server_process.h"
#include "served_folder.h"
#include "waited_requests.h"

#include "server/http_downloader.h"
#include "server/schedule_download.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

const QString kUser = QStringLiteral("uchitel");
const QString kPassword = QStringLiteral("secret");
const QByteArray kRequestLine = "GET /zvonok/spisok.ini HTTP/1.1\r\n";

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// A connection from `host` (127.0.0.N) to the server's `port`, connected, or nothing.
std::unique_ptr<QTcpSocket> connectFrom(const QString &host, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(QHostAddress(host)))
        return nullptr;
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(3000))
        return nullptr;
    return socket;
}

enum class Order { Kept, Any };

// `count` connections from `host`, each having sent `start` (a head begun, or nothing); with
// Order::Kept they reach the server one after another, in the order made.
bool holdFrom(const QString &host, quint16 port, int count, const QByteArray &start, Sockets *held,
              Order order = Order::Kept)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<QTcpSocket> socket = connectFrom(host, port);
        if (!socket)
            return false;
        socket->write(start);
        socket->flush();
        held->push_back(std::move(socket));
        if (order == Order::Kept)
            QTest::qWait(20);
    }
    return true;
}

bool closedWithin(QTcpSocket &socket, int ms)
{
    return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
}

QByteArray request(bool keepOpen)
{
    return kRequestLine + "Host: 127.0.0.1\r\nAuthorization: " + basicAuthorization(kUser, kPassword)
        + (keepOpen ? "\r\n" : "\r\nConnection: close\r\n") + "\r\n";
}

// One answer's status line on `socket` after `request`, "" when none came.
QByteArray answerLine(QTcpSocket &socket, const QByteArray &requestBytes)
{
    socket.write(requestBytes);
    QByteArray answer;
    (void)QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    }, 3000);
    // Read the rest of the answer so that the next one starts clean.
    QTest::qWait(100);
    socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray statusFrom(const QString &host, quint16 port)
{
    std::unique_ptr<QTcpSocket> socket = connectFrom(host, port);
    return socket ? answerLine(*socket, request(false)) : QByteArray();
}

bool greetedFrom(const QString &host, quint16 port)
{
    std::unique_ptr<QTcpSocket> socket = connectFrom(host, port);
    if (!socket)
        return false;
    socket->write("conecZvon\r\n");
    return QTest::qWaitFor([&] { return socket->bytesAvailable() > 0; }, 3000) && socket->readAll().startsWith("conec$");
}

// The files the process `pid` holds open, -1 when they cannot be read.
int openFiles(qint64 pid)
{
    QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!fds.isReadable())
        return -1;
    return int(fds.entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Greeting connections from 127.0.0.10 on, 16 a host, until the server has no file handle
// left for another: it says so in its log, and what it holds stops growing. The handle the
// kernel keeps for the HTTP port's waiting accept is not among those /proc shows, so the HTTP
// port still takes one connection, and that connection's file cannot be opened. What went
// wrong, or "" when the server is full.
QString fillFiles(SchoolServerProcess &school, Sockets *greetings)
{
    const QByteArray outOfFiles = "greeting port: out of file handles";
    const qsizetype saidBefore = school.errorOutput().count(outOfFiles);
    QElapsedTimer waited;
    waited.start();
    int held = openFiles(school.pid());
    while (waited.elapsed() < 20000) {
        const bool full = school.errorOutput().count(outOfFiles) > saidBefore;
        if (!full) {
            const int index = int(greetings->size());
            if (!holdFrom(QStringLiteral("127.0.0.%1").arg(10 + index / 16), school.tcpPort(), 1, QByteArray(),
                          greetings, Order::Any))
                return QStringLiteral("greeting connection %1 not made").arg(index + 1);
        }
        const int before = held;
        const bool grew = QTest::qWaitFor([&] { return (held = openFiles(school.pid())) != before; }, full ? 500 : 50);
        if (full && !grew)
            return QString();
    }
    return QStringLiteral("the server holds %1 files after %2 greetings and has not said it is out of them")
        .arg(held)
        .arg(greetings->size());
}

// The processor time the process `pid` has used so far, in milliseconds; -1 when unknown.
qint64 processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's name in parentheses: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// The server started by prlimit with few file handles, or why the case cannot run.
QString fileLimitUnavailable()
{
#ifdef UROKOMER_SERVER_SANITIZED
    return QStringLiteral("a sanitized server cannot run out of file handles: the sanitizers need them");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        return QStringLiteral("prlimit (util-linux) is not installed");
    if (openFiles(QCoreApplication::applicationPid()) < 0)
        return QStringLiteral("/proc does not show a process's open files here");
    return QString();
#endif
}

} // namespace

class TestServerLimits final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hostOverItsLimitHasItsNewestRefused_data();
    void hostOverItsLimitHasItsNewestRefused();
    void floodOfOneHostKeepsTheLogShort();
    void headMustComeWithinItsDeadline();
    void fullServerMakesRoomFromTheBusiestHost();
    void existingFileAtTheFileLimitIs503();
    void calendarAnsweredUnavailableIsKept();
    void checkConfigNamesTheWrongLine_data();
    void checkConfigNamesTheWrongLine();

private:
    QTemporaryDir dir_;
    QString folder_;
};

void TestServerLimits::initTestCase()
{
    QVERIFY(dir_.isValid());
    folder_ = dir_.filePath(QStringLiteral("school"));
    copySample(folder_);
}

// Three connections from one host are held, a fourth from it is closed at once, and another
// host is served all the while, on either port.
void TestServerLimits::hostOverItsLimitHasItsNewestRefused_data()
{
    QTest::addColumn<bool>("greeting");
    QTest::newRow("files") << false;
    QTest::newRow("greeting") << true;
}

void TestServerLimits::hostOverItsLimitHasItsNewestRefused()
{
    QFETCH(bool, greeting);
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword, {QStringLiteral("--per-host-connections"), QStringLiteral("3")}),
             school.errorOutput().constData());
    const quint16 port = greeting ? school.tcpPort() : school.httpPort();
    const QByteArray start = greeting ? QByteArray() : kRequestLine;
    Sockets held;
    QVERIFY(holdFrom(QStringLiteral("127.0.0.3"), port, 4, start, &held));
    QVERIFY(closedWithin(*held.back(), 1000));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(held.at(i)->state(), QAbstractSocket::ConnectedState);
    if (greeting)
        QVERIFY(greetedFrom(QStringLiteral("127.0.0.1"), port));
    else
        QCOMPARE(statusFrom(QStringLiteral("127.0.0.1"), port), QByteArray("HTTP/1.1 200 OK"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(held.at(i)->state(), QAbstractSocket::ConnectedState);
}

// Thirty connections refused to one host come to three lines in the log (the rest are counted
// for the minute's summary), while another host's greeting is logged as it comes.
void TestServerLimits::floodOfOneHostKeepsTheLogShort()
{
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword, {QStringLiteral("--per-host-connections"), QStringLiteral("2")}),
             school.errorOutput().constData());
    Sockets held;
    QVERIFY(holdFrom(QStringLiteral("127.0.0.3"), school.tcpPort(), 32, QByteArray(), &held));
    QVERIFY(closedWithin(*held.back(), 1000));
    QVERIFY(greetedFrom(QStringLiteral("127.0.0.1"), school.tcpPort()));
    QTest::qWait(100);
    const QByteArray log = school.errorOutput();
    QCOMPARE(log.count("greeting from 127.0.0.3 refused"), 3);
    QVERIFY2(log.contains("greeting from 127.0.0.1 answered"), log.constData());
}

// A head that trickles in, a byte well within every wait for the next one, is cut off at the
// deadline for the whole head.
void TestServerLimits::headMustComeWithinItsDeadline()
{
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword, {QStringLiteral("--head-seconds"), QStringLiteral("2")}),
             school.errorOutput().constData());
    std::unique_ptr<QTcpSocket> slow = connectFrom(QStringLiteral("127.0.0.3"), school.httpPort());
    QVERIFY(slow);
    slow->write(kRequestLine + "X-Slow: ");
    QElapsedTimer time;
    time.start();
    while (slow->state() == QAbstractSocket::ConnectedState && time.elapsed() < 6000) {
        slow->write("a");
        QTest::qWait(300);
    }
    QCOMPARE(slow->state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(time.elapsed() >= 1500 && time.elapsed() < 4000, qPrintable(QString::number(time.elapsed())));
    QVERIFY(!slow->readAll().contains("200 OK"));
}

// The server is full with one host's four connections: another host's request is answered,
// and the busy host's newest connection is the one that made room.
void TestServerLimits::fullServerMakesRoomFromTheBusiestHost()
{
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword,
                          {QStringLiteral("--connections"), QStringLiteral("4"), QStringLiteral("--per-host-connections"),
                           QStringLiteral("4")}),
             school.errorOutput().constData());
    Sockets held;
    QVERIFY(holdFrom(QStringLiteral("127.0.0.3"), school.httpPort(), 4, kRequestLine, &held));
    QTest::qWait(200);
    for (const auto &socket : held)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(statusFrom(QStringLiteral("127.0.0.4"), school.httpPort()), QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(closedWithin(*held.back(), 1000));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(held.at(i)->state(), QAbstractSocket::ConnectedState);
}

// With every file handle of the server taken by greeting connections, a request takes the one
// kept for the HTTP port's accept, and its file, which exists, cannot be opened: it is answered
// 503, never 404. Once the greetings leave it is served again.
void TestServerLimits::existingFileAtTheFileLimitIs503()
{
    if (const QString why = fileLimitUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SchoolServerProcess school;
    school.setLauncher({QStringLiteral("prlimit"), QStringLiteral("--nofile=32:32")});
    QVERIFY2(school.start(folder_, kUser, kPassword), school.errorOutput().constData());
    QCOMPARE(statusFrom(QStringLiteral("127.0.0.1"), school.httpPort()), QByteArray("HTTP/1.1 200 OK"));

    Sockets greetings;
    const QString fillProblem = fillFiles(school, &greetings);
    QVERIFY2(fillProblem.isEmpty(), qPrintable(fillProblem));
    QCOMPARE(statusFrom(QStringLiteral("127.0.0.1"), school.httpPort()), QByteArray("HTTP/1.1 503 Service Unavailable"));
    // Full, it waits for handles to come free rather than asking for them again and again.
    const qint64 usedBefore = processorMs(school.pid());
    QTest::qWait(2000);
    const qint64 used = processorMs(school.pid()) - usedBefore;
    QVERIFY2(used < 500, qPrintable(QStringLiteral("%1 ms of processor time in 2 s").arg(used)));

    greetings.clear();
    QVERIFY2(QTest::qWaitFor([&] { return statusFrom(QStringLiteral("127.0.0.1"), school.httpPort()) == "HTTP/1.1 200 OK"; },
                             3000),
             school.errorOutput().right(3000).constData());
    QVERIFY(greetedFrom(QStringLiteral("127.0.0.1"), school.tcpPort()));
}

// The program's own download, when the server's file handles are all taken as the calendar is
// asked for: the server takes the connection but cannot open the file. Its 503 is a failed
// request, and the calendar the program has stays; a 404 would have removed it.
void TestServerLimits::calendarAnsweredUnavailableIsKept()
{
    if (const QString why = fileLimitUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SchoolServerProcess school;
    school.setLauncher({QStringLiteral("prlimit"), QStringLiteral("--nofile=64:64")});
    QVERIFY2(school.start(folder_, kUser, kPassword), school.errorOutput().constData());
    // One request first, so that whatever the server opens for good on its first one is in
    // its count at rest.
    QCOMPARE(statusFrom(QStringLiteral("127.0.0.1"), school.httpPort()), QByteArray("HTTP/1.1 200 OK"));
    QTest::qWait(200);
    const int resting = openFiles(school.pid());
    QTemporaryDir program;
    const QString serverFolder = program.filePath(QStringLiteral("server"));
    writeBytes(serverFolder + QStringLiteral("/calendar.ini"), "old calendar\r\n");

    HttpDownloader http;
    Sockets greetings;
    QString fillProblem = QStringLiteral("the calendar was not asked for");
    ScheduleDownload download(serverFolder, QStringLiteral("windows-1251"), QStringLiteral("127.0.0.1"),
                              school.httpPortText(), 15000,
                              [&](const QString &url, int withinMs, QObject *context, const ScheduleDownload::Fetched &done) {
                                  if (url.endsWith(QLatin1String("calendar.ini"))) {
                                      // The earlier requests' connections close at the server first.
                                      fillProblem = QTest::qWaitFor([&] { return openFiles(school.pid()) <= resting; }, 10000)
                                          ? fillFiles(school, &greetings)
                                          : QStringLiteral("the server still holds %1 files, %2 at rest")
                                                .arg(openFiles(school.pid())).arg(resting);
                                  }
                                  http.fetchWhole(url, kUser, kPassword, withinMs, context, done);
                              });
    const ScheduleDownload::Report report = waited::downloadAll(download);
    greetings.clear();
    QVERIFY2(fillProblem.isEmpty(), qPrintable(fillProblem + QLatin1String("\n") + school.errorOutput().right(2000)));
    QVERIFY2(school.errorOutput().contains("/zvonok/calendar.ini -> 503"), school.errorOutput().constData());
    QVERIFY(report.replaced); // the list and the schemes came whole
    QCOMPARE(readBytes(serverFolder + QStringLiteral("/calendar.ini")), QByteArray("old calendar\r\n"));
}

void TestServerLimits::checkConfigNamesTheWrongLine_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("right") << QByteArray("[server]\nfolder=school\nper-host-connections=8\n") << 0
                           << QByteArray("right");
    QTest::newRow("unknown setting") << QByteArray("[server]\nfolder=school\nhttp_port=8080\n") << 2
                                     << QByteArray("line 3");
    QTest::newRow("bad port") << QByteArray("[server]\ntcp-port=77777\nfolder=school\n") << 2 << QByteArray("line 2");
    QTest::newRow("bad limit") << QByteArray("[server]\nfolder=school\n\nconnections=lots\n") << 2
                               << QByteArray("line 4");
    QTest::newRow("limit over the total") << QByteArray("[server]\nfolder=school\nconnections=4\nper-host-connections=8\n")
                                          << 2 << QByteArray("line 4");
    QTest::newRow("no folder") << QByteArray("[server]\n; the school\nfolder=nowhere\n") << 2 << QByteArray("line 3");
}

void TestServerLimits::checkConfigNamesTheWrongLine()
{
    QFETCH(QByteArray, config);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    const QString file = dir_.filePath(QStringLiteral("server.ini"));
    writeBytes(file, config);
    QProcess check;
    check.start(QStringLiteral(UROKOMER_SERVER), {QStringLiteral("--config"), file, QStringLiteral("--check-config")});
    QVERIFY(check.waitForFinished(5000));
    const QByteArray standardOutput = check.readAllStandardOutput();
    const QByteArray output = standardOutput + check.readAllStandardError();
    QCOMPARE(check.exitCode(), exitCode);
    QVERIFY2(output.contains(said), output.constData());
    QVERIFY(!standardOutput.contains("http-port")); // it never began to serve
}

int runServerLimitsTests(int argc, char **argv)
{
    TestServerLimits test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_server_limits.moc"
