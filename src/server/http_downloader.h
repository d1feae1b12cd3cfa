#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one HTTP download of the program: a GET with Basic authentication whose answer is the
// body as text, "" for any status other than 200 below 500, or "*error*" when the request failed
// or the server answered with an error of its own (5xx), which says nothing of the file.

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

// How a 200 answer's body becomes its text, from its Content-Type and its bytes: httpBodyText,
// or a reading of a kind of file's own (a page that names its charset in itself).
using BodyText = std::function<QString(const QByteArray &contentType, const QByteArray &body)>;

// What tells a server's file of a moment from the same file later: its ETag and its
// Last-Modified as the server sent them ("" for one it did not send).
struct HttpValidators final {
    QByteArray etag;
    QByteArray lastModified;
};

// What one request brought.
struct HttpAnswer final {
    QString text;         // the body, "" for a status other than 200 or 5xx, "*error*" for a failure or 5xx
    int status = 0;       // the HTTP status; 0 when no answer came or the request failed
    bool chunked = false; // the body came in chunks
    QByteArray date;      // the answer's "Date" header, whatever its status; "" for none
    HttpValidators validators;
};

// Sends one request at a time, without waiting: the answer comes to a callback, from the
// event loop, once the request has ended, so timers, the network and user input go on
// meanwhile. The callback is bound to a context object: when that is gone by then, nothing is
// called, so a window closed and destroyed meanwhile is never called back.
//
// A request asked for while another one waits is refused with "*error*" (its callback runs
// from the event loop as for any answer): the client holds one request at a time. Who asks
// for a request while another may wait goes through ServerClient, which queues them.
class HttpDownloader final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QString &text, int status)>;
    using WholeDone = std::function<void(const std::optional<QString> &text, int status)>;
    using AnswerDone = std::function<void(const HttpAnswer &answer)>;

    explicit HttpDownloader(HttpOptions options = {}, QObject *parent = nullptr);
    ~HttpDownloader() override;

    // `url` is a complete "http://host:port/path" address; one without a port (or port 0),
    // with a user name in it, with another scheme or that cannot be parsed fails with
    // "*error*" without a request. The files are asked for uncompressed.
    // Redirects are not followed (their status is not 200, so the result is "").
    // A 200 answer whose body ends short of its Content-Length fails with "*error*".
    // `done` receives the text and the answer's HTTP status (0 when no answer came), so that
    // an empty file (200) can be told from a missing one.
    // `text` makes the text of a 200 answer's body.
    void httpGet(const QString &url, const QString &login, const QString &password, QObject *context, Done done,
                 BodyText text = httpBodyText);

    // The same request, with the whole answer (its "Date" header too).
    void getAnswer(const QString &url, const QString &login, const QString &password, QObject *context,
                   AnswerDone done);

    // The same request for a file that must come whole: its text only for a status of 200
    // and a body received to its end, nothing for any other outcome. The end must show: the
    // body reaches its Content-Length, or the server closes a body sent without one. A
    // chunked body is refused, since one cut off inside a chunk can finish without an error
    // and its end cannot be told. The request ends after `withinMs` at the latest (and after
    // the options' own bound, if that comes first). `done` also receives the HTTP status (0
    // when no answer came), so a caller can tell a file the server does not have (404) from
    // a failed request.
    void fetchWhole(const QString &url, const QString &login, const QString &password, int withinMs,
                    QObject *context, WholeDone done);

    // A GET of `url` that the server may answer "304 Not Modified" when the file is still
    // the one `since` names (If-None-Match with its ETag, If-Modified-Since with its
    // Last-Modified; a plain GET when `since` holds neither). `done` gets the whole answer, as
    // httpGet tells it, with the validators of a 200.
    void getIfChanged(const QString &url, const QString &login, const QString &password, const HttpValidators &since,
                      QObject *context, std::function<void(const HttpAnswer &)> done);

    // True from the start of a request until its callback has been called (or dropped).
    bool isWaiting() const { return transfer_ != nullptr; }
    // Ends the request that waits at once; its callback is not called.
    void abort();

private:
    class Transfer;
    // One request: `finished` receives the answer as httpGet gives it.
    void request(const QString &url, const QString &login, const QString &password, int withinMs,
                 QObject *context, std::function<void(const HttpAnswer &)> finished, BodyText text,
                 const HttpValidators &since = {});
    void transferEnded(const HttpAnswer &answer);
    void retire();

    HttpOptions options_;
    std::unique_ptr<Transfer> transfer_;
    std::vector<std::unique_ptr<Transfer>> ended_; // ended, deleted from the event loop
    QPointer<QObject> context_;
    std::function<void(const HttpAnswer &)> finished_;
};
