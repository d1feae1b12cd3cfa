#include "school_server/greeting_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int kIdleMs = 10 * 60 * 1000;
constexpr qsizetype kLongestLine = 256;
// Unread input kept per client: past it the socket stops reading and TCP holds the client back.
constexpr qint64 kReadBufferBytes = 16 * 1024;
// Answers a client has not taken yet; a client that greets on without reading is cut off.
constexpr qint64 kMostUnsentBytes = 64 * 1024;
// Greetings logged per connection; the rest are counted and logged once when it closes.
constexpr int kLoggedGreetings = 3;

} // namespace

GreetingServer::GreetingServer(const ServerOptions &options, quint16 httpPort)
    : options_(options), answer_(answer(httpPort, options.user, options.password))
{
    QObject::connect(&server_, &QTcpServer::newConnection, &server_,
                     [this] { acceptConnections(); });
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
    return true;
}

void GreetingServer::acceptConnections()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        if (!isAllowed(options_, socket->peerAddress())) {
            std::fprintf(stderr, "greeting from %s refused\n", qPrintable(socket->peerAddress().toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void GreetingServer::serve(QTcpSocket *socket)
{
    socket->setReadBufferSize(kReadBufferBytes);
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(kIdleMs);
    const QString peer = socket->peerAddress().toString();
    auto greetings = std::make_shared<qint64>(0);
    QObject::connect(idle, &QTimer::timeout, socket, &QTcpSocket::disconnectFromHost);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, peer, greetings] {
        if (*greetings > kLoggedGreetings)
            std::fprintf(stderr, "greeting from %s: %lld answered on one connection\n", qPrintable(peer),
                         static_cast<long long>(*greetings));
        socket->deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle, peer, greetings] {
        idle->start(kIdleMs);
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line != "conecZvon")
                continue;
            if (socket->bytesToWrite() > kMostUnsentBytes) {
                std::fprintf(stderr, "greeting from %s: answers not read, cut off\n", qPrintable(peer));
                socket->abort();
                return;
            }
            socket->write(answer_);
            if (++*greetings <= kLoggedGreetings)
                std::fprintf(stderr, "greeting from %s answered\n", qPrintable(peer));
        }
        if (socket->bytesAvailable() > kLongestLine && !socket->canReadLine())
            socket->abort();
    });
}
