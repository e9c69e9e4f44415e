/*
 * A ring of packed key words: push writes at the tail, and both readers consume from the head.
 */
#include "pc/keyboard.h"

bool Keyboard::push(std::uint8_t scan, std::uint8_t ch) {
    int next = (tail_ + 1) % SLOTS;
    // Filling the last slot would make tail equal head, which means empty.
    if (next == head_) return false;
    slots_[tail_] = std::uint16_t(scan << 8 | ch);
    tail_ = next;
    return true;
}

int Keyboard::read_char() {
    if (pending_extended_ >= 0) {
        int scan = pending_extended_;
        pending_extended_ = -1;
        return scan;
    }
    std::uint16_t key = slots_[head_];
    head_ = (head_ + 1) % SLOTS;
    std::uint8_t ch = key & 0xFF;
    // Character 0xE0 also reads as 0: key 0x48E0 gives 0, then 0x48 next call.
    if (ch == 0 || ch == 0xE0) {
        pending_extended_ = key >> 8;
        return 0;
    }
    return ch;
}

bool Keyboard::take_key(std::uint8_t& scan, std::uint8_t& ch) {
    pending_extended_ = -1;
    if (head_ == tail_) return false;
    std::uint16_t key = slots_[head_];
    head_ = (head_ + 1) % SLOTS;
    scan = std::uint8_t(key >> 8);
    ch = std::uint8_t(key & 0xFF);
    return true;
}
