/*
 * Runs coding jobs on a few worker threads fed from one locked queue, and hands each result back
 * through the future of its packaged task.
 */
#include "pc/record/coding_threads.h"

#include <algorithm>

CodingThreads::CodingThreads() {
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 for unknown, which means no workers, as with one core. 3
    // cores give 2 workers, 8 give 4.
    unsigned n = cores > 1 ? std::min(cores - 1, 4u) : 0;
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

CodingThreads::~CodingThreads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so that a worker between its test and its sleep cannot miss the
        // wake-up.
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

std::future<CodingThreads::Bytes> CodingThreads::run(std::function<Bytes()> job) {
    std::packaged_task<Bytes()> task(std::move(job));
    auto result = task.get_future();
    if (workers_.empty()) {
        task();
        return result;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
    return result;
}

void CodingThreads::work() {
    while (true) {
        std::packaged_task<Bytes()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing waits
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run outside the lock, so that other workers can take jobs meanwhile.
        task();
    }
}
