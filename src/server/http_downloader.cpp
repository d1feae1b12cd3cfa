#include "server/http_downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

namespace {

// The address of a request, or an invalid one when it is not "http://host:port/..." (the
// credentials go in a header, never in the address).
QUrl requestUrl(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("http") || address.host().isEmpty()
        || address.port() <= 0 || !address.userInfo().isEmpty())
        return QUrl();
    return address;
}

// The body as text by the named character set; nothing when the set is unknown.
std::optional<QString> decodeBody(const QByteArray &body, const QString &charset)
{
    if (charset.isEmpty() || charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(body);
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder.decode(body));
}

} // namespace

// One reply on its way: collects the body, watches the time-outs and the size bound, and
// tells its end once, with the answer.
class HttpDownloader::Transfer final {
public:
    using Ended = std::function<void(const HttpAnswer &)>;
    Transfer(const QNetworkRequest &request, const HttpOptions &options, int totalMs, BodyText text, Ended ended);
    ~Transfer();
    // Ends the transfer without telling its end.
    void abort();

private:
    void watch();
    void quietFor(int ms) { phase_.start(ms); }
    void takeBody();
    void checkDeclaredLength();
    bool shortOfDeclaredLength() const;
    void fail();
    void finish();
    int status() const;
    bool chunked() const;
    QString result();

    // A manager of its own per request: no connection, cookie or credential carries over.
    QNetworkAccessManager manager_;
    QNetworkReply *reply_ = nullptr;
    const HttpOptions &options_;
    QTimer phase_;
    QTimer total_;
    QByteArray body_;
    BodyText text_;
    Ended ended_;
    bool failed_ = false;
};

HttpDownloader::Transfer::Transfer(const QNetworkRequest &request, const HttpOptions &options, int totalMs,
                                   BodyText text, Ended ended)
    : options_(options), text_(std::move(text)), ended_(std::move(ended))
{
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    reply_ = manager_.get(request);
    phase_.setSingleShot(true);
    total_.setSingleShot(true);
    watch();
    quietFor(options_.connectMs + options_.sendMs);
    total_.start(totalMs);
}

HttpDownloader::Transfer::~Transfer()
{
    abort(); // the manager deletes the reply
}

void HttpDownloader::Transfer::abort()
{
    ended_ = nullptr;
    phase_.stop();
    total_.stop();
    QObject::disconnect(reply_, nullptr, nullptr, nullptr);
    reply_->abort();
}

void HttpDownloader::Transfer::watch()
{
    QObject::connect(&phase_, &QTimer::timeout, reply_, [this] { fail(); });
    QObject::connect(&total_, &QTimer::timeout, reply_, [this] { fail(); });
    QObject::connect(reply_, &QNetworkReply::requestSent, reply_, [this] { quietFor(options_.receiveMs); });
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] {
        quietFor(options_.receiveMs);
        checkDeclaredLength();
    });
    QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] {
        quietFor(options_.receiveMs);
        takeBody();
    });
    QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finish(); });
}

void HttpDownloader::Transfer::takeBody()
{
    if (failed_)
        return;
    body_.append(reply_->readAll());
    if (body_.size() > options_.maxBodyBytes)
        fail();
}

void HttpDownloader::Transfer::checkDeclaredLength()
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > options_.maxBodyBytes)
        fail();
}

void HttpDownloader::Transfer::fail()
{
    if (failed_)
        return;
    failed_ = true;
    reply_->abort(); // ends the reply with "finished"
    finish();
}

// Told once: a reply that is aborted on a failure may finish again.
void HttpDownloader::Transfer::finish()
{
    phase_.stop();
    total_.stop();
    if (!ended_)
        return;
    HttpAnswer answer;
    answer.text = result();
    answer.status = answer.text == kHttpError ? 0 : status();
    answer.chunked = chunked();
    answer.date = reply_->rawHeader("Date");
    if (answer.status == 200)
        answer.validators = HttpValidators{reply_->rawHeader("ETag"), reply_->rawHeader("Last-Modified")};
    std::exchange(ended_, nullptr)(answer);
}

bool HttpDownloader::Transfer::chunked() const
{
    return reply_->rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

// The network layer finishes a reply without an error when the server closes the connection
// while the body is still coming, now and then, by the timing of the close: whether the body
// reached its declared length is checked here. A chunked body has no such length.
bool HttpDownloader::Transfer::shortOfDeclaredLength() const
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    return !chunked() && length.isValid() && body_.size() < length.toLongLong();
}

