// The reference school server and the client pieces that talk to it: the greeting over TCP,
// the files over HTTP with Basic credentials, the paths it refuses, and the download of a
// scheme list into a "server" folder, hostile names included.

#include "school_server_process.h"
#include "served_folder.h"
#include "stand_in_http_server.h"
#include "waited_requests.h"

#include "files/text_file.h"
#include "server/http_downloader.h"
#include "server/schedule_download.h"
#include "server/server_link.h"
#include "server/server_paths.h"
#include "server/server_time.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The user and password are passed to the server as options and come back in its greeting answer,
// whose fields are separated by "$", and in Basic credentials, where the first colon ends the
// user. A new value here must keep a "$" out of the password and a colon out of the user, since
// refusesBadOptions expects the server to turn both down.
const QString kUser = QStringLiteral("uchitel");
const QString kPassword = QStringLiteral("p@ss w0rd");
const QString kCodepage = QStringLiteral("windows-1251");
const QString kLocal = QStringLiteral("127.0.0.1");

// The result is the whole header value, scheme word included: wrongCredentialsGet401_data cuts six
// characters, the length of "Basic ", off its front to put another scheme before the same encoded
// pair.
QByteArray goodAuthorization()
{
    return basicAuthorization(kUser, kPassword);
}

// A raw connection to the greeting port that reads what the server sends, line by line.
struct HeldConnection final {
    QTcpSocket socket;
    // Everything read since open() piles up here, and the struct itself drops nothing. A test that
    // wants to look at later messages alone has to clear it by hand.
    QByteArray received;

    // The reader is connected once the connection stands and captures `this`, so the object has to
    // stay where it is. Text reaches `received` while the event loop runs, which in these tests
    // means during the waits of QTest.
    bool open(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(3000))
            return false;
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        return true;
    }
    // True when the socket took the whole line with its CR LF and some of it could be passed on at
    // once. For "watchZvon", nine characters long, the write has to report 11 bytes.
    bool send(const QByteArray &line) { return socket.write(line + "\r\n") == line.size() + 2 && socket.flush(); }
    // Looks through all that was received so far, so a text that came before the call satisfies it
    // immediately. To wait for a repeated message, count the occurrences instead, as the "new
    // folder" case does.
    bool waitFor(const QByteArray &text) { return QTest::qWaitFor([&] { return received.contains(text); }, 5000); }
};

// Greets the server over `link` and waits for its answer.
std::optional<ServerAnswer> greet(ServerLink &link, quint16 port)
{
    QString error;
    if (waited::connectTo(link, kLocal, QString::number(port), 400, &error) != ServerLink::Connect::Connected)
        return std::nullopt;
    if (!link.writeLine(ServerLink::greeting()))
        return std::nullopt;
    std::optional<ServerAnswer> answer;
    // The condition both polls and stores: the answer found by the last poll is the one returned.
    // It also ends when the link drops, so a peer the server refuses does not have to sit out the
    // three seconds; `answer` is then still empty.
    if (!QTest::qWaitFor([&] { return (answer = link.takeAnswer()).has_value() || !link.isConnected(); }, 3000))
        return std::nullopt;
    return answer;
}

} // namespace

// Qt Test runs initTestCase() first and then the other slots in the order declared here, calling a
// slot once for every row of its _data function. The tests share one served folder, one running
// server and one downloader. Those that need other options, a memory reading or a folder they can
// change freely start a server process of their own, so that the shared one keeps its state.
class TestSchoolServer final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void greetingCarriesPortAndCredentials();
    void greetingFloodIsCutOff();
    void changesAreToldToWatchingConnections_data();
    void changesAreToldToWatchingConnections();
    void idleConnectionsAreClosedOnTime();
    void slowClientsDoNotHoldUpOthers();
    void largePageComesWithinTheWait();
    void servesTheFolderInItsCodePage();
    void contentTypeNamesTheCharset_data();
    void contentTypeNamesTheCharset();
    void wrongCredentialsGet401_data();
    void wrongCredentialsGet401();
    void refusesPathsOutsideTheFolder_data();
    void refusesPathsOutsideTheFolder();
    void missingFileIsEmpty();
    void tellsItsTimeToAnyone_data();
    void tellsItsTimeToAnyone();
    void peersOutsideTheAllowedSubnetsAreTurnedAway();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void configValuesKeepTheirSemicolons();
    void linkRefusesBadPortsAndReportsUnreachable_data();
    void linkRefusesBadPortsAndReportsUnreachable();
    void linkCollectsAnAnswerSentInPieces();
    void downloadSkipsHostileNames();
    void standardWebServerServesTheSameFolder();
    void failedDownloadKeepsEarlierFiles_data();
    void failedDownloadKeepsEarlierFiles();
    void interruptedReplacementIsPutRightAtStart();
    void calendarFollowsItsAnswer_data();
    void calendarFollowsItsAnswer();

private:
    // Declared first so that it is destroyed last: members go in reverse order, and the folder
    // should still be there while the server that reads from it is being stopped.
    QTemporaryDir dir_;
    // A folder inside dir_, not dir_ itself, which leaves room beside it for files that lie
    // outside what is served, such as secret.txt and the settings file of
    // configValuesKeepTheirSemicolons.
    QString folder_;
    SchoolServerProcess server_;
    HttpDownloader http_;
};

// The sample is copied first, since the links below are made inside its subfolders and QFile::link
// fails when the folder is missing. The server starts last and finds everything already in place.
// The planted files contain the word SECRET, which the refusal tests look for in the replies.
void TestSchoolServer::initTestCase()
{
    QVERIFY(dir_.isValid());
    folder_ = dir_.filePath(QStringLiteral("school"));
    copySample(folder_);
    // Things the server must never hand out.
    writeBytes(dir_.filePath(QStringLiteral("secret.txt")), "SECRET-OUTSIDE");
    // The password in this file is not the one the server is started with; it is a marker that
    // shows up in a reply if the file is ever handed out.
    writeBytes(folder_ + QStringLiteral("/server.ini"), "[server]\npassword=SECRET-CONFIG\n");
    writeBytes(folder_ + QStringLiteral("/zvonok/.hidden.ini"), "SECRET-HIDDEN");
    // Each of the four links tests a different escape: to a file outside, to the parent folder, to
    // a file in the served root that is not in a served subfolder, and to the root itself. The
    // last makes the tree contain itself, so code that walks this folder and follows links would
    // go round in circles.
    QVERIFY(QFile::link(dir_.filePath(QStringLiteral("secret.txt")), folder_ + QStringLiteral("/zvonok/link.ini")));
    QVERIFY(QFile::link(dir_.path(), folder_ + QStringLiteral("/menu/up")));
    QVERIFY(QFile::link(folder_ + QStringLiteral("/server.ini"), folder_ + QStringLiteral("/zvonok/config.ini")));
    QVERIFY(QFile::link(folder_, folder_ + QStringLiteral("/raspisanie/all")));
    QVERIFY2(server_.start(folder_, kUser, kPassword), server_.errorOutput().constData());
}

// With port 0 style settings the real HTTP port is known after the start, so the answer is
// compared with what the process reports, not with a constant. The second round uses the same link
// and shows that taking one answer leaves it ready for the next.
void TestSchoolServer::greetingCarriesPortAndCredentials()
{
    ServerLink link;
    const std::optional<ServerAnswer> answer = greet(link, server_.tcpPort());
    QVERIFY(answer);
    QCOMPARE(answer->httpPort, server_.httpPortText());
    QCOMPARE(answer->httpLogin, kUser);
    QCOMPARE(answer->httpPassword, kPassword);
    // The link stays open for the client to close; a second greeting is answered again.
    QVERIFY(link.isConnected());
    QVERIFY(link.writeLine(ServerLink::greeting()));
    std::optional<ServerAnswer> again;
    QVERIFY(QTest::qWaitFor([&] { return (again = link.takeAnswer()).has_value(); }, 3000));
    QCOMPARE(again->httpPort, server_.httpPortText());
    link.disconnectFromServer();
    QVERIFY(!link.isConnected());
}

