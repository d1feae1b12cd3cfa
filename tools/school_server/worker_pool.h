#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// The threads that serve the HTTP connections, one connection each at a time. The pool
// starts small and adds a thread whenever a connection would otherwise wait for one, up to
// `most` threads, so that clients that are slow to send or that sit idle on an open
// connection hold only their own thread while every other client is served at once. A thread
// beyond the first ones that has had nothing to do for `idleEnd` ends, so that what a burst
// of connections took is given back.
class WorkerPool final : public httplib::TaskQueue {
public:
    WorkerPool(std::size_t most, std::size_t first, std::chrono::milliseconds idleEnd);
    ~WorkerPool() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

    std::size_t threads() const;

private:
    void addThread();
    void work();
    // Called by a thread that ends; gives freed memory back to the system once the pool is
    // down to its first threads.
    void threadEnded(std::unique_lock<std::mutex> &lock);

    const std::size_t most_;
    const std::size_t first_;
    const std::chrono::milliseconds idleEnd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool ending_ = false;
};
