// The PC's one clock, counted in dots of the 25.175 MHz pixel clock.
// Virtual: time moves only when charged or waited for, so runs repeat
// exactly. Real: time is the host's monotonic clock and waits sleep.
#pragma once

#include <chrono>
#include <cstdint>

#include "pc/timing.h"

class Clock {
public:
    static constexpr std::uint64_t DOTS_PER_SECOND = pc_timing::DOTS_PER_SECOND;

    void reset(bool real, std::uint64_t start_dot);
    // A real clock replayed: the machine takes each reading from the log and
    // sets it here (for what only reports time); waits return at once.
    void follow(std::uint64_t start_dot) {
        reset(true, start_dot);
        following_ = true;
    }
    void set_followed(std::uint64_t dot) { virtual_now_ = dot; }
    bool real() const { return real_; }
    bool following() const { return following_; }
    std::uint64_t now() const { return real_ && !following_ ? real_now() : virtual_now_; }
    // Virtual: time passes by `dots`. Real: nothing, the host's time runs anyway.
    void charge(std::uint64_t dots) {
        if (!real_) virtual_now_ += dots;
    }
    // Returns once the clock reads `dot` or later (sleeps on a real clock).
    void wait_until(std::uint64_t dot);

    // A real clock does not count this time (the PC was paused).
    void hold_for(std::chrono::steady_clock::duration d) { start_ += d; }

    static std::uint64_t dots_from_ms(std::uint64_t ms) { return ms * DOTS_PER_SECOND / 1000; }

private:
    std::uint64_t real_now() const;
    bool real_ = false;
    bool following_ = false;
    std::uint64_t virtual_now_ = 0;
    std::uint64_t start_dot_ = 0;
    std::chrono::steady_clock::time_point start_{};
};