// A client that greets 50 MB worth without reading an answer: the server's memory and its
// log stay small, and the client is cut off, while others are still answered.
void TestSchoolServer::greetingFloodIsCutOff()
{
    // A process of its own, so that the growth in memory measured below comes from this flood and
    // not from what other tests did to the shared server.
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword), school.errorOutput().constData());
    const qint64 before = school.residentKb();
    QTcpSocket flood;
    flood.connectToHost(QHostAddress::LocalHost, school.tcpPort());
    QVERIFY(flood.waitForConnected(3000));
    // Once 64 KB are waiting unread, Qt stops taking data from the system. The system's buffers
    // then fill too, and the answers have nowhere to go but the server's own memory, which is the
    // situation under test.
    flood.setReadBufferSize(64 * 1024); // the test itself reads nothing either
    const QByteArray chunk = QByteArray("conecZvon\r\n").repeated(100 * 1000); // 1.1 MB
    qint64 sent = 0;
    // Counts the bytes that left the socket's buffer, not those passed to write(), so `sent` tells
    // how much the system really took.
    QObject::connect(&flood, &QTcpSocket::bytesWritten, &flood, [&sent](qint64 bytes) { sent += bytes; });
    QElapsedTimer time;
    time.start();
    // The loop ends at 50 MB, at a disconnect or after 20 seconds, and the check after it accepts
    // the disconnect alone. The time limit keeps a server that stops reading but holds the
    // connection from blocking the test.
    while (sent < 50 * 1000 * 1000 && flood.state() == QAbstractSocket::ConnectedState && time.elapsed() < 20000) {
        // A new chunk is queued when less than one is left, so the test itself holds under 2.2 MB
        // at a time and the 50 MB take about 46 chunks.
        if (flood.bytesToWrite() < chunk.size())
            flood.write(chunk);
        flood.waitForBytesWritten(100);
        school.errorOutput(); // the server's log is read as it comes, as a terminal would
    }
    const qint64 after = school.residentKb();
    QVERIFY2(flood.state() != QAbstractSocket::ConnectedState,
             qPrintable(QStringLiteral("still connected after %1 bytes").arg(sent)));
    // Unbounded, the answers alone came to over 100 MB; the room left is for a sanitizer's
    // quarantine of freed memory (a plain build grows by a few MB).
    QVERIFY2(after - before < 64 * 1024, qPrintable(QStringLiteral("%1 KB -> %2 KB").arg(before).arg(after)));
    // Gives the last log lines time to come through the pipe before they are counted.
    QTest::qWait(200);
    const QByteArray log = school.errorOutput();
    // One chunk alone holds 100000 greetings, so a count below ten shows that the log does not
    // grow with them.
    QVERIFY2(log.count("greeting from") < 10, log.left(2000).constData());
    QVERIFY(log.contains("answers not read, cut off"));

    ServerLink link;
    QVERIFY(greet(link, school.tcpPort()));
}

// A notice names the subfolder that changed and not the file. The last two rows expect silence,
// and each row starts from a fresh copy of the sample, so they do not depend on one another.
void TestSchoolServer::changesAreToldToWatchingConnections_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("notice"); // "" for none
    QTest::newRow("list written in place") << "write" << "zvonok/spisok.ini" << QByteArray("changed zvonok\r\n");
    QTest::newRow("scheme replaced by a rename") << "replace" << "zvonok/Основное.ini" << QByteArray("changed zvonok\r\n");
    QTest::newRow("calendar added") << "add" << "zvonok/calendar.ini" << QByteArray("changed zvonok\r\n");
    QTest::newRow("calendar removed") << "remove" << "zvonok/calendar.ini" << QByteArray("changed zvonok\r\n");
    QTest::newRow("timetable replaced") << "replace" << "raspisanie/01.09.2025.ini2" << QByteArray("changed raspisanie\r\n");
    QTest::newRow("menu page added") << "write" << "menu/03.09.2025.ini" << QByteArray("changed menu\r\n");
    QTest::newRow("menu folder made anew") << "new folder" << "menu/01.09.2025.ini" << QByteArray("changed menu\r\n");
    QTest::newRow("an editor's hidden file") << "write" << "zvonok/.spisok.ini.swp" << QByteArray();
    QTest::newRow("a file beside the folders") << "write" << "server.ini" << QByteArray();
}

