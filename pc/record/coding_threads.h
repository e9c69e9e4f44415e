// Threads that code a recording's pictures while the PC goes on (GIF
// images, PNG frames): each job's bytes come back by a future, and the one
// that writes the file takes them in the order the jobs went in. A core is
// left to the PC where it can be, at most four code; on a single core each
// job is done at once instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class CodingThreads {
public:
    using Bytes = std::vector<std::uint8_t>;
    // A coder for each core but one, and at least `at_least` (where the
    // coding is more than the PC's own work, a coder sharing its core with
    // the PC is better than the work waiting).
    explicit CodingThreads(unsigned at_least = 1);
    ~CodingThreads();  // the jobs waiting are done first
    CodingThreads(const CodingThreads&) = delete;
    CodingThreads& operator=(const CodingThreads&) = delete;

    std::future<Bytes> run(std::function<Bytes()> job);
    // How many jobs may be on their way at once, for the writer to wait on.
    std::size_t capacity() const { return workers_.empty() ? 1 : workers_.size() * 2; }

private:
    void work();
    static constexpr unsigned MAX_CODERS = 4;

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Bytes()>> jobs_;
    bool stop_ = false;
};
