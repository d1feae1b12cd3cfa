/*
 * Asks for a list of files in timed rounds and emits `changed` at most once per round. The timer
 * starts a round, and each answer sends the next request, so one request is open at a time.
 * `next_` is both the position in the list and the mark of a running round.
 */
#include "server/change_poll.h"

ChangePoll::ChangePoll(Check check, Baseline baseline, QObject *parent)
    : QObject(parent), check_(std::move(check)), baseline_(std::move(baseline)), timer_(this)
{
    timer_.setObjectName(QStringLiteral("changePoll"));
    connect(&timer_, &QTimer::timeout, this, &ChangePoll::startRound);
}

void ChangePoll::start(const QStringList &urls, int intervalMs)
{
    urls_ = urls;
    // With nothing known, the first comparison falls back to the baseline.
    known_.clear();
    next_ = -1;
    timer_.start(intervalMs);
}

void ChangePoll::stop()
{
    timer_.stop();
    next_ = -1;
}

void ChangePoll::startRound()
{
    if (next_ >= 0 || urls_.isEmpty())
        return; // the round before is still under way
    next_ = 0;
    changedInRound_ = false;
    checkNext();
}

void ChangePoll::checkNext()
{
    const QString url = urls_.at(next_);
    const auto known = known_.constFind(url);
    check_(url, known == known_.cend() ? HttpValidators{} : known->validators, this,
           [this](const HttpAnswer &answer) { answered(answer); });
}

void ChangePoll::answered(const HttpAnswer &answer)
{
    if (next_ < 0)
        return; // stopped meanwhile
    const QString url = urls_.at(next_);
    const bool failed = answer.status == 0 || answer.status >= 500 || answer.text == kHttpError;
    if (!failed && answer.status != 304) {
        const ServerClient::Fetched now{answer.status,
                                        answer.status == 200 ? ServerClient::textDigest(answer.text) : QByteArray()};
        const std::optional<ServerClient::Fetched> before = knownOf(url);
        // Without an earlier state, or with status 0 in it, there is nothing to compare: the
        // answer is only remembered.
        if (before && before->status != 0 && (before->status != now.status || before->digest != now.digest))
            changedInRound_ = true;
        known_.insert(url, Known{now, answer.validators});
    }
    if (++next_ < urls_.size())
        return checkNext();
    // The round is closed before the signal, so a receiver may call start or stop at once.
    next_ = -1;
    if (changedInRound_)
        emit changed();
}

std::optional<ServerClient::Fetched> ChangePoll::knownOf(const QString &url) const
{
    const auto known = known_.constFind(url);
    if (known != known_.cend())
        return known->file;
    return baseline_(url);
}