// Two programs hold a connection and watch; a third only greets, as a program that does not
// watch does. A change is told once to each watcher, after its writes have settled, and
// nothing reaches the one that only greeted.
void TestSchoolServer::changesAreToldToWatchingConnections()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(QByteArray, notice);
    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("served"));
    copySample(served);
    // The file is taken away before the server starts, so that writing it later is a true creation
    // and not a change to something the server has already seen.
    if (action == QLatin1String("add"))
        QVERIFY(QFile::remove(served + QLatin1Char('/') + file));
    SchoolServerProcess school;
    QVERIFY2(school.start(served, kUser, kPassword), school.errorOutput().constData());
    // Two watchers, to show that a change is told to each of them and not just to the first or
    // latest. The wait for "watching" makes sure that both are registered before the folder is
    // touched; otherwise a change could come too early to be told.
    HeldConnection watchers[2];
    for (HeldConnection &watcher : watchers) {
        QVERIFY(watcher.open(school.tcpPort()));
        QVERIFY(watcher.send("watchZvon"));
        QVERIFY(watcher.waitFor("watching\r\n"));
    }
    HeldConnection greeter;
    QVERIFY(greeter.open(school.tcpPort()));
    QVERIFY(greeter.send(ServerLink::greeting()));
    QVERIFY(greeter.waitFor("$$"));
    // Kept as it came, so that the comparison at the end shows not one byte was added for a
    // connection that did not ask to watch.
    const QByteArray answer = greeter.received;

    const QString path = served + QLatin1Char('/') + file;
    if (action == QLatin1String("write") || action == QLatin1String("add")) {
        // In two pieces a moment apart, as a slow editor or a copy over the network writes.
        QFile out(path);
        // Append keeps the text of an existing file and creates one that is missing, so the same
        // branch serves the changed list, the added calendar and the new menu page.
        QVERIFY(out.open(QIODevice::Append));
        out.write("\r\n");
        out.flush();
        // The pause is much shorter than the settling time, so both writes belong to one change. A
        // server that told each write separately would fail the exact comparison at the end.
        QTest::qWait(50);
        out.write("\r\n");
    } else if (action == QLatin1String("replace")) {
        // The temporary file lies in "zvonok" even when a timetable is replaced. Its leading dot
        // matters there: hidden files are not told, so the watchers must still get nothing but
        // "changed raspisanie".
        const QString temporary = served + QStringLiteral("/zvonok/.new");
        writeBytes(temporary, readBytes(path) + "\r\n");
        // The system call is used because QFile::rename refuses to overwrite an existing file. It
        // swaps the new file in with one step, which works because both names are on the same file
        // system.
        QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (action == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (action == QLatin1String("new folder")) {
        // Removed, made again (each told), then a page written into the new folder.
        QVERIFY(QDir(served + QStringLiteral("/menu")).removeRecursively());
        QVERIFY(watchers[1].waitFor(notice));
        QVERIFY(QDir(served).mkdir(QStringLiteral("menu")));
        QVERIFY(QTest::qWaitFor([&] { return watchers[1].received.count(notice) == 2; }, 5000));
        // The waits above look at the second watcher alone; this pause lets the first one receive
        // its copy too. Without it, a late notice could land after the clearing and be counted as
        // the one for the new page.
        QTest::qWait(100);
        for (HeldConnection &watcher : watchers)
            watcher.received.clear();
        writeBytes(path, "<html>новое меню</html>");
    }

    if (notice.isEmpty()) {
        // Silence can be shown only by waiting. A second is more than three times the settling
        // time of 300 ms, so a notice that was due would have arrived.
        QTest::qWait(1000);
    } else {
        for (HeldConnection &watcher : watchers)
            QVERIFY2(watcher.waitFor(notice), watcher.received.constData());
        QTest::qWait(600); // the settling time twice: no second notice follows
    }
    // The comparison is exact, so a doubled or foreign notice fails as well as a missing one. A
    // changed list gives "watching" and then "changed zvonok"; after "new folder" the buffer was
    // cleared, so the "watching" line is no longer expected.
    for (HeldConnection &watcher : watchers)
        QCOMPARE(watcher.received, (action == QLatin1String("new folder") ? QByteArray() : QByteArray("watching\r\n")) + notice);
    QCOMPARE(greeter.received, answer);
    // Still being connected shows that the greeter heard nothing because nothing was sent, not
    // because the server had closed it.
    QCOMPARE(greeter.socket.state(), QAbstractSocket::ConnectedState);
}

// With the time-outs made short: a connection that only greeted is closed after
// --idle-seconds; one that watches outlives that and is closed after --watch-idle-seconds,
// and one whose watch is renewed counts that time from the renewal. Times are taken from
// the opening of each connection; the server's timers may fire up to 5 % early.
void TestSchoolServer::idleConnectionsAreClosedOnTime()
{
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword,
                          {QStringLiteral("--idle-seconds"), QStringLiteral("1"),
                           QStringLiteral("--watch-idle-seconds"), QStringLiteral("4")}),
             school.errorOutput().constData());
    struct Case final {
        const char *name;
        QByteArray line;    // the connection's first line
        int renewAfterMs;   // "watchZvon" again after this, -1 for never
        qint64 earliestMs;  // the closing's bounds, from the renewal when there is one
        qint64 latestMs;
    };
    // The lower bounds are the time-outs less five per cent: 1 s gives 950 ms and 4 s gives 3800
    // ms. The upper ones leave room for a busy machine, yet 3000 stays under 3800, so a greeting
    // held for the watching time is caught. If the renewal were ignored, the third would close
    // near 4000 ms, about 2000 after its renewal, and fail against 3800.
    const Case cases[] = {
        {"greets", ServerLink::greeting(), -1, 950, 3000},
        {"watches", QByteArrayLiteral("watchZvon"), -1, 3800, 5900},
        {"watch renewed", QByteArrayLiteral("watchZvon"), 2000, 3800, 6000},
    };
    HeldConnection connections[std::size(cases)];
    // The arrays run parallel to `cases`: the same index names the case, its connection and its
    // times.
    qint64 closedAt[std::size(cases)];
    qint64 renewedAt[std::size(cases)];
    QElapsedTimer time;
    // One clock serves all three connections. It starts before the first is opened, so a figure
    // can come out slightly too large but not too small, which the upper bounds have room for.
    time.start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // -1 means "not yet" and has to be set before the handlers below exist, because the final
        // wait counts how many of these are left.
        closedAt[i] = renewedAt[i] = -1;
        QVERIFY(connections[i].open(school.tcpPort()));
        // The index is captured by value: the handler runs long after the loop has moved on, and
        // must write to the slot of its own connection.
        QObject::connect(&connections[i].socket, &QTcpSocket::disconnected, &connections[i].socket,
                         [&, i] { closedAt[i] = time.elapsed(); });
        QVERIFY(connections[i].send(cases[i].line));
        if (cases[i].renewAfterMs >= 0)
            QTimer::singleShot(cases[i].renewAfterMs, &connections[i].socket, [&, i] {
                renewedAt[i] = time.elapsed();
                connections[i].send(QByteArrayLiteral("watchZvon"));
            });
    }
    // Waits for all three to close. The latest permitted end is about 8 s, a renewal at 2 s plus 6
    // s, so 15 s leaves a slow case to be reported by the bounds below with its times instead of
    // by this line.
    QVERIFY(QTest::qWaitFor([&] { return std::count(std::begin(closedAt), std::end(closedAt), -1) == 0; }, 15000));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const qint64 from = cases[i].renewAfterMs >= 0 ? renewedAt[i] : 0;
        QVERIFY2(closedAt[i] - from >= cases[i].earliestMs && closedAt[i] - from <= cases[i].latestMs,
                 qPrintable(QStringLiteral("%1: closed at %2 ms, counted from %3 ms")
                                .arg(QLatin1String(cases[i].name)).arg(closedAt[i]).arg(from)));
    }
    // The renewal is answered just like the first request, so the client can tell that it was
    // taken.
    QCOMPARE(connections[2].received, QByteArray("watching\r\nwatching\r\n"));
}

// Thirty clients that trickle a request one header line a second, and start again each time
// the server drops them, as a hostile host would; every other request is still answered
// within the program's waits. The slow clients come from a host of their own, each allowed
// all thirty connections.
void TestSchoolServer::slowClientsDoNotHoldUpOthers()
{
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword, {QStringLiteral("--per-host-connections"), QStringLiteral("64")}),
             school.errorOutput().constData());
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    int connections = 0;
    // Starts or restarts one slow request. abort() clears whatever state the socket is in, and the
    // local address has to be bound before connecting. That address differs from the one the
    // downloader uses, so the slow clients do not use up the connections allowed to its host.
    const auto begin = [&](QTcpSocket &socket) {
        socket.abort();
        socket.bind(QHostAddress(QStringLiteral("127.0.0.2")));
        socket.connectToHost(QHostAddress::LocalHost, school.httpPort());
        // The request line goes out without the empty line that ends the headers, so the server
        // has to go on waiting for the rest of the request.
        socket.write("GET /zvonok/spisok.ini HTTP/1.1\r\n");
        ++connections;
    };
    for (int i = 0; i < 30; ++i) {
        // QTcpSocket can be neither copied nor moved, so the vector holds pointers and the sockets
        // keep their places while it grows.
        slow.push_back(std::make_unique<QTcpSocket>());
        begin(*slow.back());
    }
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
        for (const auto &socket : slow) {
            // A socket is started again when it was closed or when the server has said something,
            // which covers a server that sends an error before it hangs up. One that is still
            // waited for gets another header line, which keeps its request unfinished.
            if (socket->state() == QAbstractSocket::UnconnectedState || socket->bytesAvailable() > 0)
                begin(*socket);
            else
                socket->write("X-Slow: 1\r\n");
        }
    });
    drip.start(1000);
    // Half a second of running event loop lets the thirty connections be made before the first
    // measured request.
    QTest::qWait(500);
    // The eight requests are spread over more than three seconds, so the timer fires several times
    // in between and the requests meet the slow clients at different stages, restarts included.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(waited::httpGet(http_, schemeListUrl(kLocal, school.httpPortText()), kUser, kPassword).contains(
            QStringLiteral("С классным часом")));
        QTest::qWait(400);
    }
    QVERIFY(connections >= 30);
}

