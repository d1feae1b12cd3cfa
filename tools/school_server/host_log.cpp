/*
 * Limits how much one host can put into the log. write() prints a line or counts it in the host's
 * entry of minutes_, and summarise() prints that count once the minute is over, on the host's next
 * line or from flushMinutes(), or early from flushAll(). One mutex covers both the map and the
 * output.
 */
#include "school_server/host_log.h"

namespace {

constexpr auto kMinute = std::chrono::minutes(1);

} // namespace

HostLog::HostLog(std::FILE *out, int sameLines, int hostLines)
    : out_(out), sameLines_(sameLines), hostLines_(hostLines)
{
}

void HostLog::write(const std::string &host, const std::string &line)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point at = Clock::now();
    auto found = minutes_.find(host);
    if (found != minutes_.end() && at - found->second.start >= kMinute) {
        summarise(host, found->second);
        minutes_.erase(found);
        found = minutes_.end();
    }
    if (found == minutes_.end())
        found = minutes_.emplace(host, Minute{at, 0, {}, 0, std::string()}).first;
    Minute &minute = found->second;
    // The host bound is tested first, so `times` gains no new lines once it is reached. With the
    // defaults the fourth equal line is held.
    if (minute.written < hostLines_ && minute.times[line] < sameLines_) {
        ++minute.written;
        ++minute.times[line];
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
        return;
    }
    ++minute.held;
    minute.last = line;
}

// The caller holds mutex_, which is not recursive, so nothing here may lock it again.
void HostLog::summarise(const std::string &host, const Minute &minute)
{
    if (minute.held == 0)
        return;
    std::fprintf(out_, "%s: %lld more lines in one minute, the last: %s\n", host.c_str(), minute.held,
                 minute.last.c_str());
    std::fflush(out_);
}

void HostLog::flushMinutes()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point at = Clock::now();
    for (auto it = minutes_.begin(); it != minutes_.end();) {
        if (at - it->second.start < kMinute) {
            ++it;
            continue;
        }
        summarise(it->first, it->second);
        it = minutes_.erase(it);
    }
}

void HostLog::flushAll()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &[host, minute] : minutes_)
        summarise(host, minute);
    minutes_.clear();
}
