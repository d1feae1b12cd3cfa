// The school server's status page: PCs report after their bells (stand-ins on loopback
// addresses of their own, speaking the report, and the program's own reporter), the admin
// reads the page in a real browser (headless Chromium) behind a login of its own, the
// reports survive a restart, and a hostile host can neither fill the server with reports
// nor put markup into the page.

#include "full_disk.h"
#include "school_server_process.h"

#include "server/http_downloader.h"
#include "server/pc_report.h"
#include "server/server_client.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The server is started with this login for the PCs' files and reports. The page has a second one,
// kAdmin with kAdminPassword, and the tests check that neither login opens what belongs to the
// other.
const QString kUser = QStringLiteral("uchitel");
const QString kPassword = QStringLiteral("secret");
const QString kAdmin = QStringLiteral("zavuch");
// This is pasted unescaped into the address Chromium is given, so it must hold no character with a
// meaning there, such as "@", ":" or "/".
const QString kAdminPassword = QStringLiteral("status-page-pass");
// The form of the times in a report: whole seconds and no time zone. Expected values therefore
// start from nowToSecond(), which has no milliseconds to lose.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// One GET of `target` from `from` (an address of 127.0.0.0/8); the status, 0 when no answer
// came. The answer, headers included, goes to `answer`.
int getFrom(const QString &from, quint16 port, const QByteArray &target, const QByteArray &authorization,
            QByteArray *answer = nullptr)
{
    QTcpSocket socket;
    // Binding before connecting is what makes the server see `from` as the PC's address. A failed
    // bind gives -1 and not 0, because the row with a 1 MB report accepts 0 (no answer) and must
    // not pass when nothing was sent.
    if (!socket.bind(QHostAddress(from)))
        return -1;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return 0;
    // "Connection: close" lets the end of the connection mark the end of the answer, so no length
    // has to be parsed. `target` goes out as it is and must already be percent-encoded; an empty
    // `authorization` sends the header with no value.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: "
                 + authorization + "\r\n\r\n");
    QByteArray got;
    // The 3 seconds bound each wait for more bytes, not the whole answer. The loop ends on a
    // silence that long or when the server hangs up; the read after it takes what arrived together
    // with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
        got += socket.readAll();
    got += socket.readAll();
    if (answer)
        *answer = got;
    return statusOf(got);
}

// The same GET from each of `sources` at once, in rounds of at most `round` connections; the
// status of each answer, 0 where none came.
QList<int> getFromEach(const QStringList &sources, quint16 port, const QByteArray &target,
                       const QByteArray &authorization, int round = 200)
{
    QList<int> statuses;
    // Rounds bound how many sockets are open at once: 10,000 sources at 200 a round make 50
    // rounds, each finished or timed out before the next begins.
    for (qsizetype first = 0; first < sources.size(); first += round) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // The last round may be shorter, hence the minimum. The vector gets its full size here
        // because the sockets' handlers keep pointers to its elements; growing it later would
        // leave those pointers dangling.
        std::vector<QByteArray> answers(std::min<qsizetype>(round, sources.size() - first));
        for (qsizetype i = 0; i < qsizetype(answers.size()); ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            // An empty list instead of a partial one makes a caller's count of the expected status
            // come to 0, so a failed bind shows up as a failed comparison.
            if (!socket->bind(QHostAddress(sources.at(first + i))))
                return {};
            QTcpSocket *raw = socket.get();
            QByteArray *answer = &answers[std::size_t(i)];
            // connectToHost() only begins to connect, so the request is written once the
            // connection stands. This handler and the reading one run inside the qWaitFor() below,
            // which turns the event loop for all sockets of the round.
            QObject::connect(raw, &QTcpSocket::connected, raw, [raw, target, authorization] {
                raw->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: "
                           + authorization + "\r\n\r\n");
            });
            QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw, answer] { *answer += raw->readAll(); });
            socket->connectToHost(QHostAddress::LocalHost, port);
            sockets.push_back(std::move(socket));
        }
        // Whatever has not come by then counts as no answer.
        (void)QTest::qWaitFor([&] {
            // A socket reaches this state when the server closes after its answer and also when
            // connecting fails, so a refused connection does not hold the round up for the full 20
            // seconds.
            return std::all_of(sockets.cbegin(), sockets.cend(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::UnconnectedState;
            });
        }, 20000);
        // Answers are read by index and not in the order they came, so the status at position n
        // belongs to the source at position n.
        for (const QByteArray &answer : answers)
            statuses << statusOf(answer);
    }
    return statuses;
}

