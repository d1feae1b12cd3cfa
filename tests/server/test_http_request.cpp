// httpGet against a stand-in server that answers with exact bytes: what each kind of
// answer becomes, the credential bytes, the time-outs, the size bound and a request asked
// for while another one waits.

#include "stand_in_http_server.h"
#include "waited_requests.h"

#include "server/http_downloader.h"
#include "server/server_client.h"
#include "server/server_paths.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

// Builds a whole raw answer. `headers` goes in right before Content-Length, so each header in it
// must end with its own CR LF; "" is fine. The length is taken from the body, "not here" giving 8,
// so an answer made here is never cut short. Rows that need a wrong or missing length spell out
// their bytes by hand.
QByteArray answer(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// The content type goes out as given, so a row sets the charset by passing a type with the
// parameter in it; the default names no charset.
QByteArray ok(const QByteArray &body, const QByteArray &contentType = "text/plain")
{
    return answer("200 OK", "Content-Type: " + contentType + "\r\n", body);
}

// The same six letters in each charset row: 12 bytes in UTF-8, 6 in windows-1251 and in koi8-r. A
// wrong decoder therefore gives a different text, which plain ASCII would not show.
const QString kHello = QStringLiteral("Привет");

} // namespace

// QtTest runs the private slots in order; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Each run makes its own servers and its own
// HttpDownloader, so no row depends on what an earlier one left behind.
class TestHttpRequest final : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void credentialBytes_data();
    void credentialBytes();
    void schemeNameGoesIntoThePathAsUtf8();
    void addressesThatAreNotRequested_data();
    void addressesThatAreNotRequested();
    void refusedConnectionFails();
    void silentServerTimesOut();
    void tricklingServerIsCutOffByTheTotalBound();
    void bodyBound_data();
    void bodyBound();
    void bodyCutOffByTheServerNeverComesWhole_data();
    void bodyCutOffByTheServerNeverComesWhole();
    void timersRunAndSecondRequestIsRefusedWhileOneWaits();
    void queuedRequestsFollowTheRule();
};

// Three outcomes are told apart: the decoded text, "" for a refusal such as 404, 401 or a
// redirect, and kHttpError for a failure. The server's behaviour travels as an int, a type QtTest
// can store in a column, and answers() casts it back.
void TestHttpRequest::answers_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<int>("then");
    QTest::addColumn<QString>("expected");
    const int answers = int(StandInHttpServer::Then::Answer);
    QTest::newRow("200 empty body") << ok("") << answers << "";
    QTest::newRow("200 text") << ok("zakonch\r\n") << answers << "zakonch\r\n";
    // A body of exactly one LF counts as empty. The next two rows hold the edges of that rule: CR
    // LF and two LFs come through unchanged, so line ends are not trimmed in general.
    QTest::newRow("lone LF") << ok("\n") << answers << "";
    QTest::newRow("CR LF") << ok("\r\n") << answers << "\r\n";
    QTest::newRow("two LF") << ok("\n\n") << answers << "\n\n";
    QTest::newRow("404") << answer("404 Not Found", "", "not here") << answers << "";
    QTest::newRow("401") << answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n", "no")
                         << answers << "";
    QTest::newRow("500 is a failure") << answer("500 Internal Server Error", "", "oops") << answers << kHttpError;
    QTest::newRow("503 is a failure") << answer("503 Service Unavailable", "Retry-After: 5\r\n", "busy") << answers
                                      << kHttpError;
    // Following the Location would bring the outcome of a connection to port 1 instead of the ""
    // expected here.
    QTest::newRow("redirect not followed")
        << answer("302 Found", "Location: http://127.0.0.1:1/elsewhere\r\n", "") << answers << "";
    QTest::newRow("no charset is UTF-8") << ok(kHello.toUtf8()) << answers << kHello;
    QTest::newRow("UTF-8 in capitals") << ok(kHello.toUtf8(), "text/plain; charset=UTF-8") << answers << kHello;
    QTest::newRow("windows-1251") << ok("\xcf\xf0\xe8\xe2\xe5\xf2", "text/plain; charset=windows-1251")
                                  << answers << kHello;
    // Differs from the row above in three ways the charset reading must cope with: no space after
    // the semicolon, quotes around the name, and another media type.
    QTest::newRow("quoted koi8-r") << ok("\xf0\xd2\xc9\xd7\xc5\xd4", "text/html;charset=\"koi8-r\"")
                                   << answers << kHello;
    // "abc" would read the same in nearly any charset, yet an unknown name must fail rather than
    // fall back to UTF-8 and risk garbled text.
    QTest::newRow("unknown charset") << ok("abc", "text/plain; charset=x-no-such-set") << answers << kHttpError;
    // With neither a length nor chunks, the close itself is the regular end of the body, so this
    // counts as complete. The next row declares 10 bytes and sends 3, which makes the same close a
    // failure.
    QTest::newRow("body ended by close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc")
                                         << answers << "abc";
    QTest::newRow("body cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
                                    << answers << kHttpError;
    QTest::newRow("body cut short, closed later") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
                                                  << int(StandInHttpServer::Then::AnswerThenCloseLater) << kHttpError;
    // One chunk of 3 bytes, then the zero chunk that ends the body. httpGet takes it, while
    // fetchWhole is expected to turn down these same bytes in
    // bodyCutOffByTheServerNeverComesWhole().
    QTest::newRow("chunked body")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n") << answers
        << "abc";
    // What the greeting port would say, sent where a status line belongs.
    QTest::newRow("not HTTP") << QByteArray("conec$8080$$$$$$$u$p$$\r\n\r\n") << answers << kHttpError;
    QTest::newRow("closed without answer") << QByteArray() << int(StandInHttpServer::Then::CloseAtOnce) << kHttpError;
}

