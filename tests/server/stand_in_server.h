#pragma once

// A stand-in HTTP server for the tests of the request itself: it accepts connections on a
// free loopback port, records the head of the first request, and then answers with fixed
// raw bytes, after a delay, piece by piece, or not at all; it closes the connection with the
// answer or a moment after it. It runs on the test's own thread,
// so it only works while the code under test runs an event loop.

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// The value of header `name` in an HTTP head (request or answer), "" when it is not there.
inline QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    const QByteArray lines = head.left(head.indexOf("\r\n\r\n"));
    for (const QByteArray &line : lines.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

class StandInServer final {
public:
    enum class Then { Answer, AnswerThenCloseLater, CloseAtOnce, SaySomethingForever, StaySilent };

    explicit StandInServer(QByteArray response, Then then = Then::Answer, int delayMs = 0)
        : response_(std::move(response)), then_(then), delayMs_(delayMs)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    // The request line and headers of the first request, up to the empty line.
    const QByteArray &requestHead() const { return head_; }
    QByteArray header(const QByteArray &name) const { return headerValue(head_ + "\r\n", name); }

private:
    void accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        received_ += socket->readAll();
        const qsizetype end = received_.indexOf("\r\n\r\n");
        if (end < 0 || answered_)
            return;
        answered_ = true;
        if (head_.isEmpty())
            head_ = received_.left(end + 2);
        if (then_ == Then::StaySilent)
            return;
        if (then_ == Then::CloseAtOnce) {
            socket->close();
            return;
        }
        if (then_ == Then::SaySomethingForever) {
            socket->write(response_);
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(100);
            return;
        }
        if (then_ == Then::AnswerThenCloseLater) {
            // The client has read the answer by the time the close comes, apart from it.
            socket->write(response_);
            QTimer::singleShot(20, socket, [socket] { socket->disconnectFromHost(); });
            return;
        }
        QTimer::singleShot(delayMs_, socket, [this, socket] {
            socket->write(response_);
            socket->disconnectFromHost(); // sends what is written, then closes
        });
    }

    QTcpServer server_;
    QByteArray response_;
    Then then_;
    int delayMs_;
    QByteArray received_;
    QByteArray head_;
    bool answered_ = false;
};