// A report as a PC sends it; `late` "-" for a bell that was not heard.
QByteArray reportTarget(const QString &host, const QString &event, const QDateTime &due, const QString &late,
                        const QList<QDateTime> &next, qint64 offsetMs = 0)
{
    // The times for `next` are joined by commas, and an empty list leaves the field present but
    // empty. Host and event are percent-encoded as UTF-8 since the tests use Cyrillic names;
    // `late` and `offsetMs` are milliseconds, so "1200" is shown on the page as 1,2 с.
    QStringList times;
    for (const QDateTime &time : next)
        times << time.toString(kTimeFormat);
    return "/report?host=" + QUrl::toPercentEncoding(host) + "&version=1.0.6&offset=" + QByteArray::number(offsetMs)
        + "&event=" + QUrl::toPercentEncoding(event) + "&due=" + due.toString(kTimeFormat).toLatin1()
        + "&late=" + late.toLatin1() + "&next=" + times.join(QLatin1Char(',')).toLatin1();
}

// One row of the page's table: its class and the text of its cells.
struct Row final {
    // The mark is the row's class, such as "fine" or "silent". The tests pick cells by position:
    // host, address, version, time last seen, clock offset, bell, lateness, state. Moving a column
    // on the page means changing those indexes.
    QString mark;
    QStringList cells;
};

QString decodedText(QString html)
{
    // "&amp;" must be decoded last. The escaped text "&amp;lt;" stands for the literal "&lt;";
    // decoding the ampersand first would turn it into "&lt;" and then wrongly into "<".
    return html.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The rows of the table's body. A cell that holds an element (markup that got through)
// keeps its tags, so that the test sees them.
QList<Row> rowsOf(const QByteArray &page)
{
    const QString html = QString::fromUtf8(page);
    // Matching starts at the table's body, which leaves any heading rows before it out. A page
    // without a body gives no rows, the same as an empty table, so a test that expects 0 rows has
    // to check separately that a page came.
    const qsizetype body = html.indexOf(QLatin1String("<tbody>"));
    QList<Row> rows;
    if (body < 0)
        return rows;
    // The lazy ".*?" stops at the first closing tag, so each match is one row, and the dot also
    // matches line breaks inside it. Only a row whose tag holds a class and nothing else is found.
    static const QRegularExpression rowPattern(QStringLiteral("<tr class=\"([^\"]*)\">(.*?)</tr>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellPattern(QStringLiteral("<td>(.*?)</td>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    for (auto match = rowPattern.globalMatch(html, body); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        Row row{found.captured(1), {}};
        for (auto cell = cellPattern.globalMatch(found.captured(2)); cell.hasNext();)
            row.cells << decodedText(cell.next().captured(1));
        rows << row;
    }
    return rows;
}

// The page as headless Chromium builds it (its DOM after parsing); nothing, with the reason,
// when Chromium is not installed or does not load it.
std::optional<QByteArray> pageInChromium(quint16 port, QString *why)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        *why = QStringLiteral("chromium is not installed (scripts/setup-debian.sh installs it)");
        return std::nullopt;
    }
    // A fresh profile for each call keeps cached pages and logins of earlier runs out. It is
    // declared before the process, so the process object is destroyed first and the folder removed
    // after it.
    QTemporaryDir profile;
    QProcess browser;
    // --dump-dom prints the document after parsing, so markup that got through would appear as
    // real elements. The admin's login travels in the address, and Chromium uses it for the
    // server's basic authentication.
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--user-data-dir=") + profile.path(),
                             QStringLiteral("--dump-dom"),
                             QStringLiteral("http://%1:%2@127.0.0.1:%3/status").arg(kAdmin, kAdminPassword).arg(port)});
    // waitForFinished() is also false when the browser could not be started. The end of its error
    // output goes into `why`, which the caller shows as the reason for skipping.
    if (!browser.waitForFinished(90000) || browser.exitCode() != 0) {
        browser.kill();
        *why = QStringLiteral("chromium did not load the page: ") + QString::fromUtf8(browser.readAllStandardError().right(400));
        return std::nullopt;
    }
    return browser.readAllStandardOutput();
}

