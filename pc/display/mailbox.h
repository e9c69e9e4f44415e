// The newest finished picture, handed from the PC's thread to a display's
// own thread: a newer one replaces one not yet taken, so the monitor's pace
// or a slow terminal never holds up the PC. Pictures live on the heap, three
// buffers in all: the PC fills one, one waits here, the display shows one;
// each hand-off swaps pointers and never copies a picture.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

template <class T>
class Mailbox {
public:
    // The PC's thread: the buffer to fill for the next post.
    T& next() { return *spare_; }
    // The PC's thread: what next() holds goes in; one not yet taken is dropped.
    void post() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (full_) ++dropped_;
            std::swap(slot_, spare_);
            full_ = true;
        }
        ready_.notify_all();
    }
    // The display's thread: waits up to `timeout` for a post, a wake() or a
    // stop; the newest picture is swapped into `shown` (the display's own
    // buffer, handed back for the PC to fill later). False when none came.
    bool take(std::unique_ptr<T>& shown, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!full_ && !woken_ && !stopping_)
            ready_.wait_for(lock, timeout, [this] { return full_ || woken_ || stopping_; });
        woken_ = false;
        if (!full_) return false;
        std::swap(shown, slot_);
        full_ = false;
        return true;
    }
    // Ends a take's wait early (something else for the display's thread to do).
    void wake() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
        }
        ready_.notify_all();
    }
    // The display's thread is to end (after taking what waits); start() undoes it.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
    }
    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }
    std::uint64_t dropped() const { return dropped_; }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::unique_ptr<T> slot_ = std::make_unique<T>(), spare_ = std::make_unique<T>();
    bool full_ = false, woken_ = false, stopping_ = false;
    std::atomic<std::uint64_t> dropped_{0};
};
