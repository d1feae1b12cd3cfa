#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

// The server's log on standard error (the journal, under the service manager), kept readable
// when one host floods it: per host and minute, a line is written as it comes the first
// `sameLines` times it is the same and while the host has written fewer than `hostLines`;
// the rest are counted and written as one line with the count when the minute is over.
// Thread-safe.
class HostLog final {
public:
    using Clock = std::chrono::steady_clock;

    explicit HostLog(std::FILE *out = stderr, int sameLines = 3, int hostLines = 200);

    // One line about `host` (without the line end).
    void write(const std::string &host, const std::string &line);
    // Writes the counts of the minutes that are over; called about once a second.
    void flushMinutes();
    // Writes every count held, as at the end.
    void flushAll();

private:
    struct Minute final {
        Clock::time_point start;
        int written = 0;
        std::map<std::string, int> times; // how often each written line came
        long long held = 0;
        std::string last;
    };

    void summarise(const std::string &host, const Minute &minute);

    std::FILE *const out_;
    const int sameLines_;
    const int hostLines_;
    std::mutex mutex_;
    std::map<std::string, Minute> minutes_;
};