// A 3 MB menu page, with every letter Cyrillic, fetched by the program's own downloader: it
// comes whole, not after a silence longer than the downloader waits.
void TestSchoolServer::largePageComesWithinTheWait()
{
    // The repeated text has 22 characters: 22 * 140000 gives 3080000, and the tags add 26. In
    // windows-1251 each character is one byte, so the file has 3080026 bytes, which the check
    // below asks to be over 3000000.
    const QString page = QStringLiteral("<html><body>") + QStringLiteral("Каша овсяная, компот. ").repeated(140000)
        + QStringLiteral("</body></html>");
    // Written into the shared folder while the shared server is running, and left there for the
    // tests that follow.
    writeBytes(folder_ + QStringLiteral("/menu/03.09.2025.ini"), encodeText(page, kCodepage));
    QVERIFY(encodeText(page, kCodepage).size() > 3000000);
    const QString got = waited::httpGet(http_, menuUrl(kLocal, server_.httpPortText(), QStringLiteral("03.09.2025")), kUser,
                                         kPassword);
    // The sizes come first because they give a short, useful message. The text is then checked
    // with QVERIFY, which does not put a page of 3 MB into the failure report as a comparison
    // could.
    QCOMPARE(got.size(), page.size());
    QVERIFY(got == page);

    // Also to a client that would take it compressed: the file goes out as it is, at once.
    const QByteArray raw = rawHttpGet(server_.httpPort(), "/menu/03.09.2025.ini", goodAuthorization(),
                                      "Accept-Encoding: zstd, br, gzip, deflate\r\n");
    QCOMPARE(statusOf(raw), 200);
    QCOMPARE(headerValue(raw, "Content-Encoding"), QByteArray());
    // The stated length is that of the encoded file, which together with the missing
    // Content-Encoding shows that the bytes are neither compressed nor converted on the way.
    QCOMPARE(headerValue(raw, "Content-Length"), QByteArray::number(encodeText(page, kCodepage).size()));
}

// The list is compared whole with the file on disk; the others are recognised by a piece of their
// sample text. The names and texts are Cyrillic, so a wrong code page at either end would show.
void TestSchoolServer::servesTheFolderInItsCodePage()
{
    const QString port = server_.httpPortText();
    const QString list = waited::httpGet(http_, schemeListUrl(kLocal, port), kUser, kPassword);
    QCOMPARE(list, decodeText(readBytes(folder_ + QStringLiteral("/zvonok/spisok.ini")), kCodepage));
    // The CR LF on both sides of the name is part of the check: line ends have to arrive as they
    // are in the file.
    QVERIFY(list.contains(QStringLiteral("\r\nС классным часом\r\n")));

    // The name has spaces and Cyrillic letters, so this request also tests that what schemeUrl()
    // puts into the address is turned back into the right file name by the server.
    const QString scheme = waited::httpGet(http_, schemeUrl(kLocal, port, QStringLiteral("С классным часом")), kUser, kPassword);
    QVERIFY2(scheme.startsWith(QStringLiteral("8:30:9:00:30:10:")), qPrintable(scheme.left(40)));
    const QString rooms = waited::httpGet(http_, roomListUrl(kLocal, port), kUser, kPassword);
    QVERIFY(rooms.endsWith(QStringLiteral("/Спортзал/Актовый зал/")));
    const QString timetable = waited::httpGet(http_, timetableUrl(kLocal, port, QStringLiteral("01.09.2025")), kUser, kPassword);
    QVERIFY(timetable.startsWith(QStringLiteral("rasp||МБОУ «Средняя школа № 1»||4||4||5А$5Б$6А$7А$||")));
    const QString menu = waited::httpGet(http_, menuUrl(kLocal, port, QStringLiteral("01.09.2025")), kUser, kPassword);
    QVERIFY(menu.contains(QStringLiteral("Каша овсяная")));
}

// The type cannot come from the extension alone: the list and the menu page are both ".ini", yet
// one is plain text and the other HTML.
void TestSchoolServer::contentTypeNamesTheCharset_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("list") << QByteArray("/zvonok/spisok.ini") << QByteArray("text/plain; charset=windows-1251");
    QTest::newRow("timetable") << QByteArray("/raspisanie/02.09.2025.ini2") << QByteArray("text/plain; charset=windows-1251");
    QTest::newRow("menu") << QByteArray("/menu/01.09.2025.ini") << QByteArray("text/html; charset=windows-1251");
}

void TestSchoolServer::contentTypeNamesTheCharset()
{
    QFETCH(QByteArray, target);
    const QByteArray raw = rawHttpGet(server_.httpPort(), target, goodAuthorization());
    QCOMPARE(statusOf(raw), 200);
    QTEST(headerValue(raw, "Content-Type"), "contentType");
}

// The rows come close to the right pair on purpose: one letter in the other case, a digit in place
// of a letter, one character too many. They catch a comparison that ignores case or stops at the
// length of the expected password.
void TestSchoolServer::wrongCredentialsGet401_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("none") << QByteArray();
    QTest::newRow("wrong password") << basicAuthorization(kUser, QStringLiteral("p@ss w0rD"));
    QTest::newRow("wrong user") << basicAuthorization(QStringLiteral("uchite1"), kPassword);
    QTest::newRow("empty credentials") << basicAuthorization(QString(), QString());
    QTest::newRow("password as prefix") << basicAuthorization(kUser, QStringLiteral("p@ss w0rd!"));
    QTest::newRow("not base64") << QByteArray("Basic ###");
    // The encoded user and password are the right ones here, and the scheme word is the sole
    // difference, so the server must look at that word too.
    QTest::newRow("other scheme") << QByteArray("Bearer ") + goodAuthorization().mid(6);
}

void TestSchoolServer::wrongCredentialsGet401()
{
    QFETCH(QByteArray, authorization);
    const QByteArray raw = rawHttpGet(server_.httpPort(), "/zvonok/spisok.ini", authorization);
    QCOMPARE(statusOf(raw), 401);
    // A "---" line belongs to the text of a scheme list, so its absence shows that no part of the
    // list was sent along with the refusal.
    QVERIFY(!raw.contains("---"));
}

// The targets go out with the right credentials, so a refusal has to come from the path itself. In
// the encoded rows %2e is a dot, %2f a slash and %5c a backslash, which only become dangerous once
// decoded; a check made before decoding would let them by.
void TestSchoolServer::refusesPathsOutsideTheFolder_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("../") << QByteArray("/zvonok/../../secret.txt");
    QTest::newRow("encoded ..") << QByteArray("/zvonok/%2e%2e/%2e%2e/secret.txt");
    QTest::newRow("encoded slashes") << QByteArray("/zvonok%2f..%2f..%2fsecret.txt");
    QTest::newRow("backslashes") << QByteArray("/zvonok\\..\\..\\secret.txt");
    QTest::newRow("encoded backslashes") << QByteArray("/zvonok/..%5c..%5csecret.txt");
    QTest::newRow("absolute inside") << QByteArray("//etc/passwd");
    QTest::newRow("drive") << QByteArray("/zvonok/c:secret.txt");
    // Code that treats the decoded path as a C string would stop at the NUL and find spisok.ini, a
    // file that does exist.
    QTest::newRow("NUL") << QByteArray("/zvonok/spisok.ini%00.txt");
    QTest::newRow("link to a file outside") << QByteArray("/zvonok/link.ini");
    // Here the last part is an ordinary file name and the link is a folder on the way, so it is
    // not enough to examine the final part of the path.
    QTest::newRow("link to a folder outside") << QByteArray("/menu/up/secret.txt");
    QTest::newRow("link to the settings beside") << QByteArray("/zvonok/config.ini");
    QTest::newRow("link to the folder itself") << QByteArray("/raspisanie/all/server.ini");
    QTest::newRow("hidden file") << QByteArray("/zvonok/.hidden.ini");
    QTest::newRow("folder root file") << QByteArray("/server.ini");
    QTest::newRow("unserved folder") << QByteArray("/zvonok/../server.ini");
    QTest::newRow("folder itself") << QByteArray("/zvonok/");
    QTest::newRow("no slash") << QByteArray("zvonok/spisok.ini");
}

void TestSchoolServer::refusesPathsOutsideTheFolder()
{
    QFETCH(QByteArray, target);
    const QByteArray raw = rawHttpGet(server_.httpPort(), target, goodAuthorization());
    const int status = statusOf(raw);
    // Which of the three codes is given may differ by the kind of path; the rule tested is that
    // the request is refused and that nothing of the planted files is in the reply.
    QVERIFY2(status == 403 || status == 404 || status == 400, raw.left(200).constData());
    QVERIFY2(!raw.contains("SECRET"), raw.constData());
    // "root:" is how the first entry of /etc/passwd usually begins, the file named by the
    // "absolute inside" row.
    QVERIFY(!raw.contains("root:"));
}

