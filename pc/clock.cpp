/*
 * Keeps time in dots on one of two bases: a counter moved by charges and waits, or the steady
 * clock's time since reset, which waits sleep through.
 */
#include "pc/clock.h"

#include "pc/sleep.h"

void Clock::reset(bool real, std::uint64_t start_dot) {
    real_ = real;
    following_ = false;
    virtual_now_ = start_dot;
    start_dot_ = start_dot;
    start_ = std::chrono::steady_clock::now();
}

std::uint64_t Clock::real_now() const {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    return start_dot_ + std::uint64_t(ns) * (DOTS_PER_SECOND / 1000) / 1000000;
}

void Clock::wait_until(std::uint64_t dot) {
    if (!real_ || following_) {
        if (dot > virtual_now_ && !following_) virtual_now_ = dot;
        return;
    }
    while (true) {
        std::uint64_t t = now();
        if (t >= dot) return;
        // Rounded down, so a sleep can end just short of the dot; the loop then looks again.
        auto ns = (dot - t) * 1000000 / (DOTS_PER_SECOND / 1000);
        host_sleep(std::chrono::nanoseconds(ns));
    }
}
