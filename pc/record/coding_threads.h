// Threads that code a recording's pictures while the PC goes on (GIF
// images, PNG frames): each job's bytes come back by a future, and the one
// that writes the file takes them in the order the jobs went in. One core is
// left to the PC, at most four code; on a machine with a single core each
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
    CodingThreads();
    ~CodingThreads();  // the jobs waiting are done first
    CodingThreads(const CodingThreads&) = delete;
    CodingThreads& operator=(const CodingThreads&) = delete;

    std::future<Bytes> run(std::function<Bytes()> job);
    // How many jobs may be on their way at once, for the writer to wait on.
    std::size_t capacity() const { return workers_.empty() ? 1 : workers_.size() * 2; }

private:
    void work();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Bytes()>> jobs_;
    bool stop_ = false;
};