// Any status but 200 gives an empty page, which rowsOf() reads as no rows. The body begins after
// the first blank line, 4 bytes past where "\r\n\r\n" is found.
QByteArray statusPageOf(quint16 port)
{
    QByteArray answer;
    if (getFrom(QStringLiteral("127.0.0.1"), port, "/status", basicAuthorization(kAdmin, kAdminPassword), &answer) != 200)
        return QByteArray();
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

// Without a folder the --state-folder option is left out altogether, for the tests that do not
// look at the state file.
QStringList statusOptions(const QString &stateFolder = QString())
{
    QStringList options{QStringLiteral("--status-user"), kAdmin, QStringLiteral("--status-password"), kAdminPassword};
    if (!stateFolder.isEmpty())
        options << QStringLiteral("--state-folder") << stateFolder;
    return options;
}

// For example 10:15:30.730 becomes 10:15:30.000, so a time sent in a report and the same time
// formatted for the expected cell come from equal values.
QDateTime nowToSecond()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

// Waits until the state file holds `text`.
bool stateFileHolds(const QString &folder, const QByteArray &text)
{
    // The server's write may come after its answer, so the file is polled up to 100 times, 50 ms
    // apart, about 5 seconds in all. Opening it anew each time also finds a file that has taken
    // the old one's place. `text` may match anywhere in it.
    QFile file(folder + QStringLiteral("/pc-reports.json"));
    for (int i = 0; i < 100; ++i) {
        if (file.open(QIODevice::ReadOnly)) {
            const bool holds = file.readAll().contains(text);
            file.close();
            if (holds)
                return true;
        }
        QTest::qWait(50);
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of its _data partner. Each run starts its own server, so no reports carry over from one case to
// the next.
class StatusPageTest : public QObject {
    Q_OBJECT

private slots:
    // Four PCs report from their own addresses, one for each way a PC can stand; the page in
    // Chromium lists each with what it reported and its mark.
    void everyPcInTheBrowser()
    {
        // Declared before the server, so the folder is deleted only after the server object has
        // been destroyed.
        QTemporaryDir state;
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions(state.path())));
        // All due and next times are offsets from this one moment. The nearest bell still to come
        // is 10 minutes ahead, so a slow browser start does not turn a PC that is fine into one
        // that missed a bell.
        const QDateTime now = nowToSecond();
        const QByteArray pcs = basicAuthorization(kUser, kPassword);
        // Heard on time, its next bells to come.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.21"), server.httpPort(),
                         reportTarget(QStringLiteral("каб-214"), QStringLiteral("начало урока"), now.addSecs(-300),
                                      QStringLiteral("1200"), {now.addSecs(600), now.addSecs(3300)}, -1500),
                         pcs),
                 200);
        // Its next bell has passed without a report.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.22"), server.httpPort(),
                         reportTarget(QStringLiteral("каб-215"), QStringLiteral("перемена"), now.addSecs(-3000),
                                      QStringLiteral("300"), {now.addSecs(-600), now.addSecs(2400)}),
                         pcs),
                 200);
        // Its last bell was not heard.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.23"), server.httpPort(),
                         reportTarget(QStringLiteral("каб-216"), QStringLiteral("начало урока"), now.addSecs(-60),
                                      QStringLiteral("-"), {now.addSecs(600)}),
                         pcs),
                 200);
        // Two of its bells have passed without a report.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.24"), server.httpPort(),
                         reportTarget(QStringLiteral("каб-217"), QStringLiteral("окончание уроков"), now.addSecs(-7200),
                                      QStringLiteral("40"), {now.addSecs(-5400), now.addSecs(-2700)}, 61000),
                         pcs),
                 200);

        QString why;
        const std::optional<QByteArray> dom = pageInChromium(server.httpPort(), &why);
        if (!dom)
            QSKIP(qPrintable(why));
        // The page renews itself every 30 seconds through this tag and must do so without any
        // script, which the next check holds it to.
        QVERIFY2(dom->contains("<meta http-equiv=\"refresh\" content=\"30\">"), dom->left(600).constData());
        QVERIFY(!dom->contains("<script"));
        const QList<Row> rows = rowsOf(*dom);
        QCOMPARE(rows.size(), 4);
        const QString dueFormat = QStringLiteral("dd.MM.yyyy HH:mm");
        // Milliseconds come out as seconds with one decimal and a comma: -1500 is "-1,5 с", 61000
        // is "+61,0 с", and 0 has no sign. A lateness of 40 rounds to "0,0 с". каб-215 has one
        // next bell behind it and one ahead, so it is "missed"; каб-217 has both behind it, so it
        // is "silent".
        const struct {
            QString mark, host, address, offset, bell, late, state;
        } expected[] = {
            {QStringLiteral("fine"), QStringLiteral("каб-214"), QStringLiteral("127.0.0.21"), QStringLiteral("-1,5 с"),
             now.addSecs(-300).toString(dueFormat) + QStringLiteral(" начало урока"), QStringLiteral("1,2 с"),
             QStringLiteral("в порядке")},
            {QStringLiteral("missed"), QStringLiteral("каб-215"), QStringLiteral("127.0.0.22"), QStringLiteral("0,0 с"),
             now.addSecs(-3000).toString(dueFormat) + QStringLiteral(" перемена"), QStringLiteral("0,3 с"),
             QStringLiteral("пропустил звонок")},
            {QStringLiteral("not-heard"), QStringLiteral("каб-216"), QStringLiteral("127.0.0.23"), QStringLiteral("0,0 с"),
             now.addSecs(-60).toString(dueFormat) + QStringLiteral(" начало урока"), QStringLiteral("не прозвучал"),
             QStringLiteral("звонок не прозвучал")},
            {QStringLiteral("silent"), QStringLiteral("каб-217"), QStringLiteral("127.0.0.24"), QStringLiteral("+61,0 с"),
             now.addSecs(-7200).toString(dueFormat) + QStringLiteral(" окончание уроков"), QStringLiteral("0,0 с"),
             QStringLiteral("нет отчётов два звонка")},
        };
        // Rows are compared by position; the four PCs reported in the order of their names and
        // addresses, which is the order expected here.
        for (int i = 0; i < 4; ++i) {
            const Row &row = rows.at(i);
            QCOMPARE(row.cells.size(), 8);
            QCOMPARE(row.mark, expected[i].mark);
            QCOMPARE(row.cells.at(0), expected[i].host);
            QCOMPARE(row.cells.at(1), expected[i].address);
            QCOMPARE(row.cells.at(2), QStringLiteral("1.0.6"));
            // The report carries no such time, so this is the server's own record of when it came.
            // It is fixed before the browser starts, so the browser's loading time does not count
            // against the 60 seconds.
            const QDateTime seen = QDateTime::fromString(row.cells.at(3), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            QVERIFY2(qAbs(seen.secsTo(now)) < 60, qPrintable(row.cells.at(3)));
            QCOMPARE(row.cells.at(4), expected[i].offset);
            QCOMPARE(row.cells.at(5), expected[i].bell);
            QCOMPARE(row.cells.at(6), expected[i].late);
            QCOMPARE(row.cells.at(7), expected[i].state);
        }
    }

    // The program's own reporter, through its one queue of requests, after a bell.
    void programReportsItsBell()
    {
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions()));
        ServerClient client;
        ServerAnswer access;
        access.httpPort = server.httpPortText();
        access.httpLogin = kUser;
        access.httpPassword = kPassword;
        client.setAccess(access);
        PcReporter reporter(client);
        const QDateTime due = nowToSecond().addSecs(-120);
        const QDateTime next = nowToSecond().addSecs(900);
        // The lateness of 870 ms must appear rounded to one decimal, as "0,9 с". The bell is noted
        // first and goes out with the send() that follows.
        reporter.noteBell(QStringLiteral("Начало урока"), due, true, 870);
        reporter.send(QStringLiteral("127.0.0.1"), {next});
        // send() leaves the request to the client's queue, so the page may be read only after the
        // queue is empty; sooner, it could still lack the report.
        QTRY_VERIFY_WITH_TIMEOUT(!client.isWaiting(), 10000);

        const QList<Row> rows = rowsOf(statusPageOf(server.httpPort()));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).mark, QStringLiteral("fine"));
        // The name is cut to 64 characters, the longest the server takes: hostileReports() has one
        // of 65 refused with 400.
        QCOMPARE(rows.at(0).cells.at(0), QSysInfo::machineHostName().left(64));
        QCOMPARE(rows.at(0).cells.at(2), programVersion());
        QCOMPARE(rows.at(0).cells.at(5), due.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(" Начало урока"));
        QCOMPARE(rows.at(0).cells.at(6), QStringLiteral("0,9 с"));

        // A bell that stayed silent is reported so.
        reporter.noteBell(QStringLiteral("Перемена"), due.addSecs(60), false, 0);
        // `next` still lies ahead, so only the unheard bell can change the mark. The second report
        // comes from the same address and must replace the first, which is why one row is still
        // expected.
        reporter.send(QStringLiteral("127.0.0.1"), {next});
        QTRY_VERIFY_WITH_TIMEOUT(!client.isWaiting(), 10000);
        const QList<Row> after = rowsOf(statusPageOf(server.httpPort()));
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.at(0).mark, QStringLiteral("not-heard"));
        QCOMPARE(after.at(0).cells.at(6), QStringLiteral("не прозвучал"));
    }

    // The page opens to the admin's login only, never to the PCs' credentials.
    void statusLogin_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("no login") << QByteArray() << 401;
        QTest::newRow("the PCs' credentials") << basicAuthorization(kUser, kPassword) << 401;
        // One character too many here and one too few in the next row: a comparison that stopped
        // at the end of the shorter text would let both in.
        QTest::newRow("a wrong password") << basicAuthorization(kAdmin, kAdminPassword + QLatin1Char('x')) << 401;
        QTest::newRow("the admin's password, one short") << basicAuthorization(kAdmin, kAdminPassword.chopped(1)) << 401;
        QTest::newRow("the admin's password for the PCs' user") << basicAuthorization(kUser, kAdminPassword) << 401;
        QTest::newRow("the admin's login") << basicAuthorization(kAdmin, kAdminPassword) << 200;
    }
    void statusLogin()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions()));
        QCOMPARE(getFrom(QStringLiteral("127.0.0.1"), server.httpPort(), "/status", authorization), status);
        // The admin's login is no key to the PCs' files or reports.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.1"), server.httpPort(), "/zvonok/spisok.ini",
                         basicAuthorization(kAdmin, kAdminPassword)),
                 401);
        // A host alone makes a valid report, so the 401 can come only from the login and not from
        // a fault in the report.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.1"), server.httpPort(), "/report?host=x", basicAuthorization(kAdmin, kAdminPassword)),
                 401);
    }

    void noStatusLoginNoPage()
    {
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword));
        QCOMPARE(getFrom(QStringLiteral("127.0.0.1"), server.httpPort(), "/status", basicAuthorization(kUser, kPassword)), 404);
        // With no status login set, an empty name and password must not count as a match for it.
        // The answer is 404 and not 401: there is no page to log in to.
        QCOMPARE(getFrom(QStringLiteral("127.0.0.1"), server.httpPort(), "/status", basicAuthorization(QString(), QString())), 404);
    }

    // The status login cannot be the PCs' password, which every PC that greets is given.
    void refusesThePcsPasswordForThePage()
    {
        QProcess process;
        // The user names differ and only the password is shared, so the refusal must come from the
        // password. --check-config makes the program judge its settings and exit instead of
        // serving, so the wait below can end.
        process.start(QStringLiteral(UROKOMER_SERVER),
                      {QStringLiteral("--folder"), QStringLiteral(SERVER_SAMPLE_DIR), QStringLiteral("--user"), kUser,
                       QStringLiteral("--password"), kPassword, QStringLiteral("--status-user"), kAdmin,
                       QStringLiteral("--status-password"), kPassword, QStringLiteral("--check-config")});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(process.readAllStandardError().contains("must differ from password"), "no reason given");
    }

    // What a hostile host sends: each row from `addresses` loopback addresses, `times` each.
    void hostileReports_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("times");
        // A list, because an oversized request may be turned away in several ways, or cut off with
        // no answer at all, which counts as 0.
        QTest::addColumn<QList<int>>("statuses"); // of the last report, any of these
        QTest::addColumn<int>("rows");            // on the page afterwards
        QTest::addColumn<QString>("shown");       // the text the page shows, unescaped, in its first row

        // This text has each character that decodedText() decodes, and a ready-made "&amp;" at the
        // end. The page must escape that ampersand too, or the decoded cell would end in a bare
        // "&" and differ from what was sent.
        const QString markup = QStringLiteral("<script>alert(1)</script><b onmouseover='x'>\"214\"</b>&amp;");
        QTest::newRow("markup in every text")
            << "/report?host=" + QUrl::toPercentEncoding(markup) + "&version=" + QUrl::toPercentEncoding(QStringLiteral("<i>1</i>"))
                   + "&event=" + QUrl::toPercentEncoding(QStringLiteral("<img src=x>")) + "&due=2026-12-25T10:10:00&late=5"
            << 1 << 1 << QList<int>{200} << 1 << markup;
        QTest::newRow("a report of 1 MB") << "/report?host=pc&version=" + QByteArray(1024 * 1024, 'A') << 1 << 1
                                          << QList<int>{0, 400, 413, 414, 431} << 0 << QString();
        // One character over the bound of 64. No row may appear, so a name too long is refused,
        // not shortened.
        QTest::newRow("a host name over its bound") << "/report?host=" + QByteArray(65, 'h') << 1 << 1 << QList<int>{400}
                                                    << 0 << QString();
        // %0d%0a decodes to a line break inside the host's name. The report must be refused rather
        // than stored with the break removed.
        QTest::newRow("a control character") << QByteArray("/report?host=pc%0d%0aSet-Cookie:x") << 1 << 1
                                             << QList<int>{400} << 0 << QString();
        QTest::newRow("a repeated field") << QByteArray("/report?host=a&host=b") << 1 << 1 << QList<int>{400} << 0
                                          << QString();
        // Seven reports in a row from one address: the last must be answered 429, while one that
        // was accepted earlier keeps its row on the page.
        QTest::newRow("a flood from one PC") << QByteArray("/report?host=flood") << 1 << 7 << QList<int>{429} << 1
                                             << QStringLiteral("flood");
        // Every PC gets 200, yet the page shows 1000: at its bound the server still takes new
        // reports and drops others to hold the number.
        QTest::newRow("10,000 PCs") << QByteArray("/report?host=pc") << 10000 << 1 << QList<int>{200} << 1000
                                    << QStringLiteral("pc");
    }
    void hostileReports()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, addresses);
        QFETCH(int, times);
        QFETCH(QList<int>, statuses);
        QFETCH(int, rows);
        QFETCH(QString, shown);
        QTemporaryDir state;
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions(state.path())));
        int status = 0;
        if (addresses == 1) {
            // The reports go one after another and only the last status is kept, so the flood row
            // checks the seventh answer alone.
            for (int i = 0; i < times; ++i)
                status = getFrom(QStringLiteral("127.0.0.30"), server.httpPort(), target, basicAuthorization(kUser, kPassword));
        } else {
            QStringList sources;
            for (int pc = 0; pc < addresses; ++pc)
                sources << QStringLiteral("127.1.%1.%2").arg(pc / 200).arg(pc % 200 + 1);
            const QList<int> all = getFromEach(sources, server.httpPort(), target, basicAuthorization(kUser, kPassword));
            QCOMPARE(all.count(200), addresses);
            status = all.value(0);
        }
        QVERIFY2(statuses.contains(status), qPrintable(QString::number(status)));

        const QByteArray page = statusPageOf(server.httpPort());
        QVERIFY(!page.isEmpty()); // the server still answers
        const QList<Row> found = rowsOf(page);
        QCOMPARE(found.size(), rows);
        // The row's position 0 exists here because each case with a text to show expects at least
        // one row, and the count was compared just above.
        if (!shown.isEmpty())
            QCOMPARE(found.at(0).cells.at(0), shown);
        // The raw page is searched, not the decoded cells, since decoding would bring the tags
        // back. The space in "<b " keeps the page's own "<body" from matching.
        for (const char *markupTag : {"<script", "<b ", "<i>", "<img"})
            QVERIFY2(!page.contains(markupTag), markupTag);
        // The state file holds what the page shows, within its bound.
        if (rows > 0)
            QVERIFY(stateFileHolds(state.path(), "\"address\""));
        // For 1000 reports this leaves about 524 bytes each. A file that was never written has
        // size 0 and passes, which suits the cases whose reports are all refused.
        QVERIFY(QFileInfo(state.path() + QStringLiteral("/pc-reports.json")).size() < 512 * 1024);
    }

    // Reports the server refuses take no PC's place, even when the server holds all it may.
    void refusedReportsPushOutNoPc()
    {
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions()));
        QStringList school;
        for (int pc = 0; pc < 1000; ++pc)
            school << QStringLiteral("127.3.%1.%2").arg(pc / 200).arg(pc % 200 + 1);
        QCOMPARE(getFromEach(school, server.httpPort(), "/report?host=pc", basicAuthorization(kUser, kPassword)).count(200), 1000);
        QStringList hostile;
        for (int pc = 0; pc < 50; ++pc)
            hostile << QStringLiteral("127.4.0.%1").arg(pc + 1);
        // %01 is a control character, so each of these reports is refused with 400, after the
        // thousand above have filled the server.
        QCOMPARE(getFromEach(hostile, server.httpPort(), "/report?host=%01", basicAuthorization(kUser, kPassword)).count(400), 50);
        const QList<Row> rows = rowsOf(statusPageOf(server.httpPort()));
        // Both checks are needed. A refused report that pushed a PC out without being stored would
        // leave 999 rows; one that was stored in its place would still leave 1000, but with an
        // address from 127.4.
        QCOMPARE(rows.size(), 1000);
        QVERIFY(std::none_of(rows.cbegin(), rows.cend(), [](const Row &row) {
            return row.cells.value(1).startsWith(QLatin1String("127.4."));
        }));
    }

    // The last reports come back after a restart; a state file that does not read is set
    // aside, told, and the server starts without reports.
    void reportsSurviveARestart_data()
    {
        // Empty means the server's own file is left as it is; any other value overwrites it while
        // no server is running.
        QTest::addColumn<QByteArray>("file"); // put in place of the server's own file before the restart
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("its own file") << QByteArray() << 1 << false;
        QTest::newRow("not JSON") << QByteArray("{\"address\": ") << 0 << true;
        // The JSON is well formed, but the host has 500 characters where 64 are allowed. One such
        // entry is enough for the whole file to be set aside.
        QTest::newRow("a report out of bounds")
            << QByteArray("[{\"address\":\"127.0.0.9\",\"host\":\"") + QByteArray(500, 'x')
                   + "\",\"seen\":\"2026-12-25T10:00:00\"}]"
            << 0 << true;
        QTest::newRow("larger than any it writes") << QByteArray(5 * 1024 * 1024, ' ') << 0 << true;
    }
    void reportsSurviveARestart()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, rows);
        QFETCH(bool, setAside);
        QTemporaryDir state;
        const QString path = state.path() + QStringLiteral("/pc-reports.json");
        const QDateTime now = nowToSecond();
        QString seenBefore;
        {
            SchoolServerProcess server;
            QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions(state.path())));
            QCOMPARE(getFrom(QStringLiteral("127.0.0.41"), server.httpPort(),
                             reportTarget(QStringLiteral("каб-301"), QStringLiteral("перемена"), now.addSecs(-60),
                                          QStringLiteral("700"), {now.addSecs(1200)}),
                             basicAuthorization(kUser, kPassword)),
                     200);
            // The kill below gives the server no chance to save anything, so the report must be on
            // disk before it.
            QVERIFY(stateFileHolds(state.path(), "127.0.0.41"));
            seenBefore = rowsOf(statusPageOf(server.httpPort())).value(0).cells.value(3);
            server.kill(); // as a power cut would
            QVERIFY(server.waitUntilEnded());
        }
        // The QFile closes at the end of this block, which puts all its bytes in the file before
        // the next server reads it.
        if (!file.isEmpty()) {
            QFile replaced(path);
            QVERIFY(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
            replaced.write(file);
        }
        SchoolServerProcess again;
        QVERIFY(again.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions(state.path())));
        const QList<Row> found = rowsOf(statusPageOf(again.httpPort()));
        QCOMPARE(found.size(), rows);
        if (rows > 0) {
            QCOMPARE(found.at(0).cells.at(0), QStringLiteral("каб-301"));
            QCOMPARE(found.at(0).cells.at(1), QStringLiteral("127.0.0.41"));
            // The time last seen must be the one from before the restart, not the moment the file
            // was loaded.
            QCOMPARE(found.at(0).cells.at(3), seenBefore);
            QCOMPARE(found.at(0).cells.at(6), QStringLiteral("0,7 с"));
        }
        QCOMPARE(QFileInfo::exists(path + QStringLiteral(".bad")), setAside);
        if (setAside) {
            // The size is compared with what the test wrote, so the unreadable file must be
            // renamed or copied whole, not emptied. The report that follows must then reach a new
            // file under the usual name.
            QCOMPARE(QFile(path + QStringLiteral(".bad")).size(), qint64(file.size())); // kept as it was
            QVERIFY(again.errorOutput().contains("do not read"));
            // New reports are kept again.
            QCOMPARE(getFrom(QStringLiteral("127.0.0.42"), again.httpPort(), "/report?host=next",
                             basicAuthorization(kUser, kPassword)),
                     200);
            QVERIFY(stateFileHolds(state.path(), "127.0.0.42"));
        }
    }

    // On a full disk the reports are kept in memory and the file stays whole as it was; once
    // there is room again the file is written with all of them.
    void fullDiskKeepsTheLastWholeFile()
    {
        FullDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.whyNot()));
        SchoolServerProcess server;
        QVERIFY(server.start(QStringLiteral(SERVER_SAMPLE_DIR), kUser, kPassword, statusOptions(disk.path())));
        const QByteArray pcs = basicAuthorization(kUser, kPassword);
        QCOMPARE(getFrom(QStringLiteral("127.0.0.51"), server.httpPort(), "/report?host=first", pcs), 200);
        QVERIFY(stateFileHolds(disk.path(), "first"));
        // The file's bytes while there is still room, kept to compare with after the failed
        // writes. The lambda is called on the spot so that the value can be const.
        const QByteArray whole = [&] {
            QFile file(disk.file(QStringLiteral("pc-reports.json")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        QVERIFY(disk.fill());
        QCOMPARE(getFrom(QStringLiteral("127.0.0.52"), server.httpPort(), "/report?host=second", pcs), 200);
        QCOMPARE(getFrom(QStringLiteral("127.0.0.53"), server.httpPort(), "/report?host=third", pcs), 200);
        // The log line shows that a write was tried and failed; comparing the file before that
        // would prove nothing. All three PCs must still be on the page, from memory.
        QVERIFY(QTest::qWaitFor([&] { return server.errorOutput().contains("cannot write the PCs' reports"); }, 5000));
        QCOMPARE(rowsOf(statusPageOf(server.httpPort())).size(), 3);
        QFile file(disk.file(QStringLiteral("pc-reports.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
        file.close();
        // Two reports came while the disk was full, but the failure is logged once and not again
        // for each report.
        QCOMPARE(server.errorOutput().count("cannot write the PCs' reports"), 1); // told once

        disk.makeRoom();
        QCOMPARE(getFrom(QStringLiteral("127.0.0.54"), server.httpPort(), "/report?host=fourth", pcs), 200);
        QVERIFY(stateFileHolds(disk.path(), "fourth"));
        // "second" came while nothing could be written, so finding it shows that the new file
        // holds everything in memory and not just the report that set off the write.
        QVERIFY(stateFileHolds(disk.path(), "second"));
        QVERIFY(QTest::qWaitFor([&] { return server.errorOutput().contains("written again"); }, 5000));
    }
};

int runStatusPageTests(int argc, char **argv)
{
    StatusPageTest test;
    // qExec() takes the usual Qt Test arguments, such as the name of a single test to run, and
    // returns 0 only when nothing failed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_status_page.moc"
