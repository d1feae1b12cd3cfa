// The reference school server and the client pieces that talk to it: the greeting over TCP,
// the files over HTTP with Basic credentials, the paths it refuses, and the download of a
// scheme list into a "server" folder, hostile names included.

#include "school_server_process.h"
#include "served_folder.h"
#include "stand_in_server.h"

#include "platform/text_file.h"
#include "server/http_downloader.h"
#include "server/schedule_download.h"
#include "server/server_link.h"
#include "server/server_paths.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kUser = QStringLiteral("uchitel");
const QString kPassword = QStringLiteral("p@ss w0rd");
const QString kCodepage = QStringLiteral("windows-1251");
const QString kLocal = QStringLiteral("127.0.0.1");

QByteArray goodAuthorization()
{
    return basicAuthorization(kUser, kPassword);
}

// Greets the server over `link` and waits for its answer.
std::optional<ServerAnswer> greet(ServerLink &link, quint16 port)
{
    QString error;
    if (link.connectTo(kLocal, QString::number(port), 400, &error) != ServerLink::Connect::Connected)
        return std::nullopt;
    if (!link.writeLine(ServerLink::greeting()))
        return std::nullopt;
    std::optional<ServerAnswer> answer;
    if (!QTest::qWaitFor([&] { return (answer = link.takeAnswer()).has_value() || !link.isConnected(); }, 3000))
        return std::nullopt;
    return answer;
}

} // namespace

class TestSchoolServer final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void greetingCarriesPortAndCredentials();
    void servesTheFolderInItsCodePage();
    void contentTypeNamesTheCharset_data();
    void contentTypeNamesTheCharset();
    void wrongCredentialsGet401_data();
    void wrongCredentialsGet401();
    void refusesPathsOutsideTheFolder_data();
    void refusesPathsOutsideTheFolder();
    void missingFileIsEmpty();
    void peersOutsideTheAllowedSubnetsAreTurnedAway();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void linkRefusesBadPortsAndReportsUnreachable_data();
    void linkRefusesBadPortsAndReportsUnreachable();
    void linkCollectsAnAnswerSentInPieces();
    void downloadSkipsHostileNames();
    void failedDownloadKeepsEarlierFiles();

private:
    QTemporaryDir dir_;
    QString folder_;
    SchoolServerProcess server_;
    HttpDownloader http_;
};

void TestSchoolServer::initTestCase()
{
    QVERIFY(dir_.isValid());
    folder_ = dir_.filePath(QStringLiteral("school"));
    copySample(folder_);
    // Things the server must never hand out.
    writeBytes(dir_.filePath(QStringLiteral("secret.txt")), "SECRET-OUTSIDE");
    writeBytes(folder_ + QStringLiteral("/server.ini"), "[server]\npassword=SECRET-CONFIG\n");
    writeBytes(folder_ + QStringLiteral("/zvonok/.hidden.ini"), "SECRET-HIDDEN");
    QVERIFY(QFile::link(dir_.filePath(QStringLiteral("secret.txt")), folder_ + QStringLiteral("/zvonok/link.ini")));
    QVERIFY(QFile::link(dir_.path(), folder_ + QStringLiteral("/menu/up")));
    QVERIFY2(server_.start(folder_, kUser, kPassword), server_.errorOutput().constData());
}

void TestSchoolServer::greetingCarriesPortAndCredentials()
{
    ServerLink link;
    const std::optional<ServerAnswer> answer = greet(link, server_.tcpPort());
    QVERIFY(answer);
    QCOMPARE(answer->port_HTTP, server_.httpPortText());
    QCOMPARE(answer->login_HTTP, kUser);
    QCOMPARE(answer->pas_HTTP, kPassword);
    // The link stays open for the client to close; a second greeting is answered again.
    QVERIFY(link.isConnected());
    QVERIFY(link.writeLine(ServerLink::greeting()));
    std::optional<ServerAnswer> again;
    QVERIFY(QTest::qWaitFor([&] { return (again = link.takeAnswer()).has_value(); }, 3000));
    QCOMPARE(again->port_HTTP, server_.httpPortText());
    link.disconnectFromServer();
    QVERIFY(!link.isConnected());
}

