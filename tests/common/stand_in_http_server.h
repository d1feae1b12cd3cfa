#pragma once

// A stand-in HTTP server for the tests: it listens on a free loopback port and answers every
// request by its path. A path gets a canned text (status 200, UTF-8), raw bytes of any kind
// (another status, a Content-Length that lies, a chunked body, no HTTP at all), or a way of
// misbehaving: a delay, a close before any answer, an endless trickle, silence. A path without
// an answer of its own gets the server's default answer, "404 Not Found" unless the server was
// made with another; either can be held back a while. It records the paths asked for and the
// head of the first request. It runs on the test's own thread, so it only works while the code
// under test runs an event loop.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <utility>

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

class StandInHttpServer final {
public:
    // What the server does once a request's head has come.
    enum class Then {
        Answer,               // writes the answer (after the delay) and closes
        AnswerThenCloseLater, // writes the answer and closes a moment later, apart from it
        CloseAtOnce,          // closes without a word
        SaySomethingForever,  // writes the answer, then one byte every 100 ms, never closing
        StaySilent,           // keeps the connection open and says nothing
    };

    // Every path answers "404 Not Found" until it is given an answer of its own.
    StandInHttpServer()
        : StandInHttpServer("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    {
    }

    // Every path answers with the raw bytes of `response`, as `then` says, `delayMs` after the
    // request (the delay is for Then::Answer).
    explicit StandInHttpServer(QByteArray response, Then then = Then::Answer, int delayMs = 0)
        : defaultAnswer_{std::move(response), then, delayMs}
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    // A whole answer: status 200 with `body` in UTF-8.
    static QByteArray textAnswer(const QString &body)
    {
        const QByteArray bytes = body.toUtf8();
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes;
    }

    // `path` (as sent, e.g. "/raspisanie/21.12.2026.ini2") answers 200 with `body` in UTF-8.
    void set(const QString &path, const QString &body) { answer(path, textAnswer(body)); }
    // `path` answers with the raw bytes of `response`, as `then` says.
    void answer(const QString &path, QByteArray response, Then then = Then::Answer, int delayMs = 0)
    {
        answers_[path] = Answer{std::move(response), then, delayMs};
    }
    // Requests for `path` get no answer: the connection is closed at once.
    void fail(const QString &path) { answer(path, QByteArray(), Then::CloseAtOnce); }
    // `path` gets the default answer again.
    void remove(const QString &path) { answers_.remove(path); }
    // The answer for `path`, its own or the default, is held back `ms` milliseconds (one that
    // closes at once, trickles or stays silent does so at once).
    void delay(const QString &path, int ms) { delays_[path] = ms; }

    // Paths asked for, in order, percent-decoded.
    const QStringList &requests() const { return requests_; }
    // The request line and headers of the first request, up to the empty line.
    const QByteArray &requestHead() const { return firstHead_; }
    QByteArray header(const QByteArray &name) const { return headerValue(firstHead_ + "\r\n", name); }

private:
    struct Answer {
        QByteArray response;
        Then then;
        int delayMs;
    };

    void accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received = QByteArray()]() mutable {
                received += socket->readAll();
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (end >= 0)
                    take(socket, received.left(end + 2));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // The request's head is whole: the connection hears no more requests and gets its answer.
    void take(QTcpSocket *socket, const QByteArray &head)
    {
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        if (firstHead_.isEmpty())
            firstHead_ = head;
        const QString path = QUrl::fromPercentEncoding(head.left(head.indexOf("\r\n")).split(' ').value(1));
        requests_ << path;
        Answer answer = answers_.value(path, defaultAnswer_);
        answer.delayMs = delays_.value(path, answer.delayMs);
        respond(socket, answer);
    }

    static void respond(QTcpSocket *socket, const Answer &answer)
    {
        switch (answer.then) {
        case Then::StaySilent:
            return;
        case Then::CloseAtOnce:
            socket->abort();
            return;
        case Then::SaySomethingForever: {
            socket->write(answer.response);
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(100);
            return;
        }
        case Then::AnswerThenCloseLater:
            // The client has read the answer by the time the close comes, apart from it.
            socket->write(answer.response);
            QTimer::singleShot(20, socket, [socket] { socket->disconnectFromHost(); });
            return;
        case Then::Answer:
            QTimer::singleShot(answer.delayMs, socket, [socket, response = answer.response] {
                socket->write(response);
                socket->disconnectFromHost(); // sends what is written, then closes
            });
            return;
        }
    }

    QTcpServer server_;
    Answer defaultAnswer_;
    QHash<QString, Answer> answers_;
    QHash<QString, int> delays_;
    QStringList requests_;
    QByteArray firstHead_;
};
