// Reference school server for the bell clock. It answers the greeting "conecZvon" on its TCP
// port with the HTTP port and credentials, and serves one folder over HTTP to clients that
// send those credentials (Basic authentication):
//   zvonok/spisok.ini, zvonok/<scheme>.ini   bell scheme list and schemes
//   zvonok/calendar.ini   the school calendar, when the folder has one
//   raspisanie/<date>.ini2, raspisanie/kab.ini   timetables and the room list
//   menu/<date>.ini   canteen menu pages (HTML)
// and answers "/time" with its clock, in milliseconds since the epoch, to anyone it lets in:
// the time is no secret, and nginx's "return" (tools/nginx-school.conf) answers it before
// asking for credentials, so both servers follow the same rule.
// A client that sends "watchZvon" on the TCP port is told "changed <folder>" whenever one of
// the three folders changes (see GreetingServer).
// The PCs report to it after each bell and download (GET /report?..., with the same
// credentials), and the admin sees the last report of each PC on /status, behind a login of
// its own.
// Run with --help for the options. Once both ports are open it prints
//   tcp-port <port>
//   http-port <port>
// on stdout, so a caller that asked for port 0 learns the ports chosen.

#include "school_server/folder_watch.h"
#include "school_server/greeting_server.h"
#include "school_server/guarded_http_server.h"
#include "school_server/host_log.h"
#include "school_server/pc_report_file.h"
#include "school_server/pc_reports.h"
#include "school_server/served_files.h"
#include "school_server/server_options.h"
#include "school_server/worker_pool.h"

#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// What one client may hold: a thread while its connection is open (within the per-host and
// total bounds of the options), for at most these times without a byte moving, the head of
// a request within the options' deadline and the answer within kAnswerDeadline.
constexpr time_t kReadTimeoutS = 2;
constexpr time_t kWriteTimeoutS = 2;
constexpr time_t kKeepAliveTimeoutS = 2;
constexpr auto kAnswerDeadline = std::chrono::seconds(60);
constexpr int kListenQueue = 1024;
// Threads beyond the open connections, for the ones being refused at the door.
constexpr std::size_t kDoorWorkers = 16;
constexpr std::size_t kFirstWorkers = 8;
// A worker beyond the first that had nothing to do for this long ends.
constexpr auto kIdleWorkerEnd = std::chrono::seconds(20);
// Memory arenas of the allocator: one per thread would keep what a burst of threads took.
constexpr int kMallocArenas = 2;
// The status page reloads itself this often.
constexpr int kStatusRefreshSeconds = 30;

// Every connection holds a file, on each port, and every request opens one more; the usual
// soft limit of 1024 open files would refuse connections before the bounds are reached.
void raiseOpenFileLimit(const ServerOptions &options)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = 4 * rlim_t(options.connections) + 256;
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

int fail(const QString &message)
{
    std::fprintf(stderr, "urokomer-server: %s\n", qPrintable(message));
    return 2;
}

// Compares the digests of both without stopping at the first difference, so the time taken
// tells nothing of the expected bytes, not even their length.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    const QByteArray x = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    return diff == 0;
}