// Besides the result, the row checks that the server saw a request. Without that, a kHttpError row
// would also pass if the request had never gone out.
void TestHttpRequest::answers()
{
    QFETCH(QByteArray, response);
    QFETCH(int, then);
    StandInHttpServer server(response, StandInHttpServer::Then(then));
    HttpDownloader http;
    QTEST(waited::httpGet(http, server.url(QStringLiteral("/zvonok/spisok.ini")), QStringLiteral("u"), QStringLiteral("p")),
          "expected");
    QVERIFY(!server.requestHead().isEmpty());
}

// The value is "Basic " and the Base64 of login, colon and password in UTF-8. With both empty only
// the colon is left, one byte, 3A, which becomes "Og=="; so the header is sent even without
// credentials. The Cyrillic row has 14 + 1 + 12 = 27 bytes and so 36 characters without padding. A
// colon inside the password needs no escape, because only the first one separates.
void TestHttpRequest::credentialBytes_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("empty") << "" << "" << QByteArray("Basic Og==");
    QTest::newRow("ASCII") << "user" << "pass" << QByteArray("Basic dXNlcjpwYXNz");
    QTest::newRow("Cyrillic as UTF-8") << "учитель" << "пароль"
                                       << QByteArray("Basic 0YPRh9C40YLQtdC70Yw60L/QsNGA0L7Qu9GM");
    QTest::newRow("empty password") << "admin" << "" << QByteArray("Basic YWRtaW46");
    QTest::newRow("colon and space") << "Wilson J." << "p@ss:word" << QByteArray("Basic V2lsc29uIEouOnBAc3M6d29yZA==");
}

// The header goes out with the first request: the stand-in answers that one alone.
void TestHttpRequest::credentialBytes()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    StandInHttpServer server(ok("x"));
    HttpDownloader http;
    QCOMPARE(waited::httpGet(http, server.url(QStringLiteral("/zvonok/spisok.ini")), login, password), QStringLiteral("x"));
    QTEST(server.header("Authorization"), "header");
    // Only what the program can take in time: the files as they are.
    QCOMPARE(server.header("Accept-Encoding"), QByteArray("identity"));
}

// Checks the raw request line, as the bytes on the wire are what counts. Each Cyrillic letter
// becomes two escaped bytes and each space %20. The space at the end of the expected text pins the
// end of the path: nothing may follow ".ini".
void TestHttpRequest::schemeNameGoesIntoThePathAsUtf8()
{
    StandInHttpServer server(ok("x"));
    HttpDownloader http;
    const QString url = schemeUrl(QStringLiteral("127.0.0.1"), QString::number(server.port()),
                                 QStringLiteral("С классным часом"));
    QCOMPARE(waited::httpGet(http, url, QString(), QString()), QStringLiteral("x"));
    QVERIFY2(server.requestHead().startsWith(
                 "GET /zvonok/%D0%A1%20%D0%BA%D0%BB%D0%B0%D1%81%D1%81%D0%BD%D1%8B%D0%BC%20%D1%87%D0%B0%D1%81%D0%BE%D0%BC.ini "),
             server.requestHead().constData());
}