// For the program's downloader a file that is not there and credentials that are refused look the
// same: both come back as an empty text, though the server answers them with 404 and 401.
void TestSchoolServer::missingFileIsEmpty()
{
    const QString port = server_.httpPortText();
    QCOMPARE(statusOf(rawHttpGet(server_.httpPort(), "/raspisanie/31.12.2030.ini2", goodAuthorization())), 404);
    QCOMPARE(waited::httpGet(http_, timetableUrl(kLocal, port, QStringLiteral("31.12.2030")), kUser, kPassword), QString());
    QCOMPARE(waited::httpGet(http_, schemeListUrl(kLocal, port), kUser, QStringLiteral("wrong")), QString());
}

// The last row carries the same wrong password that gets 401 for a file, which shows that
// credentials are not looked at for the time.
void TestSchoolServer::tellsItsTimeToAnyone_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("credentials") << goodAuthorization();
    QTest::newRow("none") << QByteArray();
    QTest::newRow("wrong password") << basicAuthorization(kUser, QStringLiteral("p@ss w0rD"));
}

// The server's clock, read while the request was under way, in milliseconds; never cached.
void TestSchoolServer::tellsItsTimeToAnyone()
{
    QFETCH(QByteArray, authorization);
    // Server and test run on one machine and read one clock, so the two readings around the
    // request are exact bounds and no tolerance is needed. A time taken at the server's start or
    // kept from an earlier request would fall below `before`.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QByteArray raw = rawHttpGet(server_.httpPort(), "/time", authorization);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(statusOf(raw), 200);
    QCOMPARE(headerValue(raw, "Cache-Control"), QByteArray("no-store"));
    QVERIFY2(headerValue(raw, "Content-Type").startsWith("text/plain"), raw.constData());
    const QByteArray body = bodyOf(raw);
    // serverMsecsOfBody() is also used on nginx's reply, which gives seconds with a fraction, so
    // the absence of a point has to be checked on the raw text.
    QVERIFY2(!body.contains('.'), body.constData()); // whole milliseconds
    const std::optional<qint64> clock = serverMsecsOfBody(QString::fromLatin1(body));
    QVERIFY2(clock, raw.constData());
    QVERIFY2(*clock >= before && *clock <= after, qPrintable(QStringLiteral("%1 not in %2..%3").arg(*clock).arg(before).arg(after)));
}

// The test connects over loopback, which lies in neither of the two subnets, so its own requests
// are the ones turned away. The right credentials do not help, and even the time, which needs
// none, gets 403: the address counts on both ports and for every path tried.
void TestSchoolServer::peersOutsideTheAllowedSubnetsAreTurnedAway()
{
    SchoolServerProcess school;
    QVERIFY2(school.start(folder_, kUser, kPassword, {QStringLiteral("--allow"), QStringLiteral("10.0.0.0/8,192.168.0.0/16")}),
             school.errorOutput().constData());
    ServerLink link;
    QVERIFY(!greet(link, school.tcpPort()));
    const QByteArray raw = rawHttpGet(school.httpPort(), "/zvonok/spisok.ini", goodAuthorization());
    QCOMPARE(statusOf(raw), 403);
    QVERIFY(!raw.contains("---"));
    QCOMPARE(statusOf(rawHttpGet(school.httpPort(), "/time", QByteArray())), 403);
}

// Each row adds one bad option to a set that is good by itself. Several are refused because of
// where the value would end up: a "$" would split the greeting answer, a colon would split the
// Basic credentials, and a CR LF in the charset would add a header line of its own.
void TestSchoolServer::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no folder") << QStringList{"--folder", "/no/such/folder"};
    QTest::newRow("$ in password") << QStringList{"--password", "a$b"};
    QTest::newRow("Cyrillic user") << QStringList{"--user", "учитель"};
    QTest::newRow("colon in user") << QStringList{"--user", "a:b"};
    QTest::newRow("port too big") << QStringList{"--tcp-port", "70000"};
    QTest::newRow("charset with CR LF") << QStringList{"--charset", "utf-8\r\nX-Evil: 1"};
    QTest::newRow("bad subnet") << QStringList{"--allow", "10.0.0.0/99"};
    QTest::newRow("no idle time") << QStringList{"--idle-seconds", "0"};
    QTest::newRow("a watch time that is no number") << QStringList{"--watch-idle-seconds", "half an hour"};
}

void TestSchoolServer::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    // Port 0 lets the system choose a free one, so these processes cannot fail over a port that is
    // taken, which would be mistaken for a refused option.
    QStringList all{"--folder", folder_, "--tcp-port", "0", "--http-port", "0", "--listen", "127.0.0.1"};
    all += arguments; // later options win
    QProcess process;
    process.start(QStringLiteral(UROKOMER_SERVER), all);
    QVERIFY(process.waitForFinished(5000));
    // A started server prints its ports on standard output, as configValuesKeepTheirSemicolons
    // reads them. Empty output, together with the exit code and a message on standard error, shows
    // that it stopped before serving.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(!process.readAllStandardError().isEmpty());
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

// In the settings file a ";" after a space starts a comment; in a quoted value it is part of
// the value; right after a character of an unquoted value it is refused, since it would cut
// the value short.
void TestSchoolServer::configValuesKeepTheirSemicolons()
{
    // The file lies in dir_, the parent of the served folder, so that the relative "folder=school"
    // leads to the sample when it is taken from the file's place.
    const QString config = dir_.filePath(QStringLiteral("semicolons.ini"));
    writeBytes(config, "[server]\nfolder=school   ; relative to this file\nuser=uchitel\n"
                       "password=\"a;b,c\"  ; quoted\n");
    QProcess good;
    good.start(QStringLiteral(UROKOMER_SERVER), {"--config", config, "--listen", "127.0.0.1", "--tcp-port", "0",
                                                 "--http-port", "0"});
    QVERIFY(good.waitForReadyRead(5000));
    // The first line begins with "tcp-port" and the number. value() gives an empty word when there
    // are too few, which becomes port 0 and makes the greeting fail instead of reading past the
    // end.
    const QList<QByteArray> words = good.readLine().trimmed().split(' ');
    QCOMPARE(words.value(0), QByteArray("tcp-port"));
    ServerLink link;
    const std::optional<ServerAnswer> answer = greet(link, words.value(1).toUShort());
    // Stopped before the checks: a failing QVERIFY leaves the function at once, and the process
    // would then be left to the destructor.
    good.kill();
    good.waitForFinished(5000);
    QVERIFY(answer);
    QCOMPARE(answer->httpLogin, kUser);
    QCOMPARE(answer->httpPassword, QStringLiteral("a;b,c"));

    writeBytes(config, "[server]\nfolder=school\npassword=a;b\n");
    QProcess bad;
    bad.start(QStringLiteral(UROKOMER_SERVER), {"--config", config, "--tcp-port", "0", "--http-port", "0"});
    QVERIFY(bad.waitForFinished(5000));
    QCOMPARE(bad.exitCode(), 2);
    const QByteArray message = bad.readAllStandardError();
    QVERIFY2(message.contains("line 3") && message.contains("password"), message.constData());
    QVERIFY(bad.readAllStandardOutput().isEmpty());
}

void TestSchoolServer::linkRefusesBadPortsAndReportsUnreachable_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("expected");
    // The enum is passed through the table as an int, a type that test columns can carry without
    // being registered.
    const int bad = int(ServerLink::Connect::BadPort);
    QTest::newRow("empty") << "" << bad;
    QTest::newRow("letters") << "80a" << bad;
    // One more than 65535, the highest port; stored in 16 bits without a check it would turn into
    // 0.
    QTest::newRow("too big") << "65536" << bad;
    QTest::newRow("negative") << "-1" << bad;
    QTest::newRow("space") << " 80" << bad;
    quint16 closedPort = 0;
    {
        // Listening on port 0 finds a free port, and leaving the block closes it again, so nobody
        // should be there when the row runs. This holds as long as no other program takes the port
        // in the meantime.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    QTest::newRow("nobody listening") << QString::number(closedPort) << int(ServerLink::Connect::Unreachable);
}

