#pragma once

// The network's asynchronous calls, waited for by a test or a benchmark that needs their
// result before it goes on: each runs the event loop until its answer has come.

#include "server/http_downloader.h"
#include "server/schedule_download.h"
#include "server/server_client.h"
#include "server/server_link.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <optional>

namespace waited {

// Runs the event loop until `done` says so, or after `limitMs` at the latest.
template <typename Done>
void runUntil(Done done, int limitMs = 60000)
{
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.setSingleShot(true);
    limit.start(limitMs);
    poll.start(1);
    if (!done())
        loop.exec();
}

inline QString httpGet(HttpDownloader &http, const QString &url, const QString &login, const QString &password,
                       int *status = nullptr)
{
    std::optional<QString> text;
    QObject context;
    http.httpGet(url, login, password, &context, [&](const QString &answer, int answerStatus) {
        text = answer;
        if (status)
            *status = answerStatus;
    });
    runUntil([&] { return text.has_value(); });
    return text.value_or(QStringLiteral("(no answer)"));
}

inline std::optional<QString> fetchWhole(HttpDownloader &http, const QString &url, const QString &login,
                                         const QString &password, int withinMs, int *status = nullptr)
{
    bool answered = false;
    std::optional<QString> text;
    QObject context;
    http.fetchWhole(url, login, password, withinMs, &context, [&](const std::optional<QString> &answer, int answerStatus) {
        answered = true;
        text = answer;
        if (status)
            *status = answerStatus;
    });
    runUntil([&] { return answered; });
    return text;
}

inline QString get(ServerClient &server, const QString &url)
{
    std::optional<QString> text;
    QObject asker;
    server.get(url, &asker, [&](const QString &answer) { text = answer; });
    runUntil([&] { return text.has_value(); });
    return text.value_or(QStringLiteral("(no answer)"));
}

// Connected, Unreachable or BadPort, as the connect ended.
inline ServerLink::Connect connectTo(ServerLink &link, const QString &host, const QString &port, int timeoutMs,
                                     QString *error)
{
    const ServerLink::Connect started = link.connectTo(host, port, timeoutMs, error);
    if (started != ServerLink::Connect::Connecting)
        return started;
    std::optional<ServerLink::Connect> ended;
    QObject context;
    QObject::connect(&link, &ServerLink::connectEnded, &context,
                     [&](ServerLink::Connect outcome, const QString &why) {
                         ended = outcome;
                         *error = why;
                     });
    runUntil([&] { return ended.has_value(); });
    return ended.value_or(ServerLink::Connect::Unreachable);
}

// A fetch for ScheduleDownload made of one that answers at once, as a test's stand-in does:
// `answer`(url, withinMs, &status) gives the text or nothing, told from the event loop.
template <typename Answer>
ScheduleDownload::Fetch answeringFetch(Answer answer)
{
    return [answer](const QString &url, int withinMs, QObject *context, const ScheduleDownload::Fetched &done) mutable {
        int status = 0;
        const std::optional<QString> text = answer(url, withinMs, &status);
        QMetaObject::invokeMethod(context, [done, text, status] { done(text, status); }, Qt::QueuedConnection);
    };
}

inline ScheduleDownload::Report downloadAll(ScheduleDownload &download)
{
    std::optional<ScheduleDownload::Report> report;
    download.start([&](const ScheduleDownload::Report &done) { report = done; });
    runUntil([&] { return report.has_value(); });
    return report.value_or(ScheduleDownload::Report());
}

} // namespace waited
