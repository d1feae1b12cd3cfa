#include "model/school_time.h"

#include "log/event_log.h"
#include "log/report_once.h"
#include "model/bell_source.h"
#include "server/server_paths.h"
#include "settings/settings.h"

#include <cstdlib>

namespace {

const QString kRefusedProblem = QStringLiteral("school time refused");

} // namespace

SchoolTime::SchoolTime(const Parts &parts, QObject *parent)
    : QObject(parent), parts_(parts)
{
    every_.setInterval(kEveryMs);
    connect(&every_, &QTimer::timeout, this, &SchoolTime::measure);
    connect(&parts_.source, &BellSource::changed, this, &SchoolTime::follow);
    connect(&parts_.settings, &Settings::loaded, this, &SchoolTime::follow);
    connect(&parts_.settings, &Settings::changed, this, [this](Setting setting) {
        if (setting == Setting::localTimeOnServer)
            follow();
    });
    connect(&parts_.server, &ServerClient::accessGiven, this, &SchoolTime::measure);
}

bool SchoolTime::isFollowing() const
{
    return !parts_.source.isLocal() && !parts_.settings.flag(Setting::localTimeOnServer);
}

void SchoolTime::follow()
{
    if (isFollowing()) {
        if (!every_.isActive()) {
            every_.start();
            measure();
        }
        return;
    }
    every_.stop();
    left_ = 0;
    parts_.server.dropRequestsOf(this);
    if (parts_.clock.offsetMs() != 0) {
        setOffset(0);
        logSchoolTimeLocal();
    }
    loggedMs_ = 0;
}

void SchoolTime::measure()
{
    if (!isFollowing() || parts_.server.httpPort().isEmpty())
        return;
    exchanges_.clear();
    dateExchanges_.clear();
    left_ = kExchanges;
    exchangeNext();
}

void SchoolTime::exchangeNext()
{
    --left_;
    parts_.server.exchange(serverUrl(parts_.source.serverAddress(), parts_.server.httpPort(), QStringLiteral("/time")),
                           this, [this](const ServerClient::TimedAnswer &timed) { exchanged(timed); });
}

void SchoolTime::exchanged(const ServerClient::TimedAnswer &timed)
{
    const HttpAnswer &answer = timed.answer;
    const std::optional<qint64> server = answer.status == 200 ? serverMsecsOfBody(answer.text) : std::nullopt;
    if (server) {
        exchanges_.push_back({timed.sentMs, *server, timed.receivedMs});
    } else if (const std::optional<qint64> date = serverMsecsOfDateHeader(answer.date)) {
        dateExchanges_.push_back({timed.sentMs, *date, timed.receivedMs});
    }
    if (left_ > 0 && answer.status != 0) {
        exchangeNext();
        return;
    }
    left_ = 0; // a failed request ends the round: the server is not there now
    finish();
}

void SchoolTime::finish()
{
    if (const std::optional<OffsetEstimate> estimate = estimateOffset(exchanges_))
        apply(*estimate, false);
    else if (const std::optional<OffsetEstimate> byDate = estimateOffset(dateExchanges_))
        apply(*byDate, true);
}

void SchoolTime::apply(const OffsetEstimate &estimate, bool fromDateHeader)
{
    if (!isAcceptableOffset(estimate.offsetMs)) {
        logSchoolTimeRefused(estimate.offsetMs);
        parts_.problems.show(kRefusedProblem, refusedMessage(estimate.offsetMs));
        return;
    }
    parts_.problems.forget(kRefusedProblem);
    const qint64 change = std::llabs(estimate.offsetMs - parts_.clock.offsetMs());
    if (change == 0 || (fromDateHeader && change <= kDateHeaderPrecisionMs))
        return;
    setOffset(estimate.offsetMs);
    if (std::llabs(estimate.offsetMs - loggedMs_) > kLoggedChangeMs) {
        loggedMs_ = estimate.offsetMs;
        logSchoolTimeOffset(estimate.offsetMs, estimate.roundTripMs, fromDateHeader);
    }
}

void SchoolTime::setOffset(qint64 offsetMs)
{
    parts_.clock.setOffsetMs(offsetMs);
    emit moved();
}

QString SchoolTime::refusedMessage(qint64 offsetMs)
{
    return QStringLiteral("Часы этого компьютера и часы сервера расходятся на %1 ч., больше чем на 12 часов: "
                          "время сервера не принято, звонки идут по часам этого компьютера.\n"
                          "Проверьте дату, время и часовой пояс на этом компьютере и на сервере.")
        .arg(double(std::llabs(offsetMs)) / 3600000.0, 0, 'f', 1);
}