void TestSchoolServer::linkRefusesBadPortsAndReportsUnreachable()
{
    QFETCH(QString, port);
    ServerLink link;
    QString error;
    QTEST(int(waited::connectTo(link, kLocal, port, 400, &error)), "expected");
    // Both kinds of failure have to fill in a text for the user, not just return a different code.
    QVERIFY(!error.isEmpty());
    QVERIFY(!link.isConnected());
}

// A server that first says something else and then cuts its answer in two.
void TestSchoolServer::linkCollectsAnAnswerSentInPieces()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QByteArray greeting;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&greeting, socket] {
            // TCP may deliver the greeting in parts, so it is gathered until its CR LF has come,
            // and the replies are set going after that.
            greeting += socket->readAll();
            if (!greeting.endsWith("\r\n"))
                return;
            socket->write("hello\r\n");
            // The cut goes through the port number: a link that took the first piece for the
            // answer would report port 90 instead of 9091. The pauses keep the pieces from being
            // joined into one read.
            QTimer::singleShot(300, socket, [socket] { socket->write("conec$90"); });
            QTimer::singleShot(600, socket, [socket] { socket->write("91$$$$$$$u$p$$"); });
        });
    });
    ServerLink link;
    QString error;
    QCOMPARE(waited::connectTo(link, kLocal, QString::number(server.serverPort()), 400, &error),
             ServerLink::Connect::Connected);
    QVERIFY(link.writeLine(ServerLink::greeting()));
    std::optional<ServerAnswer> answer;
    int polls = 0;
    QVERIFY(QTest::qWaitFor([&] { ++polls; return (answer = link.takeAnswer()).has_value(); }, 3000));
    QCOMPARE(greeting, QByteArray("conecZvon\r\n"));
    QCOMPARE(answer->httpPort, QStringLiteral("9091"));
    QCOMPARE(answer->httpLogin, QStringLiteral("u"));
    QCOMPARE(answer->httpPassword, QStringLiteral("p"));
    // More than one poll shows that takeAnswer() returned empty while the answer was incomplete,
    // instead of blocking until it came.
    QVERIFY(polls > 1);
    QVERIFY(link.isConnected()); // the noise did not close the link
}

// The whole road: greeting, list, schemes, into a fresh program folder. Names that are not
// plain file names are skipped, and nothing lands outside "server/".
void TestSchoolServer::downloadSkipsHostileNames()
{
    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("served"));
    // Six heading lines come before the names, of which there are eleven. The checks below account
    // for ten: three accepted and seven skipped. The eleventh is in neither list although its file
    // is served, so skipped names use up places like good ones.
    const QByteArray list = encodeText(QStringLiteral(
        "Уроки закончились.\r\n\r\n---\r\n\r\nУроки еще не начались. Ожидайте.\r\n---\r\n"
        "Основное\r\n..\r\na/b\r\nc:x\r\nspisok\r\na\\b\r\n.\r\n../evil\r\nНет на сервере\r\nСокращенное\r\n"
        "Двенадцатая\r\n"), kCodepage);
    writeBytes(served + QStringLiteral("/zvonok/spisok.ini"), list);
    // Files are made for some of the bad names too, so that these would really be fetched and
    // written if they were not skipped. "../evil" ends up as evil.ini in the served root, beside
    // "zvonok".
    for (const char *name : {"Основное", "Сокращенное", "Двенадцатая", "a/b", "c:x", "../evil"})
        writeBytes(served + QStringLiteral("/zvonok/") + QString::fromUtf8(name) + QStringLiteral(".ini"),
                   encodeText(QStringLiteral("scheme %1\r\n").arg(QString::fromUtf8(name)), kCodepage));
    SchoolServerProcess school;
    QVERIFY2(school.start(served, kUser, kPassword), school.errorOutput().constData());
    // Taken before the program folder exists, so it holds the served side alone. The last
    // comparison adds the stored files to it and thereby finds a stray file anywhere in the
    // temporary folder.
    QStringList servedFiles = filesBelow(dir.path());

    ServerLink link;
    const std::optional<ServerAnswer> answer = greet(link, school.tcpPort());
    QVERIFY(answer);
    link.disconnectFromServer();

    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    // The download does not fetch by itself but through the function passed to it, here with the
    // port and credentials from the greeting. That function holds `http` by reference, which is
    // why `http` is declared first and outlives the download.
    HttpDownloader http;
    ScheduleDownload download(program + QStringLiteral("/server"), kCodepage, kLocal, answer->httpPort, 15000,
                              [&](const QString &url, int withinMs, QObject *context, const ScheduleDownload::Fetched &done) {
                                  http.fetchWhole(url, answer->httpLogin, answer->httpPassword, withinMs, context, done);
                              });
    // A scheme the server does not have (404) stays listed without a file; the rest comes in.
    const ScheduleDownload::Report missing = waited::downloadAll(download);
    QCOMPARE(missing.list.result, ScheduleDownload::Result::Stored);
    // A 404 is an answer and not a failure: it is reported under `missing`, and the folder is
    // replaced all the same. A request that does not come whole has the opposite effect, as
    // failedDownloadKeepsEarlierFiles shows.
    QCOMPARE(missing.failed, QStringList());
    QCOMPARE(missing.missing.size(), 1);
    QCOMPARE(missing.missing.first().name, QStringLiteral("Нет на сервере"));
    QVERIFY(!missing.missing.first().keptEarlierFile);
    QVERIFY(missing.replaced);
    QCOMPARE(missing.names, (QStringList{"Основное", "Нет на сервере", "Сокращенное"}));
    QCOMPARE(filesBelow(program), (QStringList{"server/spisok.ini", "server/Основное.ini", "server/Сокращенное.ini"}));

    // A scheme of nothing but a line end; it must be stored like the others and not be taken for a
    // failed request.
    writeBytes(served + QStringLiteral("/zvonok/Нет на сервере.ini"), "\r\n");
    servedFiles << QStringLiteral("served/zvonok/Нет на сервере.ini");
    servedFiles.sort();
    const ScheduleDownload::Report report = waited::downloadAll(download);
    QCOMPARE(report.list.result, ScheduleDownload::Result::Stored);
    QVERIFY(report.replaced);
    QCOMPARE(report.names, (QStringList{"Основное", "Нет на сервере", "Сокращенное"}));
    // The names are reported in the order of the list. "spisok" is a plain file name, but its
    // scheme would be written over the stored list, spisok.ini.
    QCOMPARE(report.skipped, (QStringList{"..", "a/b", "c:x", "spisok", "a\\b", ".", "../evil"}));
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(filesBelow(program), (QStringList{"server/spisok.ini", "server/Нет на сервере.ini", "server/Основное.ini",
                                               "server/Сокращенное.ini"}));
    QStringList everything = servedFiles; // the served files and the four stored ones, nothing else
    for (const QString &file : filesBelow(program))
        everything << QStringLiteral("program/") + file;
    everything.sort();
    QCOMPARE(filesBelow(dir.path()), everything);
    // Each file is the received text followed by CR LF, in the code page.
    QCOMPARE(readBytes(program + QStringLiteral("/server/spisok.ini")), list + "\r\n");
    QCOMPARE(readBytes(program + QStringLiteral("/server/Основное.ini")),
             encodeText(QStringLiteral("scheme Основное\r\n\r\n"), kCodepage));
    // Two bytes received and the CR LF added by the writer make four.
    QCOMPARE(readBytes(program + QStringLiteral("/server/Нет на сервере.ini")), QByteArray("\r\n\r\n"));

    // Gone from the server again: the copy of the last download is carried over.
    QVERIFY(QFile::remove(served + QStringLiteral("/zvonok/Нет на сервере.ini")));
    // The whole folder is replaced on each download, so a file stays from the last time only if it
    // is carried into the new one. The report marks this, which sets it apart from the first
    // download, where there was nothing to carry over.
    const ScheduleDownload::Report kept = waited::downloadAll(download);
    QVERIFY(kept.replaced);
    QCOMPARE(kept.missing.size(), 1);
    QVERIFY(kept.missing.first().keptEarlierFile);
    QCOMPARE(readBytes(program + QStringLiteral("/server/Нет на сервере.ini")), QByteArray("\r\n\r\n"));
}

