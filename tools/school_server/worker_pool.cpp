/*
 * Runs queued jobs on detached threads, with one mutex guarding the queue and the counts of
 * threads and idle threads. A thread takes the oldest job under the mutex and releases it while
 * the job runs. As nothing joins the threads, shutdown waits for their count to reach zero.
 */
#include "school_server/worker_pool.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

WorkerPool::WorkerPool(std::size_t most, std::size_t first, std::chrono::milliseconds idleEnd)
    : most_(most), first_(std::min(first, most)), idleEnd_(idleEnd)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    while (threads_ < first_)
        addThread();
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::addThread()
{
    std::thread(&WorkerPool::work, this).detach();
    ++threads_;
    ++idle_; // counted as idle from the start, so that one job makes one thread
}

void WorkerPool::enqueue(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        // A notified thread counts as idle until it takes its job: with 2 idle threads, a third
        // queued job adds a thread, the second does not.
        if (jobs_.size() > idle_ && threads_ < most_ && !ending_)
            addThread();
    }
    wake_.notify_one();
}

void WorkerPool::shutdown()
{
    std::unique_lock<std::mutex> lock(mutex_);
    ending_ = true;
    wake_.notify_all();
    ended_.wait(lock, [this] { return threads_ == 0; });
}

std::size_t WorkerPool::threads() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
}

void WorkerPool::threadEnded(std::unique_lock<std::mutex> &lock)
{
    --threads_;
    --idle_;
    // Worked out before the unlock: after it, shutdown may return and the pool be destroyed, so no
    // member may be touched.
    const bool lastOfBurst = threads_ == first_ && !ending_;
    ended_.notify_all();
    lock.unlock();
    if (lastOfBurst)
        malloc_trim(0);
}

void WorkerPool::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const bool woken = wake_.wait_for(lock, idleEnd_, [this] { return !jobs_.empty() || ending_; });
        // An ending pool still runs the jobs left in the queue.
        if (jobs_.empty() && (ending_ || (!woken && threads_ > first_)))
            return threadEnded(lock); // ending, or idle too long with more threads than the first
        if (jobs_.empty())
            continue;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        --idle_;
        lock.unlock();
        job();
        lock.lock();
        ++idle_;
    }
}
