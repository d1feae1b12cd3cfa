#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QString>

#include <optional>

// The one HTTP download of the program: a GET with Basic authentication whose answer is the
// body as text, "" for any status other than 200, or "*error*" when the request failed.

inline const QString kHttpError = QStringLiteral("*error*");

// Limits of one request. The connection and the sending of the request share one bound,
// because the network layer does not tell when the connection is made; after the request
// has gone out, `receiveMs` is the longest silence allowed between two pieces of the answer.
struct HttpOptions final {
    int connectMs = 1000;
    int sendMs = 600;
    int receiveMs = 900;
    int totalMs = 10000;                   // the whole request, however the server trickles
    // A larger body is a failure. A menu page with its photos embedded can run to several MB.
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

// The value of the "Authorization" header: "Basic " + Base64 of the UTF-8 bytes of
// login + ":" + password (also for empty credentials, giving the Base64 of ":").
QByteArray basicAuthorization(const QString &login, const QString &password);

// The character set named by a Content-Type value, "" when it names none.
QString charsetOfContentType(const QByteArray &contentType);

// The text of a 200 answer's body: decoded by the Content-Type's character set (UTF-8 when it
// names none); "*error*" for a set no converter knows; "" for a body that is a lone LF.
QString httpBodyText(const QByteArray &contentType, const QByteArray &body);

// Sends one request at a time. While a request waits, it runs a local event loop, so timers
// (the clock tick among them) and network events go on. User input waits until a httpGet
// is done; during a fetchWhole (the schedule download) it goes on too.
//
// A request asked for while another one waits (from a timer that fired meanwhile) is refused
// at once with "*error*": the callers already treat "*error*" as "try again later", and
// nesting a second wait inside the first would let the first time out behind it.
class HttpDownloader final {
public:
    explicit HttpDownloader(HttpOptions options = {}) : options_(options) {}

    // `url` is a complete "http://host:port/path" address; one without a port (or port 0),
    // with a user name in it, with another scheme or that cannot be parsed fails with
    // "*error*" without a request. The files are asked for uncompressed.
    // Redirects are not followed (their status is not 200, so the result is "").
    // A 200 answer whose body ends short of its Content-Length fails with "*error*".
    // `status`, when given, receives the answer's HTTP status (0 when no answer came), so that
    // an empty file (200) can be told from a missing one.
    QString httpGet(const QString &url, const QString &login, const QString &password, int *status = nullptr);

    // The same request for a file that must come whole: its text only for a status of 200
    // and a body received to its end, nothing for any other outcome. The end must show: the
    // body reaches its Content-Length, or the server closes a body sent without one. A
    // chunked body is refused, since one cut off inside a chunk can finish without an error
    // and its end cannot be told. The request ends after `withinMs` at the latest (and after
    // the options' own bound, if that comes first).
    // `status`, when given, receives the answer's HTTP status (0 when no answer came), so a
    // caller can tell a file the server does not have (404) from a failed request.
    std::optional<QString> fetchWhole(const QString &url, const QString &login, const QString &password,
                                      int withinMs, int *status = nullptr);

    bool isWaiting() const { return waiting_; }

private:
    // How long a request may wait and what goes on meanwhile.
    struct Wait final {
        int withinMs;
        QEventLoop::ProcessEventsFlags events;
    };
    // What a request tells beside its text.
    struct Outcome final {
        int status = 0;       // the HTTP status, 0 for none
        bool chunked = false; // the body came in chunks
    };
    // One request: the result as httpGet gives it.
    QString request(const QString &url, const QString &login, const QString &password, Wait wait, Outcome *outcome);

    HttpOptions options_;
    bool waiting_ = false;
};
