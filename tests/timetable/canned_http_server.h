#pragma once

// A school server stand-in for the timetable window's tests: it listens on a free loopback
// port and answers every GET with the body set for its path (status 200, UTF-8), with 404
// when none is set, or by closing the connection for a path set to fail, at once or after the
// delay set for its path, and records the paths asked for. It runs on the test's own thread, which
// the HTTP request's wait keeps serving.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class CannedHttpServer final {
public:
    CannedHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }

    QString port() const { return QString::number(server_.serverPort()); }

    // The answer for `path` (as sent, e.g. "/raspisanie/21.12.2026.ini2").
    void set(const QString &path, const QString &body) { bodies_[path] = body.toUtf8(); }
    void remove(const QString &path) { bodies_.remove(path); }
    // Requests for `path` get no answer: the connection is closed at once.
    void fail(const QString &path) { failing_ << path; }
    // The answer for `path` is held back `ms` milliseconds.
    void delay(const QString &path, int ms) { delays_[path] = ms; }

    // Paths asked for, in order, percent-decoded.
    QStringList requests;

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
        QByteArray &received = pending_[socket];
        received += socket->readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
        pending_.remove(socket);
        const QString path = QUrl::fromPercentEncoding(requestLine.value(1));
        requests << path;
        if (failing_.contains(path)) {
            socket->abort();
            return;
        }
        const auto body = bodies_.constFind(path);
        QByteArray response;
        if (body == bodies_.cend()) {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                + QByteArray::number(body->size()) + "\r\nConnection: close\r\n\r\n" + *body;
        }
        QTimer::singleShot(delays_.value(path), socket, [socket, response] {
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QHash<QString, QByteArray> bodies_;
    QStringList failing_;
    QHash<QString, int> delays_;
    QHash<QTcpSocket *, QByteArray> pending_;
};
