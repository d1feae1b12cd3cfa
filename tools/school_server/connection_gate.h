#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Who may hold a connection of the server: at most `perHost` open connections from one client
// address and `total` in all. A host at its limit has its newest connection refused. When the
// total is reached, the newest connection of the host that holds the most makes room for a
// host that holds fewer, so that a host which opens many connections never keeps out a host
// which opens a few. Thread-safe; the HTTP workers and the greeting side each have their own.
class ConnectionGate final {
public:
    // What a connection is told at the door. `evicted` names a connection of another host
    // to be cut off to make room (0: none).
    struct Admission final {
        bool admitted = false;
        std::uint64_t ticket = 0;   // for leave(), when admitted
        std::uint64_t evicted = 0;
    };

    ConnectionGate(std::size_t perHost, std::size_t total);

    // A connection from `host` asks to come in; `cut` is called, under the gate's lock, with
    // the handle given to the connection that must make room, while that one is still open.
    template <typename Cut>
    Admission enter(const std::string &host, std::uintptr_t handle, Cut cut)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Admission admission = admit(host, handle);
        if (admission.evicted != 0)
            cut(evictedHandle_);
        return admission;
    }
    // The connection with `ticket` from `host` has closed (or is about to).
    void leave(const std::string &host, std::uint64_t ticket);

    std::size_t open() const;

private:
    struct Held final {
        std::uint64_t ticket;
        std::uintptr_t handle;
    };

    Admission admit(const std::string &host, std::uintptr_t handle);
    std::map<std::string, std::vector<Held>>::iterator busiestHost();

    const std::size_t perHost_;
    const std::size_t total_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Held>> held_; // oldest first
    std::size_t open_ = 0;
    std::uint64_t nextTicket_ = 1;
    std::uintptr_t evictedHandle_ = 0;
};