// A missing port is an error here and does not fall back to 80, the usual one for http.
void TestHttpRequest::addressesThatAreNotRequested_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty port") << "http://127.0.0.1:/zvonok/spisok.ini";
    QTest::newRow("no port") << "http://127.0.0.1/zvonok/spisok.ini";
    QTest::newRow("port not a number") << "http://127.0.0.1:abc/zvonok/spisok.ini";
    QTest::newRow("other scheme") << "ftp://127.0.0.1:21/zvonok/spisok.ini";
    QTest::newRow("no host") << "http://:8080/zvonok/spisok.ini";
    QTest::newRow("not an address") << "zvonok/spisok.ini";
    QTest::newRow("empty") << "";
}

// No server is started, and the failure must still reach the caller as kHttpError, like that of a
// request that was sent.
void TestHttpRequest::addressesThatAreNotRequested()
{
    QFETCH(QString, url);
    HttpDownloader http;
    QCOMPARE(waited::httpGet(http, url, QString(), QString()), kHttpError);
}

// The inner block matters: its end destroys the probe and so closes the port before the request is
// made. With the probe still listening, the system would accept the connection and the test would
// meet a silent server instead of a refusal.
void TestHttpRequest::refusedConnectionFails()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    HttpDownloader http;
    QCOMPARE(waited::httpGet(http, QStringLiteral("http://127.0.0.1:%1/zvonok/spisok.ini").arg(closedPort), QString(), QString()),
             kHttpError);
}

// With the default time-outs a server that takes the request and says nothing costs about
// a second (receive time-out 900 ms); the bound below only guards against a wait of minutes.
void TestHttpRequest::silentServerTimesOut()
{
    StandInHttpServer server(QByteArray(), StandInHttpServer::Then::StaySilent);
    HttpDownloader http;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(waited::httpGet(http, server.url(QStringLiteral("/zvonok/spisok.ini")), QString(), QString()), kHttpError);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Shows that the request did arrive, so the failure came from the silence and not from the
    // connection.
    QVERIFY(!server.requestHead().isEmpty());
}

// The head declares no length, so only a close could end the body, and bytes keep coming, so there
// is no silence for the receive time-out to notice. That leaves totalMs to stop the request. What
// arrived until then is dropped and not handed over as a short text.
void TestHttpRequest::tricklingServerIsCutOffByTheTotalBound()
{
    StandInHttpServer server(QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
                         StandInHttpServer::Then::SaySomethingForever);
    HttpOptions options;
    options.totalMs = 700;
    HttpDownloader http(options);
    QCOMPARE(waited::httpGet(http, server.url(QStringLiteral("/menu/01.09.2025.ini")), QString(), QString()), kHttpError);
}

// The bound is inclusive: 1000 bytes pass and 1001 fail, and a body over it is refused whole, not
// cut to size. Without a Content-Length the excess shows only as the bytes come in, hence separate
// rows for that. The last row breaks the bound by its declared length alone, as just two bytes
// follow.
void TestHttpRequest::bodyBound_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("expected");
    const QByteArray atBound(1000, 'a');
    const QByteArray overBound(1001, 'a');
    const QByteArray closeDelimited("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    QTest::newRow("at the bound") << ok(atBound) << QString::fromLatin1(atBound);
    QTest::newRow("over, with length") << ok(overBound) << kHttpError;
    QTest::newRow("over, without length") << closeDelimited + overBound << kHttpError;
    QTest::newRow("far over, without length") << closeDelimited + QByteArray(300000, 'a') << kHttpError;
    QTest::newRow("length declared over, body short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\nab")
                                                      << kHttpError;
}

void TestHttpRequest::bodyBound()
{
    QFETCH(QByteArray, response);
    StandInHttpServer server(response);
    HttpOptions options;
    // Must equal the size of atBound in bodyBound_data(), or the two rows at the edge no longer
    // test the edge.
    options.maxBodyBytes = 1000;
    HttpDownloader http(options);
    QTEST(waited::httpGet(http, server.url(QStringLiteral("/menu/01.09.2025.ini")), QString(), QString()), "expected");
}

void TestHttpRequest::bodyCutOffByTheServerNeverComesWhole_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::newRow("length not reached") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    // Chunk sizes are hexadecimal: 40 announces 64 bytes, of which 3 come.
    QTest::newRow("inside a chunk") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\nabc");
    QTest::newRow("without the last chunk")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    // What the network layer tells of a whole chunked body is what it tells of the two above.
    QTest::newRow("whole, but in chunks")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
}

// The server closes a moment after a body that did not come whole. Whether the network layer
// then reports the break depends on the timing of the close, so the request is made again and
// again: not once may the file come whole.
void TestHttpRequest::bodyCutOffByTheServerNeverComesWhole()
{
    QFETCH(QByteArray, response);
    for (int attempt = 0; attempt < 20; ++attempt) {
        StandInHttpServer server(response, StandInHttpServer::Then::AnswerThenCloseLater);
        HttpDownloader http;
        const std::optional<QString> whole =
            waited::fetchWhole(http, server.url(QStringLiteral("/zvonok/spisok.ini")), QString(), QString(), 3000);
        // value_or lets the message be built when there is no text, which is the expected case.
        QVERIFY2(!whole, qPrintable(QStringLiteral("attempt %1: \"%2\"").arg(attempt).arg(whole.value_or(QString()))));
    }
}

