/*
 * Runs the HTTP requests of several askers one at a time. Each public call fills a `Request` with
 * its own kind of callback and passes it to `enqueue`, which drops the asker's earlier request and
 * starts the queue; `run` then picks the method for that kind. `running_` and `runningFor_`
 * describe the request under way. Every answer callback keeps one order: `ended` frees the client,
 * the asker is told if it still exists, and `runNext` starts the next request.
 */
#include "server/server_client.h"

#include <QCryptographicHash>

#include <algorithm>
#include <utility>

ServerClient::ServerClient(HttpOptions options, QObject *parent)
    : QObject(parent), http_(options)
{
}

void ServerClient::get(const QString &address, QObject *asker, Answer done, BodyText text)
{
    Request request;
    request.address = address;
    request.asker = asker;
    request.answered = std::move(done);
    request.text = std::move(text);
    enqueue(std::move(request));
}

void ServerClient::fetchWhole(const QString &address, int withinMs, QObject *asker, WholeAnswer done)
{
    Request request;
    request.address = address;
    request.withinMs = withinMs;
    request.whole = true;
    request.asker = asker;
    request.fetched = std::move(done);
    enqueue(std::move(request));
}

void ServerClient::exchange(const QString &address, QObject *asker, Timed done)
{
    Request request;
    request.address = address;
    request.asker = asker;
    request.timed = std::move(done);
    enqueue(std::move(request));
}

void ServerClient::getIfChanged(const QString &address, const HttpValidators &since, QObject *asker,
                                CheckAnswer done)
{
    Request request;
    request.address = address;
    request.conditional = true;
    request.since = since;
    request.asker = asker;
    request.checked = std::move(done);
    enqueue(std::move(request));
}

std::optional<ServerClient::Fetched> ServerClient::lastFetched(const QString &address) const
{
    const auto found = fetched_.find(address);
    if (found == fetched_.end())
        return std::nullopt;
    return found->second;
}

QByteArray ServerClient::textDigest(const QString &text)
{
    // Hashing the UTF-8 form makes the digest depend on the text alone, not on the encoding it
    // arrived in.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

void ServerClient::enqueue(Request request)
{
    // The old request goes first, even if it is running. The new one joins at the back, so it does
    // not inherit the place of the one it replaces.
    dropRequestsOf(request.asker);
    queue_.push_back(std::move(request));
    runNext();
}

bool ServerClient::isWaitingFor(const QObject *asker) const
{
    return (running_ && runningFor_ == asker)
        || std::any_of(queue_.cbegin(), queue_.cend(), [asker](const Request &r) { return r.asker == asker; });
}

void ServerClient::dropRequestsOf(const QObject *asker)
{
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [asker](const Request &r) { return r.asker == asker; }),
                 queue_.end());
    // Both marks are cleared here so that `runNext` can start another request.
    if (running_ && runningFor_ == asker) {
        http_.abort();
        running_ = false;
        runningFor_ = nullptr;
    }
}

void ServerClient::runNext()
{
    // `run` sets `running_`, which normally ends the loop after one request; it goes round again
    // when the asker of the front request has been destroyed.
    while (!running_ && !queue_.empty()) {
        Request request = std::move(queue_.front());
        queue_.pop_front();
        if (request.asker) // an asker gone meanwhile gets nothing
            run(request);
    }
}

void ServerClient::run(const Request &request)
{
    running_ = true;
    runningFor_ = request.asker;
    // A timed request is known by its callback, the next two kinds by their flags; a request with
    // none of these is a plain `get`.
    if (request.timed)
        return runTimed(request);
    if (request.whole)
        return runWhole(request);
    if (request.conditional)
        return runCheck(request);
    const QString address = request.address;
    const QPointer<QObject> asker = request.asker;
    http_.httpGet(address, access_.httpLogin, access_.httpPassword, this,
                  [this, address, asker, done = request.answered](const QString &text, int status) {
                      // The answer is logged even when the asker has gone meanwhile.
                      log_.answered(address, text, status);
                      ended();
                      if (asker)
                          done(text);
                      // If `done` has already asked again, that call has started the front of the
                      // queue, and this one finds `running_` set and does nothing.
                      runNext();
                  },
                  request.text);
}

void ServerClient::runTimed(const Request &request)
{
    // Read here and not in `exchange`, so the wait in the queue is not counted.
    const qint64 sent = localMsecs_();
    http_.getAnswer(request.address, access_.httpLogin, access_.httpPassword, this,
                    [this, sent, asker = request.asker, done = request.timed](const HttpAnswer &answer) {
                        // Read before anything else, so that the work below does not lengthen the
                        // measured round trip.
                        const qint64 received = localMsecs_();
                        ended();
                        if (asker)
                            done(TimedAnswer{answer, sent, received});
                        runNext();
                    });
}

namespace {

// A failed request (none came whole, or a server error) tells nothing of the file: status 0.
ServerClient::Fetched fetchedOf(const std::optional<QString> &text, int status)
{
    if (text)
        return ServerClient::Fetched{200, ServerClient::textDigest(*text)};
    // A 200 without a text means that the body did not come whole, so it counts as failed. A 404
    // stays 404, while 503 becomes 0.
    const bool failed = status == 0 || status == 200 || status >= 500;
    return ServerClient::Fetched{failed ? 0 : status, QByteArray()};
}

} // namespace

void ServerClient::runWhole(const Request &request)
{
    const QString address = request.address;
    const QPointer<QObject> asker = request.asker;
    http_.fetchWhole(address, access_.httpLogin, access_.httpPassword, request.withinMs, this,
                     [this, address, asker, done = request.fetched](const std::optional<QString> &text, int status) {
                         log_.fetched(address, text, status);
                         // Recorded before the asker is told, so `lastFetched` called from within
                         // `done` already gives this answer. A failure replaces an earlier success
                         // for the same address.
                         fetched_[address] = fetchedOf(text, status);
                         ended();
                         if (asker)
                             done(text, status);
                         runNext();
                     });
}

// Asked every minute while nothing tells changes: only what changes is logged.
void ServerClient::runCheck(const Request &request)
{
    const QPointer<QObject> asker = request.asker;
    // Leaves `fetched_` alone, so `lastFetched` goes on describing the last whole fetch, not this
    // check.
    http_.getIfChanged(request.address, access_.httpLogin, access_.httpPassword, request.since, this,
                       [this, asker, done = request.checked](const HttpAnswer &answer) {
                           ended();
                           if (asker)
                               done(answer);
                           runNext();
                       });
}

// The client is free before the answer is handed on, so that the asker may ask again at once.
void ServerClient::ended()
{
    running_ = false;
    runningFor_ = nullptr;
}