void TestSchoolServer::failedDownloadKeepsEarlierFiles_data()
{
    QTest::addColumn<QString>("failing"); // the request that does not come whole, "" for none
    QTest::addColumn<QString>("codepage");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("all whole") << "" << kCodepage << true;
    QTest::newRow("the list fails") << "spisok.ini" << kCodepage << false;
    QTest::newRow("the second scheme fails") << "Второе.ini" << kCodepage << false;
    QTest::newRow("unknown code page") << "" << "windows-9999" << false;
}

// "server" keeps the last good schedule unless the list and every scheme came whole.
void TestSchoolServer::failedDownloadKeepsEarlierFiles()
{
    QFETCH(QString, failing);
    QFETCH(QString, codepage);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("server"));
    writeBytes(folder + QStringLiteral("/spisok.ini"), "old list\r\n");
    writeBytes(folder + QStringLiteral("/Основное.ini"), "old scheme\r\n");
    // Holds names and contents of the whole temporary folder, not just of "server", so a leftover
    // beside it is noticed too.
    const QMap<QString, QByteArray> before = snapshotBelow(dir.path());
    QStringList asked;
    // The requests are answered by a function, so nothing has to listen on the port given here.
    // The function notes every address asked for and decides by its ending which reply to give.
    ScheduleDownload download(folder, codepage, kLocal, QStringLiteral("8080"), 15000,
                              waited::answeringFetch([&](const QString &url, int, int *status) -> std::optional<QString> {
                                  asked << url;
                                  if (url.endsWith(QLatin1String("calendar.ini"))) { // a school without one
                                      *status = 404;
                                      return std::nullopt;
                                  }
                                  // Scheme names are percent-encoded in the address and have to be
                                  // decoded before they can be compared with a Cyrillic ending.
                                  // Returning nothing without setting a status stands for a
                                  // request that broke off, unlike the 404 above.
                                  if (!failing.isEmpty() && QUrl::fromPercentEncoding(url.toUtf8()).endsWith(failing))
                                      return std::nullopt;
                                  if (url.endsWith(QLatin1String("spisok.ini")))
                                      return QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\nОсновное\r\nВторое\r\n../x");
                                  return QStringLiteral("new scheme");
                              }));
    const ScheduleDownload::Report report = waited::downloadAll(download);
    QCOMPARE(report.replaced, replaced);
    // True for the row with the unknown code page, as "windows-9999" does not begin with
    // "windows-1". The user has to be told which name was not understood.
    if (!codepage.startsWith(QLatin1String("windows-1")))
        QVERIFY2(report.errors.join(QString()).contains(codepage), qPrintable(report.errors.join(QString())));
    // Both helper folders have to be gone after success and after failure alike; one left behind
    // would be taken for an interrupted replacement at the next start.
    QVERIFY(!QFileInfo::exists(stagingFolderOf(folder)));
    QVERIFY(!QFileInfo::exists(replacedFolderOf(folder)));
    if (!replaced) {
        QCOMPARE(snapshotBelow(dir.path()), before);
        return;
    }
    QCOMPARE(report.skipped, QStringList{"../x"});
    QCOMPARE(filesBelow(folder), (QStringList{"spisok.ini", "Второе.ini", "Основное.ini"}));
    QCOMPARE(readBytes(folder + QStringLiteral("/Основное.ini")), encodeText(QStringLiteral("new scheme\r\n"), kCodepage));
    // The skipped "../x" was not asked for, or there would be five.
    QCOMPARE(asked.size(), 4); // the list, two schemes and the calendar
}

void TestSchoolServer::calendarFollowsItsAnswer_data()
{
    // The two columns separate what was answered from what was stored. "-" marks a file that is
    // not there, which an empty value could not tell from an empty file.
    QTest::addColumn<int>("status"); // of the calendar's request; 0 for no answer at all
    QTest::addColumn<QByteArray>("expected"); // server/calendar.ini afterwards, "-" for none
    QTest::newRow("a new calendar") << 200 << QByteArray("new calendar\r\n");
    QTest::newRow("the school has none (404)") << 404 << QByteArray("-");
    QTest::newRow("the request failed: the copy stays") << 0 << QByteArray("old calendar\r\n");
    QTest::newRow("a server error: the copy stays") << 500 << QByteArray("old calendar\r\n");
}

// The calendar comes with the schemes, so a whole download replaces "server" with it; what is
// kept of the earlier calendar depends on its answer alone.
void TestSchoolServer::calendarFollowsItsAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("server"));
    writeBytes(folder + QStringLiteral("/calendar.ini"), "old calendar\r\n");
    ScheduleDownload download(folder, kCodepage, kLocal, QStringLiteral("8080"), 15000,
                              waited::answeringFetch([&](const QString &url, int, int *answered) -> std::optional<QString> {
                                  const bool calendar = url.endsWith(QLatin1String("calendar.ini"));
                                  // The caller may pass no place for the status, so the pointer is
                                  // tested first. In the row without any answer the status stays
                                  // 0, which is no HTTP code.
                                  if (answered)
                                      *answered = calendar ? status : 200;
                                  if (calendar)
                                      return status == 200 ? std::optional<QString>(QStringLiteral("new calendar"))
                                                           : std::nullopt;
                                  if (url.endsWith(QLatin1String("spisok.ini")))
                                      return QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\nОсновное");
                                  return QStringLiteral("scheme");
                              }));
    // Replaced in every row, even when the calendar's request failed. The old calendar can
    // therefore be there afterwards only because it was carried into the new folder.
    QVERIFY(waited::downloadAll(download).replaced);
    const QString calendar = folder + QStringLiteral("/calendar.ini");
    QCOMPARE(QFileInfo::exists(calendar) ? readBytes(calendar) : QByteArray("-"), expected);
}