void TestSchoolServer::servesTheFolderInItsCodePage()
{
    const QString port = server_.httpPortText();
    const QString list = http_.ZaprosHTTP(urlSpisok(kLocal, port), kUser, kPassword);
    QCOMPARE(list, decodeText(readBytes(folder_ + QStringLiteral("/zvonok/spisok.ini")), kCodepage));
    QVERIFY(list.contains(QStringLiteral("\r\nС классным часом\r\n")));

    const QString scheme = http_.ZaprosHTTP(urlShema(kLocal, port, QStringLiteral("С классным часом")), kUser, kPassword);
    QVERIFY2(scheme.startsWith(QStringLiteral("8:30:9:00:30:10:")), qPrintable(scheme.left(40)));
    const QString rooms = http_.ZaprosHTTP(urlKab(kLocal, port), kUser, kPassword);
    QVERIFY(rooms.endsWith(QStringLiteral("/Спортзал/Актовый зал/")));
    const QString timetable = http_.ZaprosHTTP(urlRasp(kLocal, port, QStringLiteral("01.09.2025")), kUser, kPassword);
    QVERIFY(timetable.startsWith(QStringLiteral("rasp||МБОУ «Средняя школа № 1»||4||4||5А$5Б$6А$7А$||")));
    const QString menu = http_.ZaprosHTTP(urlMenu(kLocal, port, QStringLiteral("01.09.2025")), kUser, kPassword);
    QVERIFY(menu.contains(QStringLiteral("Каша овсяная")));
}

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

void TestSchoolServer::wrongCredentialsGet401_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("none") << QByteArray();
    QTest::newRow("wrong password") << basicAuthorization(kUser, QStringLiteral("p@ss w0rD"));
    QTest::newRow("wrong user") << basicAuthorization(QStringLiteral("uchite1"), kPassword);
    QTest::newRow("empty credentials") << basicAuthorization(QString(), QString());
    QTest::newRow("password as prefix") << basicAuthorization(kUser, QStringLiteral("p@ss w0rd!"));
    QTest::newRow("not base64") << QByteArray("Basic ###");
    QTest::newRow("other scheme") << QByteArray("Bearer ") + goodAuthorization().mid(6);
}

void TestSchoolServer::wrongCredentialsGet401()
{
    QFETCH(QByteArray, authorization);
    const QByteArray raw = rawHttpGet(server_.httpPort(), "/zvonok/spisok.ini", authorization);
    QCOMPARE(statusOf(raw), 401);
    QVERIFY(!raw.contains("---"));
}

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
    QTest::newRow("NUL") << QByteArray("/zvonok/spisok.ini%00.txt");
    QTest::newRow("link to a file outside") << QByteArray("/zvonok/link.ini");
    QTest::newRow("link to a folder outside") << QByteArray("/menu/up/secret.txt");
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
    QVERIFY2(status == 403 || status == 404 || status == 400, raw.left(200).constData());
    QVERIFY2(!raw.contains("SECRET"), raw.constData());
    QVERIFY(!raw.contains("root:"));
}

void TestSchoolServer::missingFileIsEmpty()
{
    const QString port = server_.httpPortText();
    QCOMPARE(statusOf(rawHttpGet(server_.httpPort(), "/raspisanie/31.12.2030.ini2", goodAuthorization())), 404);
    QCOMPARE(http_.ZaprosHTTP(urlRasp(kLocal, port, QStringLiteral("31.12.2030")), kUser, kPassword), QString());
    QCOMPARE(http_.ZaprosHTTP(urlSpisok(kLocal, port), kUser, QStringLiteral("wrong")), QString());
}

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
}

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
}

void TestSchoolServer::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QStringList all{"--folder", folder_, "--tcp-port", "0", "--http-port", "0", "--listen", "127.0.0.1"};
    all += arguments; // later options win
    QProcess process;
    process.start(QStringLiteral(UROKOMER_SERVER), all);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(!process.readAllStandardError().isEmpty());
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestSchoolServer::linkRefusesBadPortsAndReportsUnreachable_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("expected");
    const int bad = int(ServerLink::Connect::BadPort);
    QTest::newRow("empty") << "" << bad;
    QTest::newRow("letters") << "80a" << bad;
    QTest::newRow("too big") << "65536" << bad;
    QTest::newRow("negative") << "-1" << bad;
    QTest::newRow("space") << " 80" << bad;
    quint16 closedPort = 0;
    {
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
    QTEST(int(link.connectTo(kLocal, port, 400, &error)), "expected");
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
            greeting += socket->readAll();
            if (!greeting.endsWith("\r\n"))
                return;
            socket->write("hello\r\n");
            QTimer::singleShot(300, socket, [socket] { socket->write("conec$90"); });
            QTimer::singleShot(600, socket, [socket] { socket->write("91$$$$$$$u$p$$"); });
        });
    });
    ServerLink link;
    QString error;
    QCOMPARE(link.connectTo(kLocal, QString::number(server.serverPort()), 400, &error), ServerLink::Connect::Connected);
    QVERIFY(link.writeLine(ServerLink::greeting()));
    std::optional<ServerAnswer> answer;
    int polls = 0;
    QVERIFY(QTest::qWaitFor([&] { ++polls; return (answer = link.takeAnswer()).has_value(); }, 3000));
    QCOMPARE(greeting, QByteArray("conecZvon\r\n"));
    QCOMPARE(answer->port_HTTP, QStringLiteral("9091"));
    QCOMPARE(answer->login_HTTP, QStringLiteral("u"));
    QCOMPARE(answer->pas_HTTP, QStringLiteral("p"));
    QVERIFY(polls > 1);
    QVERIFY(link.isConnected()); // the noise did not close the link
}