int HttpDownloader::Transfer::status() const
{
    if (failed_)
        return 0;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QString HttpDownloader::Transfer::result()
{
    if (failed_)
        return kHttpError;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return kHttpError; // no HTTP answer at all
    // A server error says nothing of the file: it is a failed request, never "there is none".
    if (status.toInt() >= 500)
        return kHttpError;
    if (status.toInt() != 200)
        return QString();
    if (reply_->error() != QNetworkReply::NoError)
        return kHttpError; // the answer broke off
    takeBody();
    if (failed_ || shortOfDeclaredLength())
        return kHttpError;
    return text_(reply_->rawHeader("Content-Type"), body_);
}

QString httpBodyText(const QByteArray &contentType, const QByteArray &body)
{
    const std::optional<QString> text = decodeBody(body, charsetOfContentType(contentType));
    if (!text)
        return kHttpError;
    if (*text == QLatin1String("\n"))
        return QString();
    return *text;
}

QByteArray basicAuthorization(const QString &login, const QString &password)
{
    return QByteArrayLiteral("Basic ") + (login + QLatin1Char(':') + password).toUtf8().toBase64();
}

QString charsetOfContentType(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromLatin1(value);
    }
    return QString();
}

HttpDownloader::HttpDownloader(HttpOptions options, QObject *parent)
    : QObject(parent), options_(options)
{
}

HttpDownloader::~HttpDownloader() = default;

void HttpDownloader::httpGet(const QString &url, const QString &login, const QString &password, QObject *context,
                             Done done, BodyText text)
{
    request(url, login, password, options_.totalMs, context,
            [done = std::move(done)](const HttpAnswer &answer) { done(answer.text, answer.status); }, std::move(text));
}

void HttpDownloader::getAnswer(const QString &url, const QString &login, const QString &password, QObject *context,
                               AnswerDone done)
{
    request(url, login, password, options_.totalMs, context, std::move(done), httpBodyText);
}

void HttpDownloader::fetchWhole(const QString &url, const QString &login, const QString &password, int withinMs,
                                QObject *context, WholeDone done)
{
    request(url, login, password, qBound(0, withinMs, options_.totalMs), context,
            [done = std::move(done)](const HttpAnswer &answer) {
                // A chunked body cut off by the server can finish as if it were whole, and nothing
                // the network layer tells shows it: such an answer cannot be taken for a whole file.
                const bool whole = answer.text != kHttpError && answer.status == 200 && !answer.chunked;
                done(whole ? std::optional<QString>(answer.text) : std::nullopt, answer.status);
            },
            httpBodyText);
}

void HttpDownloader::getIfChanged(const QString &url, const QString &login, const QString &password,
                                  const HttpValidators &since, QObject *context,
                                  std::function<void(const HttpAnswer &)> done)
{
    request(url, login, password, options_.totalMs, context, std::move(done), httpBodyText, since);
}

void HttpDownloader::request(const QString &url, const QString &login, const QString &password, int withinMs,
                             QObject *context, std::function<void(const HttpAnswer &)> finished, BodyText text,
                             const HttpValidators &since)
{
    const QUrl address = requestUrl(url);
    if (transfer_ || withinMs <= 0 || !address.isValid()) {
        // Refused without a request, told from the event loop as every answer is.
        QMetaObject::invokeMethod(
            context ? context : this, [finished = std::move(finished)] { finished(HttpAnswer{kHttpError, 0, false, {}, {}}); },
            Qt::QueuedConnection);
        return;
    }
    context_ = context;
    finished_ = std::move(finished);
    QNetworkRequest request(address);
    request.setRawHeader("Authorization", basicAuthorization(login, password));
    // The files as they are: a server that compresses on the fly can stay silent longer than
    // the receive bound for a large page, and the size bound then counts the bytes that came.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!since.etag.isEmpty())
        request.setRawHeader("If-None-Match", since.etag);
    if (!since.lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", since.lastModified);
    transfer_ = std::make_unique<Transfer>(request, options_, withinMs, std::move(text),
                                           [this](const HttpAnswer &answer) { transferEnded(answer); });
}

// The client is free again before the callback runs, so that it may ask for the next request.
void HttpDownloader::transferEnded(const HttpAnswer &answer)
{
    retire();
    const QPointer<QObject> context = std::exchange(context_, nullptr);
    const auto finished = std::exchange(finished_, nullptr);
    if (context && finished)
        finished(answer);
}

void HttpDownloader::abort()
{
    if (!transfer_)
        return;
    transfer_->abort();
    retire();
    context_ = nullptr;
    finished_ = nullptr;
}

// A transfer that has ended goes from the event loop: the signal that tells its end may still
// be on its way out of its reply.
void HttpDownloader::retire()
{
    ended_.push_back(std::move(transfer_));
    if (ended_.size() == 1)
        QMetaObject::invokeMethod(this, [this] { ended_.clear(); }, Qt::QueuedConnection);
}
