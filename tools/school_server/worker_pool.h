#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that serve the HTTP connections, one connection each at a time. The pool
// starts small and adds a thread whenever a connection would otherwise wait for one, up to
// `most` threads, so that clients that are slow to send or that sit idle on an open
// connection hold only their own thread while every other client is served at once.
// Threads, once made, stay until the end.
class WorkerPool final : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t most, std::size_t first = 8);
    ~WorkerPool() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void addThread();
    void work();

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool ending_ = false;
};
