// The trace of the PC's ports and interrupts: what a test may read back of
// what the program did, in order.
#pragma once

#include <cstdint>

namespace pc_trace {

struct Event {
    enum Kind { Out, In, Int } kind;
    std::uint16_t port;                    // port, or interrupt vector
    std::uint16_t value;                   // value written or read, or AX on entry
    std::uint16_t bx = 0, cx = 0, dx = 0;  // an interrupt's other registers on entry
    bool operator==(const Event&) const = default;
};

}  // namespace pc_trace
