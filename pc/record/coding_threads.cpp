/*
 * Jobs wait in one queue under a mutex; workers take them from its front, and each result or
 * exception reaches the caller through its future.
 */
#include "pc/record/coding_threads.h"

#include <algorithm>

#include "pc/record/usable_cores.h"

CodingThreads::CodingThreads(unsigned at_least) {
    // One core left to the PC, whose thread is busy throughout, where that
    // leaves `at_least`.
    const unsigned cores = usable_cores();
    // 8 cores give 4 coders; 2 cores with at_least 2 give 2. The min keeps clamp's lower bound
    // from passing its upper one, which is undefined.
    const unsigned n = cores < 2 ? 0 : std::clamp(cores - 1, std::min(at_least, MAX_CODERS), MAX_CODERS);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

CodingThreads::~CodingThreads() {
    {
        // Set under the lock, or a worker between its test and its sleep could miss the wake.
        std::lock_guard<std::mutex> lock(mutex_);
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
        // Done unlocked, so that other workers and run() can reach the queue meanwhile.
        task();
    }
}