// The whole road: greeting, list, schemes, into a fresh program folder. Names that are not
// plain file names are skipped, and nothing lands outside "server/".
void TestSchoolServer::downloadSkipsHostileNames()
{
    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("served"));
    const QByteArray list = encodeText(QStringLiteral(
        "Уроки закончились.\r\n\r\n---\r\n\r\nУроки еще не начались. Ожидайте.\r\n---\r\n"
        "Основное\r\n..\r\na/b\r\nc:x\r\nspisok\r\na\\b\r\n.\r\n../evil\r\nНет на сервере\r\nСокращенное\r\n"
        "Двенадцатая\r\n"), kCodepage);
    writeBytes(served + QStringLiteral("/zvonok/spisok.ini"), list);
    for (const char *name : {"Основное", "Сокращенное", "Двенадцатая", "a/b", "c:x", "../evil"})
        writeBytes(served + QStringLiteral("/zvonok/") + QString::fromUtf8(name) + QStringLiteral(".ini"),
                   encodeText(QStringLiteral("scheme %1\r\n").arg(QString::fromUtf8(name)), kCodepage));
    SchoolServerProcess school;
    QVERIFY2(school.start(served, kUser, kPassword), school.errorOutput().constData());
    const QStringList servedFiles = filesBelow(dir.path());

    ServerLink link;
    const std::optional<ServerAnswer> answer = greet(link, school.tcpPort());
    QVERIFY(answer);
    link.disconnectFromServer();

    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    HttpDownloader http;
    ScheduleDownload download(program + QStringLiteral("/server"), kCodepage, kLocal, answer->port_HTTP,
                              [&](const QString &url) { return http.ZaprosHTTP(url, answer->login_HTTP, answer->pas_HTTP); });
    const ScheduleDownload::Report report = download.downloadAll();

    QCOMPARE(report.list.result, ScheduleDownload::Result::Stored);
    QCOMPARE(report.names, (QStringList{"Основное", "Нет на сервере", "Сокращенное"}));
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
    // A scheme the server does not have (404) is stored empty.
    QCOMPARE(readBytes(program + QStringLiteral("/server/Нет на сервере.ini")), QByteArray("\r\n"));
}

void TestSchoolServer::failedDownloadKeepsEarlierFiles()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("server"));
    writeBytes(folder + QStringLiteral("/spisok.ini"), "old list\r\n");
    writeBytes(folder + QStringLiteral("/Основное.ini"), "old scheme\r\n");
    QStringList asked;
    ScheduleDownload failing(folder, kCodepage, kLocal, QStringLiteral("8080"), [&](const QString &url) {
        asked << url;
        return kHttpError;
    });
    QCOMPARE(failing.downloadList().result, ScheduleDownload::Result::NotFetched);
    QCOMPARE(failing.downloadScheme(QStringLiteral("Основное")).result, ScheduleDownload::Result::NotFetched);
    QCOMPARE(failing.downloadScheme(QStringLiteral("../spisok")).result, ScheduleDownload::Result::Skipped);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(readBytes(folder + QStringLiteral("/spisok.ini")), QByteArray("old list\r\n"));
    QCOMPARE(readBytes(folder + QStringLiteral("/Основное.ini")), QByteArray("old scheme\r\n"));

    // A folder that cannot hold files (it is a file): the failure is reported.
    ScheduleDownload blocked(folder + QStringLiteral("/spisok.ini"), kCodepage, kLocal, QStringLiteral("8080"),
                             [](const QString &) { return QStringLiteral("new"); });
    const ScheduleDownload::Step step = blocked.downloadScheme(QStringLiteral("Основное"));
    QCOMPARE(step.result, ScheduleDownload::Result::WriteFailed);
    QVERIFY(!step.error.isEmpty());

    // The writer itself refuses names that would leave the folder.
    QString error;
    QVERIFY(!SaveWeb(folder, QStringLiteral("../escaped"), QStringLiteral("x"), kCodepage, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escaped.ini"))));
}

int runSchoolServerTests(int argc, char **argv)
{
    TestSchoolServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_school_server.moc"