bool hasCredentials(const httplib::Request &request, const QByteArray &expected)
{
    const QByteArray header = QByteArray::fromStdString(request.get_header_value("Authorization")).trimmed();
    const qsizetype space = header.indexOf(' ');
    if (space < 0 || header.left(space).toLower() != "basic")
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(header.mid(space + 1).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded && sameBytes(*decoded, expected);
}

void answerText(httplib::Response &response, int status, const char *text)
{
    response.status = status;
    response.set_content(text, "text/plain; charset=utf-8");
}

void askForLogin(httplib::Response &response, const char *realm)
{
    response.set_header("WWW-Authenticate", std::string("Basic realm=\"") + realm + "\", charset=\"UTF-8\"");
    answerText(response, 401, "Unauthorized\n");
}

// The PCs' reports and the page that shows them.
struct StatusParts final {
    PcReports &reports;
    PcReportFile *file; // nothing: the reports are kept in memory only
};

// The HTTP side: every request goes through one handler that checks the peer, the method,
// the credentials and the path, in that order.
class FileServer final {
public:
    FileServer(const ServerOptions &options, QString root, HostLog &hostLog, StatusParts status)
        : options_(options), root_(std::move(root)),
          credentials_((options.user + QLatin1Char(':') + options.password).toUtf8()),
          statusCredentials_(options.statusUser.isEmpty()
                                 ? QByteArray()
                                 : (options.statusUser + QLatin1Char(':') + options.statusPassword).toUtf8()),
          status_(status), log_(hostLog),
          server_(GuardedHttpServer::Limits{std::size_t(options.perHostConnections), std::size_t(options.connections),
                                            std::chrono::seconds(options.headSeconds), kAnswerDeadline},
                  hostLog)
    {
        server_.set_payload_max_length(64 * 1024);
        const std::size_t mostWorkers = std::size_t(options.connections) + kDoorWorkers;
        server_.new_task_queue = [mostWorkers] {
            return new WorkerPool(mostWorkers, kFirstWorkers, kIdleWorkerEnd);
        };
        server_.set_read_timeout(kReadTimeoutS);
        server_.set_write_timeout(kWriteTimeoutS);
        server_.set_keep_alive_timeout(kKeepAliveTimeoutS);
        server_.set_socket_options([this](socket_t socket) {
            // Another server may not share the port, but a restart finds it free at once.
            int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listening_ = socket;
        });
        server_.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
            handle(request, response);
            log(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    }

    // The port bound, or -1.
    int bind()
    {
        const std::string host = options_.listen.toStdString();
        const int port = options_.httpPort == 0 ? server_.bind_to_any_port(host)
                                                : (server_.bind_to_port(host, options_.httpPort) ? options_.httpPort : -1);
        // The library listens with a queue of 5 connections: when the whole school starts at
        // once, the rest of the connections were dropped and came again a second later.
        if (port > 0 && listening_ >= 0)
            ::listen(listening_, kListenQueue);
        return port;
    }
    void run() { server_.listen_after_bind(); }
    void stop() { server_.stop(); }

private:
    void handle(const httplib::Request &request, httplib::Response &response) const
    {
        if (!isAllowed(options_, QHostAddress(QString::fromStdString(request.remote_addr))))
            return answerText(response, 403, "Forbidden\n");
        if (request.method != "GET" && request.method != "HEAD")
            return answerText(response, 405, "Method not allowed\n");
        if (request.path == "/time")
            return answerTime(response);
        if (request.path == "/status")
            return serveStatus(request, response);
        if (!hasCredentials(request, credentials_))
            return askForLogin(response, "urokomer");
        if (request.path == "/report")
            return takeReport(request, response);
        const ServedFile file = findServedFile(root_, QByteArray::fromStdString(request.path));
        if (file.status == 403)
            return answerText(response, 403, "Forbidden\n");
        if (file.status != 200)
            return answerText(response, 404, "Not found\n");
        // The file is there: not opening or not reading it is the server's trouble of the
        // moment (no file handles left, a read error), never "no such file".
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly))
            return answerText(response, 503, "Service unavailable\n");
        auto bytes = std::make_shared<QByteArray>(in.readAll());
        if (in.error() != QFileDevice::NoError || bytes->size() != in.size())
            return answerText(response, 503, "Service unavailable\n");
        serveBytes(response, std::move(bytes), (file.mimeType + "; charset=" + options_.charset.toLatin1()).toStdString());
    }

    // Read as late as possible: the client takes the time the answer left for the time it
    // tells. Never cached: a stale clock is a wrong clock.
    static void answerTime(httplib::Response &response)
    {
        response.status = 200;
        response.set_header("Cache-Control", "no-store");
        response.set_content(std::to_string(QDateTime::currentMSecsSinceEpoch()), "text/plain");
    }

    // The page of the PCs' last reports, for the admin's login only.
    void serveStatus(const httplib::Request &request, httplib::Response &response) const
    {
        if (statusCredentials_.isEmpty())
            return answerText(response, 404, "Not found: the status page is off (status-user, status-password)\n");
        if (!hasCredentials(request, statusCredentials_))
            return askForLogin(response, "urokomer-status");
        const QDateTime now = QDateTime::currentDateTime();
        response.status = 200;
        // Nothing on the page runs or loads anything: it reloads itself by its meta refresh.
        response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Cache-Control", "no-store");
        response.set_content(statusPage(status_.reports.all(), now, kStatusRefreshSeconds).toStdString(),
                             "text/html; charset=utf-8");
    }

    void takeReport(const httplib::Request &request, httplib::Response &response) const
    {
        const std::size_t question = request.target.find('?');
        const QByteArray query = question == std::string::npos
            ? QByteArray()
            : QByteArray::fromStdString(request.target.substr(question + 1));
        QString error;
        switch (status_.reports.take(QString::fromStdString(request.remote_addr), query,
                                     QDateTime::currentDateTime(), &error)) {
        case PcReports::Outcome::Stored:
            if (status_.file)
                status_.file->changed();
            return answerText(response, 200, "Stored\n");
        case PcReports::Outcome::Malformed:
            response.status = 400;
            return response.set_content((QStringLiteral("Bad report: ") + error + QLatin1Char('\n')).toStdString(),
                                        "text/plain; charset=utf-8");
        case PcReports::Outcome::TooLarge:
            return answerText(response, 414, "Report too large\n");
        case PcReports::Outcome::TooOften:
            return answerText(response, 429, "Too many reports\n");
        }
    }

    // The file as it is, with its length: the library compresses only bodies it holds
    // itself or sends in chunks, and compressing a page of a megabyte on the fly took longer
    // than a client waits between two pieces of an answer.
    static void serveBytes(httplib::Response &response, std::shared_ptr<QByteArray> bytes,
                           const std::string &contentType)
    {
        response.status = 200;
        if (bytes->isEmpty()) {
            // The library takes a provider of length 0 for no provider at all.
            response.set_content(std::string(), contentType);
            return;
        }
        const auto size = std::size_t(bytes->size());
        response.set_content_provider(size, contentType,
                                      [bytes](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                          return sink.write(bytes->constData() + offset, length);
                                      });
    }

    void log(const httplib::Request &request, const httplib::Response &response) const
    {
        // The path percent-encoded, so that no control character of a request reaches the terminal.
        const QByteArray path = QByteArray::fromStdString(request.path).toPercentEncoding("/");
        const QByteArray line = request.remote_addr.c_str() + QByteArray(" ")
            + QByteArray::fromStdString(request.method).toPercentEncoding() + ' ' + path + " -> "
            + QByteArray::number(response.status);
        log_.write(request.remote_addr, line.toStdString());
    }

    const ServerOptions &options_;
    const QString root_;
    const QByteArray credentials_;
    const QByteArray statusCredentials_; // empty: no status page
    StatusParts status_;
    HostLog &log_;
    socket_t listening_ = -1;
    GuardedHttpServer server_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("urokomer-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(UROKOMER_VERSION));
    mallopt(M_ARENA_MAX, kMallocArenas);
    QString error;
    QString help;
    const std::optional<ServerOptions> options = parseServerOptions(app.arguments(), &error, &help);
    if (!options) {
        if (!help.isEmpty()) {
            std::fputs(qPrintable(help), stdout);
            return 0;
        }
        return fail(error);
    }
    if (options->checkOnly) {
        std::printf("urokomer-server: the settings are right\n");
        return 0;
    }
    raiseOpenFileLimit(*options);
    const QString root = QDir(options->folder).canonicalPath();
    HostLog log;
    QTimer minutes;
    QObject::connect(&minutes, &QTimer::timeout, &minutes, [&log] { log.flushMinutes(); });
    minutes.start(1000);

    PcReports reports;
    std::unique_ptr<PcReportFile> reportFile;
    if (!options->stateFolder.isEmpty()) {
        reportFile = std::make_unique<PcReportFile>(reports, options->stateFolder);
        reportFile->load();
    }

    // The files over HTTP, here or by another web server beside this one.
    std::unique_ptr<FileServer> files;
    int httpPort = options->webServerPort;
    if (httpPort == 0) {
        files = std::make_unique<FileServer>(*options, root, log, StatusParts{reports, reportFile.get()});
        httpPort = files->bind();
        if (httpPort <= 0)
            return fail(QStringLiteral("cannot listen for HTTP on %1 port %2").arg(options->listen).arg(options->httpPort));
    }

    GreetingServer greeting(*options, quint16(httpPort), log);
    if (!greeting.listen(&error))
        return fail(QStringLiteral("cannot listen for the greeting on %1 port %2: %3")
                        .arg(options->listen).arg(options->tcpPort).arg(error));

    // Watching clients are told within a second when a served folder changes.
    FolderWatch watch(root);
    if (watch.start(&error))
        QObject::connect(&watch, &FolderWatch::changed, &watch,
                         [&greeting](const QByteArray &folder) { greeting.tellChanged(folder); });
    else
        std::fprintf(stderr, "urokomer-server: changes in %s are not told: %s\n", qPrintable(root), qPrintable(error));

    std::thread httpThread;
    if (files)
        httpThread = std::thread([&files] { files->run(); });
    std::printf("tcp-port %u\nhttp-port %d\n", unsigned(greeting.port()), httpPort);
    std::fflush(stdout);
    if (files)
        std::fprintf(stderr, "serving %s\n", qPrintable(root));
    else
        std::fprintf(stderr, "greeting only: the files are served on port %d by another web server\n", httpPort);
    if (options->user.isEmpty() && options->password.isEmpty())
        std::fprintf(stderr, "urokomer-server: no --user and --password: any client gets in with empty credentials\n");

    const int code = app.exec();
    if (files) {
        files->stop();
        httpThread.join();
    }
    if (reportFile)
        reportFile->flush();
    log.flushAll();
    return code;
}
