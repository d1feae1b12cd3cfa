#pragma once

// A stand-in HTTP server for the tests: it listens on a free loopback port and answers every
// request by its path. A path gets a canned text (status 200, UTF-8), raw bytes of any kind
// (another status, a Content-Length that lies, a chunked body, no HTTP at all), or a way of
// misbehaving: a delay, a close before any answer, an endless trickle, silence. A path without
// an answer of its own gets the server's default answer, "404 Not Found" unless the server was
// made with another; either can be held back a while. It records the paths asked for and the
// head of the first request; a path served as a file answers "304 Not Modified" to a request
// that names its current version. It runs on the test's own thread, so it only works while the code
// under test runs an event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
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
        files_.remove(path);
    }
    // `path` is served as a file with `body` (UTF-8), as a web server serves one: 200 with an
    // ETag and a Last-Modified that are new at each call, even for the same body, and
    // "304 Not Modified" to a request whose If-None-Match names the ETag or whose
    // If-Modified-Since is the Last-Modified.
    void serveFile(const QString &path, const QString &body)
    {
        ++version_;
        files_[path] = File{body.toUtf8(), "\"v" + QByteArray::number(version_) + '"',
                            "Mon, 21 Dec 2026 08:" + QByteArray::number(10 + version_ % 50) + ":00 GMT"};
        answers_.remove(path);
    }
    // How many requests were answered 304.
    int notModifiedAnswers() const { return notModified_; }

    // Requests for `path` get no answer: the connection is closed at once.
    void fail(const QString &path) { answer(path, QByteArray(), Then::CloseAtOnce); }
    // `path` gets the default answer again.
    void remove(const QString &path)
    {
        answers_.remove(path);
        files_.remove(path);
    }
    // The answer for `path`, its own or the default, is held back `ms` milliseconds (one that
    // closes at once, trickles or stays silent does so at once).
    void delay(const QString &path, int ms) { delays_[path] = ms; }

    // Paths asked for, in order, percent-decoded.
    const QStringList &requests() const { return requests_; }
    // The request line and headers of the first request, up to the empty line.
    const QByteArray &requestHead() const { return firstHead_; }
    // The same of every request, in order.
    const QList<QByteArray> &requestHeads() const { return heads_; }
    QByteArray header(const QByteArray &name) const { return headerValue(firstHead_ + "\r\n", name); }

private:
    struct Answer {
        QByteArray response;
        Then then;
        int delayMs;
    };
    struct File {
        QByteArray body;
        QByteArray etag;
        QByteArray lastModified;
    };

    Answer fileAnswer(const File &file, const QByteArray &head)
    {
        const QByteArray validators = "ETag: " + file.etag + "\r\nLast-Modified: " + file.lastModified + "\r\n";
        const QByteArray ended = head + "\r\n"; // with the empty line
        if (headerValue(ended, "If-None-Match") == file.etag || headerValue(ended, "If-Modified-Since") == file.lastModified) {
            ++notModified_;
            return Answer{"HTTP/1.1 304 Not Modified\r\n" + validators + "Connection: close\r\n\r\n", Then::Answer, 0};
        }
        return Answer{"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                          + QByteArray::number(file.body.size()) + "\r\n" + validators + "Connection: close\r\n\r\n"
                          + file.body,
                      Then::Answer, 0};
    }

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
        heads_ << head;
        Answer answer = files_.contains(path) ? fileAnswer(files_.value(path), head) : answers_.value(path, defaultAnswer_);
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
    QHash<QString, File> files_;
    QStringList requests_;
    QList<QByteArray> heads_;
    QByteArray firstHead_;
    int version_ = 0;
    int notModified_ = 0;
};