// A kill between putting "server" aside and putting the download in its place.
void TestSchoolServer::interruptedReplacementIsPutRightAtStart()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("server"));
    writeBytes(replacedFolderOf(folder) + QStringLiteral("/spisok.ini"), "last good\r\n");
    writeBytes(stagingFolderOf(folder) + QStringLiteral("/spisok.ini"), "half\r\n");
    recoverServerFolder(folder);
    QCOMPARE(filesBelow(dir.path()), QStringList{"server/spisok.ini"});
    QCOMPARE(readBytes(folder + QStringLiteral("/spisok.ini")), QByteArray("last good\r\n"));

    // The writer itself refuses names that would leave the folder.
    QString error;
    // Called directly, without the check of names that the download makes before it. Written
    // unchecked, the file would land as escaped.ini in the parent folder, which is where the last
    // line looks.
    QVERIFY(!storeDownloadedFile(folder, QStringLiteral("../escaped"), QStringLiteral("x"), kCodepage, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escaped.ini"))));
}

namespace {

// nginx with the server block of tools/nginx-school.conf, on `port`, serving `folder` with
// `user` and `password`, in a folder of its own; stopped at the end.
class WebServerProcess final {
public:
    // nginx is first asked to end, so that its main process can stop its worker; killed at once,
    // it could leave the worker running on the port. The second wait is for the killed process and
    // returns immediately when the first was enough.
    ~WebServerProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Returns true once the port accepts connections and the process is still running. The
    // configuration is put together from the shipped server block and a main part written here,
    // and all paths point into the private folder, so no system folder is needed.
    bool start(const QString &executable, quint16 port, const QString &folder, const QString &user,
               const QString &password)
    {
        if (!dir_.isValid())
            return false;
        QFile block(QStringLiteral(UROKOMER_SOURCE_DIR "/tools/nginx-school.conf"));
        if (!block.open(QIODevice::ReadOnly))
            return false;
        QByteArray server = block.readAll();
        // These replacements look for the exact wording of the shipped file. A text that is not
        // found is left alone without an error, so a changed line there has to be changed here as
        // well, or nginx starts with the wrong port, folder or password file.
        server.replace("listen 8080;", "listen 127.0.0.1:" + QByteArray::number(port) + ";");
        server.replace("root /srv/school;", "root " + folder.toUtf8() + ";");
        server.replace("/etc/nginx/urokomer.htpasswd", dir_.filePath(QStringLiteral("htpasswd")).toUtf8());
        // The {PLAIN} mark tells nginx that the password is stored as it is, which saves computing
        // a hash for the test.
        writeBytes(dir_.filePath(QStringLiteral("htpasswd")), (user + QStringLiteral(":{PLAIN}") + password + QLatin1Char('\n')).toUtf8());
        writeBytes(dir_.filePath(QStringLiteral("school.conf")), server);
        const QByteArray temp = dir_.path().toUtf8();
        // Run as root, the workers would otherwise read the test's private folders as nobody.
        const QByteArray main = QByteArray(geteuid() == 0 ? "user root;\n" : "") + "daemon off;\nworker_processes 1;\n"
            "pid " + temp + "/nginx.pid;\nerror_log " + temp + "/error.log;\nevents { }\nhttp {\n"
            "  access_log off;\n  client_body_temp_path " + temp + "/body;\n  proxy_temp_path " + temp + "/proxy;\n"
            "  fastcgi_temp_path " + temp + "/fastcgi;\n  uwsgi_temp_path " + temp + "/uwsgi;\n"
            "  scgi_temp_path " + temp + "/scgi;\n  include " + temp + "/school.conf;\n}\n";
        writeBytes(dir_.filePath(QStringLiteral("nginx.conf")), main);
        process_.start(executable, {QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"),
                                    dir_.filePath(QStringLiteral("nginx.conf"))});
        if (!process_.waitForStarted(5000))
            return false;
        // Polls until something accepts a connection or the process has ended, so a bad
        // configuration does not cost the full five seconds. The state is checked once more
        // afterwards, because the port might be answered by another program while nginx gave up.
        return QTest::qWaitFor([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200) || process_.state() == QProcess::NotRunning;
        }, 5000) && process_.state() == QProcess::Running;
    }
    QByteArray errors() const { return readBytes(dir_.filePath(QStringLiteral("error.log"))); }

private:
    // Outlives process_, which is declared after it and so destroyed first; nginx keeps its
    // configuration, log and temporary files here.
    QTemporaryDir dir_;
    QProcess process_;
};

} // namespace

// The same folder served by nginx with the configuration of tools/, the greeting by the
// reference server naming nginx's port: the program's own download gets the same files, and
// nginx refuses what the reference server refuses.
void TestSchoolServer::standardWebServerServesTheSameFolder()
{
    // Given a list of folders, findExecutable searches those instead of PATH. When nothing is
    // found the test is skipped and does not count as failed.
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    if (nginx.isEmpty())
        QSKIP("nginx is not installed");
    // Finds a free port and releases it before nginx is started, which could not listen on it
    // otherwise.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    WebServerProcess web;
    QVERIFY2(web.start(nginx, port, folder_, kUser, kPassword), web.errors().constData());
    // This process does the greeting and names nginx's port in its answer; the files then come
    // from nginx, to which the program finds its way through that answer alone.
    SchoolServerProcess greeting;
    QVERIFY2(greeting.start(folder_, kUser, kPassword, {QStringLiteral("--web-server-port"), QString::number(port)}),
             greeting.errorOutput().constData());
    ServerLink link;
    const std::optional<ServerAnswer> answer = greet(link, greeting.tcpPort());
    QVERIFY(answer);
    QCOMPARE(answer->httpPort, QString::number(port));

    // Everything the program asks for, as the reference server gives it.
    for (const QString &path : {schemeListUrl(kLocal, answer->httpPort),
                                schemeUrl(kLocal, answer->httpPort, QStringLiteral("С классным часом")),
                                timetableUrl(kLocal, answer->httpPort, QStringLiteral("01.09.2025")),
                                roomListUrl(kLocal, answer->httpPort), menuUrl(kLocal, answer->httpPort, QStringLiteral("01.09.2025"))}) {
        const QString fromNginx = waited::httpGet(http_, path, answer->httpLogin, answer->httpPassword);
        QString reference = path;
        // The same address with the port of the shared reference server, so both are asked for
        // exactly the same path.
        reference.replace(QStringLiteral(":%1/").arg(port), QStringLiteral(":%1/").arg(server_.httpPort()));
        // Checked before the comparison, since two requests that failed in the same way would also
        // be equal.
        QVERIFY2(!fromNginx.isEmpty() && fromNginx != kHttpError, qPrintable(path));
        QCOMPARE(fromNginx, waited::httpGet(http_, reference, kUser, kPassword));
    }
    QCOMPARE(waited::httpGet(http_, timetableUrl(kLocal, answer->httpPort, QStringLiteral("31.12.2030")), kUser, kPassword), QString());
    QCOMPARE(waited::httpGet(http_, schemeListUrl(kLocal, answer->httpPort), kUser, QStringLiteral("wrong")), QString());
    // nginx tells its clock in seconds with milliseconds, before it asks for credentials.
    for (const QByteArray &authorization : {goodAuthorization(), QByteArray()}) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QByteArray time = rawHttpGet(port, "/time", authorization);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(statusOf(time), 200);
        const std::optional<qint64> clock = serverMsecsOfBody(QString::fromLatin1(bodyOf(time)));
        QVERIFY2(clock && *clock >= before - 1 && *clock <= after + 1, time.constData()); // nginx's clock lags by up to a ms
    }
    // Compression is offered and must not be used, and the charset must be named, as
    // largePageComesWithinTheWait and contentTypeNamesTheCharset ask of the reference server.
    const QByteArray menu = rawHttpGet(port, "/menu/01.09.2025.ini", goodAuthorization(), "Accept-Encoding: gzip, br\r\n");
    QCOMPARE(headerValue(menu, "Content-Type"), QByteArray("text/html; charset=windows-1251"));
    QCOMPARE(headerValue(menu, "Content-Encoding"), QByteArray());
    for (const QByteArray &target : {QByteArray("/zvonok/link.ini"), QByteArray("/zvonok/config.ini"),
                                    QByteArray("/menu/up/secret.txt"), QByteArray("/zvonok/.hidden.ini"),
                                    QByteArray("/server.ini"), QByteArray("/zvonok/../server.ini"),
                                    QByteArray("/raspisanie/all/server.ini"), QByteArray("/zvonok/%2e%2e/server.ini")}) {
        const QByteArray raw = rawHttpGet(port, target, goodAuthorization());
        // Any error code will do, as nginx may choose another one than the reference server for
        // the same path. A redirect would not pass, being below 400.
        QVERIFY2(statusOf(raw) >= 400 && !raw.contains("SECRET"), target.constData());
    }
}

// Runs the tests on an object that lives as long as this call, so the shared server and the
// temporary folder are gone when it returns. The result is that of qExec: 0 when all passed,
// otherwise not 0.
int runSchoolServerTests(int argc, char **argv)
{
    TestSchoolServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_school_server.moc"
