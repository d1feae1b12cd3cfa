#include "school_server/greeting_server.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <memory>

namespace {

constexpr int kAcceptAgainMs = 100;
constexpr qsizetype kLongestLine = 256;
// Unread input kept per client: past it the socket stops reading and TCP holds the client back.
constexpr qint64 kReadBufferBytes = 16 * 1024;
// Answers a client has not taken yet; a client that greets on without reading is cut off.
constexpr qint64 kMostUnsentBytes = 64 * 1024;
// Greetings logged per connection; the rest are counted and logged once when it closes.
constexpr int kLoggedGreetings = 3;

// The client's address, an IPv4 client seen through an IPv6 socket in its IPv4 form.
std::string hostOf(const QTcpSocket &socket)
{
    bool ok = false;
    const quint32 v4 = socket.peerAddress().toIPv4Address(&ok);
    return (ok ? QHostAddress(v4) : socket.peerAddress()).toString().toStdString();
}

} // namespace

GreetingServer::GreetingServer(const ServerOptions &options, quint16 httpPort, HostLog &log)
    : options_(options), answer_(answer(httpPort, options.user, options.password)), log_(log),
      gate_(std::size_t(options.perHostConnections), std::size_t(options.connections))
{
    acceptAgain_.setSingleShot(true);
    acceptAgain_.setInterval(kAcceptAgainMs);
    QObject::connect(&acceptAgain_, &QTimer::timeout, &server_, [this] { accepting_->setEnabled(true); });
}

QByteArray GreetingServer::answer(quint16 httpPort, const QString &user, const QString &password)
{
    const QByteArray end("$");
    QByteArray text = QByteArrayLiteral("conec") + end;   // field 1
    text += QByteArray::number(httpPort) + end;            // field 2
    for (int field = 3; field <= 8; ++field)
        text += end;
    text += user.toLatin1() + end;                         // field 9
    text += password.toLatin1() + end;                     // field 10
    text += end;                                           // field 11
    return text;
}

bool GreetingServer::listen(QString *error)
{
    // A whole school greets at the same instant at the start of the day.
    server_.setListenBacklogSize(1024);
    server_.setMaxPendingConnections(1024);
    if (!server_.listen(QHostAddress(options_.listen), options_.tcpPort)) {
        *error = server_.errorString();
        return false;
    }
    // The listening socket's own accepting is paused for good: out of file handles, it tries
    // again at once and spins a core for as long as that lasts. Connections are taken here.
    server_.pauseAccepting();
    accepting_ = new QSocketNotifier(server_.socketDescriptor(), QSocketNotifier::Read, &server_);
    QObject::connect(accepting_, &QSocketNotifier::activated, &server_, [this] { acceptConnections(); });
    return true;
}

void GreetingServer::acceptConnections()
{
    for (;;) {
        const int descriptor = ::accept4(int(server_.socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                waitForFiles();
            return; // EAGAIN: every waiting connection is taken
        }
        outOfFiles_ = false;
        auto *socket = new QTcpSocket(&server_);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        admit(socket);
    }
}

// Out of file handles, the server stops accepting and tries again a moment later, once
// connections have closed: neither never nor at once. The admin is told once, not at every
// try.
void GreetingServer::waitForFiles()
{
    accepting_->setEnabled(false);
    acceptAgain_.start();
    if (outOfFiles_)
        return;
    outOfFiles_ = true;
    log_.write("server", "greeting port: out of file handles, new connections wait until others close");
}

void GreetingServer::admit(QTcpSocket *socket)
{
    const std::string peer = hostOf(*socket);
    const ConnectionGate::Admission admission
        = isAllowed(options_, socket->peerAddress())
        ? gate_.enter(peer, std::uintptr_t(socket), [](std::uintptr_t other) {
              // Later: aborting now would call back into the gate from its own lock.
              QMetaObject::invokeMethod(reinterpret_cast<QTcpSocket *>(other), &QTcpSocket::abort,
                                        Qt::QueuedConnection);
          })
        : ConnectionGate::Admission{};
    if (!admission.admitted) {
        log_.write(peer, "greeting from " + peer + " refused");
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (admission.evicted != 0)
        log_.write(peer, "greeting from " + peer + ": the newest connection of the busiest host cut off to make room");
    QObject::connect(socket, &QObject::destroyed, &server_,
                     [this, peer, ticket = admission.ticket] { gate_.leave(peer, ticket); });
    serve(socket);
}

void GreetingServer::serve(QTcpSocket *socket)
{
    socket->setReadBufferSize(kReadBufferBytes);
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    // A connection that watches for changes is held longer (by default): the program renews
    // its watch at every refresh, 25 minutes apart.
    const int idleMs = options_.idleSeconds * 1000;
    const int watchIdleMs = options_.watchIdleSeconds * 1000;
    idle->start(idleMs);
    QObject::connect(socket, &QObject::destroyed, &server_, [this, socket] { watching_.remove(socket); });
    const std::string peer = hostOf(*socket);
    auto greetings = std::make_shared<qint64>(0);
    QObject::connect(idle, &QTimer::timeout, socket, &QTcpSocket::disconnectFromHost);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, peer, greetings] {
        if (*greetings > kLoggedGreetings)
            log_.write(peer, "greeting from " + peer + ": " + std::to_string(*greetings) + " answered on one connection");
        socket->deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle, peer, greetings, idleMs,
                                                            watchIdleMs] {
        idle->start(watching_.contains(socket) ? watchIdleMs : idleMs);
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line != "conecZvon" && line != watchLine())
                continue;
            if (socket->bytesToWrite() > kMostUnsentBytes) {
                log_.write(peer, "greeting from " + peer + ": answers not read, cut off");
                socket->abort();
                return;
            }
            if (line == watchLine()) {
                startWatch(socket, peer);
                idle->start(watchIdleMs);
                continue;
            }
            socket->write(answer_);
            if (++*greetings <= kLoggedGreetings)
                log_.write(peer, "greeting from " + peer + " answered");
        }
        if (socket->bytesAvailable() > kLongestLine && !socket->canReadLine())
            socket->abort();
    });
}

void GreetingServer::startWatch(QTcpSocket *socket, const std::string &peer)
{
    if (!watching_.contains(socket)) {
        watching_.insert(socket);
        log_.write(peer, "greeting from " + peer + ": watches for changes");
    }
    socket->write(watchingLine() + "\r\n");
}

void GreetingServer::tellChanged(const QByteArray &folder)
{
    const QByteArray notice = changedLine(folder) + "\r\n";
    // A copy: cutting a client off removes it from the set.
    const QSet<QTcpSocket *> watching = watching_;
    for (QTcpSocket *socket : watching) {
        if (socket->bytesToWrite() > kMostUnsentBytes) {
            socket->abort();
            continue;
        }
        socket->write(notice);
    }
}
