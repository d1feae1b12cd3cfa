#include "school_server/worker_pool.h"

WorkerPool::WorkerPool(std::size_t most, std::size_t first)
    : most_(most)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    while (threads_.size() < first && threads_.size() < most_)
        addThread();
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::addThread()
{
    threads_.emplace_back(&WorkerPool::work, this);
    ++idle_; // counted as idle from the start, so that one job makes one thread
}

void WorkerPool::enqueue(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < most_ && !ending_)
            addThread();
    }
    wake_.notify_one();
}

void WorkerPool::shutdown()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ending_)
            return;
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void WorkerPool::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !jobs_.empty() || ending_; });
        if (jobs_.empty())
            return; // ending, and nothing left to do
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        --idle_;
        lock.unlock();
        job();
        lock.lock();
        ++idle_;
    }
}
