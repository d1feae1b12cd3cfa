#pragma once

#include "server/download_log.h"
#include "server/http_downloader.h"
#include "server/server_answer.h"
#include "server/server_link.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>

// The program's side of the school server: the TCP link, the HTTP client, the HTTP port and
// credentials that the link delivered for this run, and the one rule for requests that meet.
//
// The rule. The HTTP client runs one request at a time; requests wait their turn in one
// queue, first come, first served. Every request belongs to an asker (a window, the schedule
// download), which is also the context its answer is bound to:
//  - a newer request of an asker replaces the request of the same asker that waits in the
//    queue or is under way (that one is aborted): an asker gets the answer of its latest
//    request only, and a late answer of an earlier one never reaches it;
//  - the requests of one asker never displace another's: a window's request never drops the
//    schedule download, which waits behind at most the one request each window has;
//  - an asker that is destroyed gets nothing; its requests that wait are skipped.
// One at a time rather than in parallel: every bound of a request (connect, silence, total)
// counts from its own start, so a queued request is not cut short by the wait; the school's
// server, which every classroom PC asks at the same minutes, sees one connection per PC; and
// the log tells the requests in the order they ran.
class ServerClient final : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const QString &text)>;
    using WholeAnswer = std::function<void(const std::optional<QString> &text, int status)>;
    // An answer with the moments its request went out and it came back, by the local clock
    // (milliseconds since the epoch), for the exchanges that read the server's clock.
    struct TimedAnswer final {
        HttpAnswer answer;
        qint64 sentMs = 0;
        qint64 receivedMs = 0;
    };
    using Timed = std::function<void(const TimedAnswer &answer)>;
    using CheckAnswer = std::function<void(const HttpAnswer &answer)>;

    // What the last request for a file that must come whole brought: its status (0 for a
    // failed one) and the digest of its text (textDigest, "" unless the status is 200).
    struct Fetched final {
        int status = 0;
        QByteArray digest;
    };

    explicit ServerClient(HttpOptions options = {}, QObject *parent = nullptr);

    ServerLink &link() { return link_; }
    const ServerLink &link() const { return link_; }

    // The HTTP port and credentials the server gave on the link, kept for the run.
    void setAccess(const ServerAnswer &access)
    {
        access_ = access;
        emit accessGiven();
    }
    QString httpPort() const { return access_.httpPort; }
    QString httpLogin() const { return access_.httpLogin; }
    QString httpPassword() const { return access_.httpPassword; }

    // A GET of `address` with the credentials for `asker`: `done` gets the body (as `text`
    // reads it), "" for a status other than 200 (a 5xx is a failure), "*error*" for a failure.
    void get(const QString &address, QObject *asker, Answer done, BodyText text = httpBodyText);
    // The same request for a file that must come whole, within `withinMs` of its start (see
    // HttpDownloader::fetchWhole).
    void fetchWhole(const QString &address, int withinMs, QObject *asker, WholeAnswer done);

    // The same request as `get`, timed from the moment it leaves the queue, since a request
    // that waited behind a download would seem to have taken that long; not logged, since
    // the program asks the time every few minutes.
    void exchange(const QString &address, QObject *asker, Timed done);
    // The clock the exchanges are timed by: this computer's (the system clock unless set).
    void setLocalClock(std::function<qint64()> msecs) { localMsecs_ = std::move(msecs); }
    // A GET that the server may answer 304 while the file is still the one `since` names (see
    // HttpDownloader::getIfChanged).
    void getIfChanged(const QString &address, const HttpValidators &since, QObject *asker, CheckAnswer done);
    // The last whole fetch of `address` this run, if any.
    std::optional<Fetched> lastFetched(const QString &address) const;
    // A short digest of a file's text, to tell whether two answers brought the same file.
    static QByteArray textDigest(const QString &text);

    // A request runs or waits in the queue.
    bool isWaiting() const { return running_ || !queue_.empty(); }
    // A request of `asker` runs or waits.
    bool isWaitingFor(const QObject *asker) const;
    // Drops the requests of `asker` that wait or run: no answer of them reaches it.
    void dropRequestsOf(const QObject *asker);

signals:
    // The server gave its HTTP port and credentials on the link (at every connect, just
    // before a download).
    void accessGiven();

private:
    struct Request final {
        QString address;
        int withinMs = 0;      // for a file that must come whole
        bool whole = false;
        bool conditional = false; // getIfChanged
        HttpValidators since;
        QPointer<QObject> asker;
        Answer answered;
        BodyText text;
        WholeAnswer fetched;
        Timed timed;
        CheckAnswer checked;
    };
    void enqueue(Request request);
    void runNext();
    void run(const Request &request);
    void runTimed(const Request &request);
    void runWhole(const Request &request);
    void runCheck(const Request &request);
    void ended();

    HttpDownloader http_;
    ServerLink link_;
    DownloadLog log_;
    ServerAnswer access_;
    std::map<QString, Fetched> fetched_; // by address
    std::deque<Request> queue_;
    bool running_ = false;
    QPointer<QObject> runningFor_;
    std::function<qint64()> localMsecs_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
};