// While a request waits, timers go on firing; a request started from such a timer is refused.
void TestHttpRequest::timersRunAndSecondRequestIsRefusedWhileOneWaits()
{
    StandInHttpServer slow(ok("slow"), StandInHttpServer::Then::Answer, 400);
    StandInHttpServer quick(ok("quick"));
    HttpDownloader http;
    int ticks = 0;
    // A start value that no answer gives, so a callback that never came is told apart from a
    // refusal.
    QString nested = QStringLiteral("(not asked)");
    bool waitingSeen = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        // Only the second tick asks, about 100 ms in, while the slow answer is held for 400 ms.
        // The count goes on afterwards, which shows that the timer kept firing after the refused
        // request too.
        if (++ticks == 2) {
            waitingSeen = http.isWaiting();
            http.httpGet(quick.url(QStringLiteral("/x")), QString(), QString(), &tick,
                         [&](const QString &text, int) { nested = text; });
        }
    });
    tick.start(50);
    QCOMPARE(waited::httpGet(http, slow.url(QStringLiteral("/x")), QString(), QString()), QStringLiteral("slow"));
    tick.stop();
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(waitingSeen);
    QCOMPARE(nested, kHttpError);
    // The refusal must come before any connection is made. This check has to stand before the last
    // request, which fills that head.
    QVERIFY(quick.requestHead().isEmpty());
    QVERIFY(!http.isWaiting());
    // The refusal leaves the downloader usable, and the server that saw nothing before does answer
    // when asked alone.
    QCOMPARE(waited::httpGet(http, quick.url(QStringLiteral("/x")), QString(), QString()), QStringLiteral("quick"));
}

// The client's rule for requests that meet: a newer request of an asker replaces its own
// one that waits or runs, another asker's request waits its turn and is answered, and an
// asker destroyed meanwhile gets nothing.
void TestHttpRequest::queuedRequestsFollowTheRule()
{
    StandInHttpServer held(ok("first date"), StandInHttpServer::Then::Answer, 600);
    StandInHttpServer second(ok("second date"));
    StandInHttpServer schedule(ok("schedule"));
    StandInHttpServer gone(ok("gone"));
    ServerClient client;
    QObject window;
    QObject download;
    auto closedWindow = std::make_unique<QObject>();
    QStringList toWindow;
    QStringList toDownload;
    bool toClosedWindow = false;
    client.get(held.url(QStringLiteral("/a")), &window, [&](const QString &text) { toWindow << text; });
    client.fetchWhole(schedule.url(QStringLiteral("/zvonok/spisok.ini")), 3000, &download,
                      [&](const std::optional<QString> &text, int) { toDownload << text.value_or(QStringLiteral("-")); });
    client.get(gone.url(QStringLiteral("/c")), closedWindow.get(), [&](const QString &) { toClosedWindow = true; });
    // Makes sure the first request is really under way before it is replaced; its answer is held
    // for 600 ms after that.
    QVERIFY(QTest::qWaitFor([&] { return !held.requestHead().isEmpty(); }, 5000));
    QVERIFY(client.isWaitingFor(&window));
    QVERIFY(client.isWaitingFor(&download));
    // The window's newer choice, while its first request waits for the held answer.
    client.get(second.url(QStringLiteral("/b")), &window, [&](const QString &text) { toWindow << text; });
    // This asker goes while its request is still queued, so its callback must not run and, as the
    // last check shows, the request must not be sent at all.
    closedWindow.reset();
    QVERIFY(QTest::qWaitFor([&] { return !client.isWaiting(); }, 10000));
    QTest::qWait(800); // past the held answer
    // Comparing whole lists also catches a callback that runs twice or a late "first date".
    QCOMPARE(toWindow, QStringList{QStringLiteral("second date")});
    QCOMPARE(toDownload, QStringList{QStringLiteral("schedule")});
    QVERIFY(!toClosedWindow);
    QVERIFY(gone.requestHead().isEmpty());
}

// Gives back qExec's result, 0 when nothing failed. The caller must already have an application
// object, because qExec makes none and the sockets and timers here need its event loop.
int runHttpRequestTests(int argc, char **argv)
{
    TestHttpRequest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_http_request.moc"
