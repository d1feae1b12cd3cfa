#include "school_server/connection_gate.h"

#include <algorithm>

ConnectionGate::ConnectionGate(std::size_t perHost, std::size_t total)
    : perHost_(std::max<std::size_t>(perHost, 1)), total_(std::max<std::size_t>(total, 1))
{
}

ConnectionGate::Admission ConnectionGate::admit(const std::string &host, std::uintptr_t handle)
{
    Admission admission;
    std::vector<Held> &mine = held_[host];
    if (mine.size() >= perHost_) {
        if (mine.empty())
            held_.erase(host);
        return admission;
    }
    if (open_ >= total_) {
        const auto busiest = busiestHost();
        if (busiest == held_.end() || busiest->second.size() <= mine.size() + 1) {
            if (mine.empty())
                held_.erase(host);
            return admission; // the newcomer's host is among those holding the most
        }
        // The newest of the busiest host makes room. It stays counted until it leaves, so
        // the total may pass its bound by the connections being cut off at that moment.
        const Held newest = busiest->second.back();
        busiest->second.pop_back();
        if (busiest->second.empty())
            held_.erase(busiest);
        --open_;
        admission.evicted = newest.ticket;
        evictedHandle_ = newest.handle;
    }
    admission.admitted = true;
    admission.ticket = nextTicket_++;
    held_[host].push_back(Held{admission.ticket, handle});
    ++open_;
    return admission;
}

std::map<std::string, std::vector<ConnectionGate::Held>>::iterator ConnectionGate::busiestHost()
{
    return std::max_element(held_.begin(), held_.end(),
                            [](const auto &a, const auto &b) { return a.second.size() < b.second.size(); });
}

void ConnectionGate::leave(const std::string &host, std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = held_.find(host);
    if (found == held_.end())
        return; // already cut off to make room
    std::vector<Held> &mine = found->second;
    const auto it = std::find_if(mine.begin(), mine.end(), [ticket](const Held &held) { return held.ticket == ticket; });
    if (it == mine.end())
        return;
    mine.erase(it);
    --open_;
    if (mine.empty())
        held_.erase(found);
}

std::size_t ConnectionGate::open() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}
