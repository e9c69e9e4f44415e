// The BIOS keyboard buffer: sixteen slots, one always free, each holding a
// key's scan code and character. A key typed into a full buffer is lost.
#pragma once

#include <cstdint>

class Keyboard {
public:
    void clear() {
        head_ = tail_ = 0;
        pending_extended_ = -1;
    }
    bool push(std::uint8_t scan, std::uint8_t ch);
    bool waiting() const { return head_ != tail_ || pending_extended_ >= 0; }
    int count() const { return (tail_ - head_ + SLOTS) % SLOTS + (pending_extended_ >= 0 ? 1 : 0); }
    // The C library's getch: the character; 0 and then the scan code for a
    // key without one. Call only when waiting().
    int read_char();
    // The next whole key, scan code and character (for the end of a run);
    // false when none is left. What getch has half read is dropped.
    bool take_key(std::uint8_t& scan, std::uint8_t& ch);

private:
    static constexpr int SLOTS = 16;
    std::uint16_t slots_[SLOTS]{};
    int head_ = 0, tail_ = 0;
    int pending_extended_ = -1;  // scan code still owed after a 0
};
