#include "server/http_downloader.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedValueRollback>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <optional>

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

// One reply on its way: collects the body, watches the time-outs and the size bound, and
// waits for the end in a local event loop.
class Transfer final {
public:
    Transfer(QNetworkReply *reply, const HttpOptions &options, int totalMs, QEventLoop::ProcessEventsFlags events);
    // The result as httpGet returns it.
    QString run();
    // The HTTP status of the answer; 0 when there was none or the transfer failed.
    int status() const;
    // The body came in chunks (Transfer-Encoding "chunked").
    bool chunked() const;

private:
    void watch();
    void quietFor(int ms) { phase_.start(ms); }
    void takeBody();
    void checkDeclaredLength();
    bool shortOfDeclaredLength() const;
    void fail();
    QString result();

    QNetworkReply *reply_;
    const HttpOptions &options_;
    QEventLoop loop_;
    QTimer phase_;
    QTimer total_;
    QByteArray body_;
    int totalMs_;
    QEventLoop::ProcessEventsFlags events_;
    bool failed_ = false;
};

Transfer::Transfer(QNetworkReply *reply, const HttpOptions &options, int totalMs,
                   QEventLoop::ProcessEventsFlags events)
    : reply_(reply), options_(options), totalMs_(totalMs), events_(events)
{
    phase_.setSingleShot(true);
    total_.setSingleShot(true);
    watch();
}

void Transfer::watch()
{
    QObject::connect(&phase_, &QTimer::timeout, &loop_, [this] { fail(); });
    QObject::connect(&total_, &QTimer::timeout, &loop_, [this] { fail(); });
    QObject::connect(reply_, &QNetworkReply::requestSent, &loop_,
                     [this] { quietFor(options_.receiveMs); });
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, &loop_, [this] {
        quietFor(options_.receiveMs);
        checkDeclaredLength();
    });
    QObject::connect(reply_, &QNetworkReply::readyRead, &loop_, [this] {
        quietFor(options_.receiveMs);
        takeBody();
    });
    QObject::connect(reply_, &QNetworkReply::finished, &loop_, &QEventLoop::quit);
}

void Transfer::takeBody()
{
    if (failed_)
        return;
    body_.append(reply_->readAll());
    if (body_.size() > options_.maxBodyBytes)
        fail();
}

void Transfer::checkDeclaredLength()
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > options_.maxBodyBytes)
        fail();
}

void Transfer::fail()
{
    if (failed_)
        return;
    failed_ = true;
    phase_.stop();
    total_.stop();
    reply_->abort(); // ends the reply with "finished", which ends the wait
    loop_.quit();
}

QString Transfer::run()
{
    quietFor(options_.connectMs + options_.sendMs);
    total_.start(totalMs_);
    if (!reply_->isFinished())
        loop_.exec(events_);
    phase_.stop();
    total_.stop();
    return result();
}

bool Transfer::chunked() const
{
    return reply_->rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

// The network layer finishes a reply without an error when the server closes the connection
// while the body is still coming, now and then, by the timing of the close: whether the body
// reached its declared length is checked here. A chunked body has no such length.
bool Transfer::shortOfDeclaredLength() const
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    return !chunked() && length.isValid() && body_.size() < length.toLongLong();
}

int Transfer::status() const
{
    if (failed_)
        return 0;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QString Transfer::result()
{
    if (failed_)
        return kHttpError;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return kHttpError; // no HTTP answer at all
    if (status.toInt() != 200)
        return QString();
    if (reply_->error() != QNetworkReply::NoError)
        return kHttpError; // the answer broke off
    takeBody();
    if (failed_ || shortOfDeclaredLength())
        return kHttpError;
    return httpBodyText(reply_->rawHeader("Content-Type"), body_);
}

} // namespace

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

QString HttpDownloader::httpGet(const QString &url, const QString &login, const QString &password, int *status)
{
    Outcome outcome;
    const QString text = request(url, login, password, {options_.totalMs, QEventLoop::ExcludeUserInputEvents}, &outcome);
    if (status)
        *status = text == kHttpError ? 0 : outcome.status;
    return text;
}

std::optional<QString> HttpDownloader::fetchWhole(const QString &url, const QString &login,
                                                  const QString &password, int withinMs, int *status)
{
    Outcome outcome;
    // User input goes on meanwhile: the menu and the settings window stay usable.
    const QString text = request(url, login, password, {qBound(0, withinMs, options_.totalMs), QEventLoop::AllEvents},
                                 &outcome);
    if (status)
        *status = text == kHttpError ? 0 : outcome.status;
    // A chunked body cut off by the server can finish as if it were whole, and nothing the
    // network layer tells shows it: such an answer cannot be taken for a whole file.
    if (text == kHttpError || outcome.status != 200 || outcome.chunked)
        return std::nullopt;
    return text;
}

QString HttpDownloader::request(const QString &url, const QString &login, const QString &password, Wait wait,
                                Outcome *outcome)
{
    *outcome = Outcome();
    if (waiting_ || wait.withinMs <= 0)
        return kHttpError;
    const QUrl address = requestUrl(url);
    if (!address.isValid())
        return kHttpError;
    const QScopedValueRollback<bool> waiting(waiting_, true);

    // A manager of its own per request: no connection, cookie or credential carries over.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(address);
    request.setRawHeader("Authorization", basicAuthorization(login, password));
    // The files as they are: a server that compresses on the fly can stay silent longer than
    // the receive bound for a large page, and the size bound then counts the bytes that came.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = manager.get(request);
    Transfer transfer(reply, options_, wait.withinMs, wait.events);
    const QString text = transfer.run();
    outcome->status = transfer.status();
    outcome->chunked = transfer.chunked();
    delete reply;
    return text;
}
