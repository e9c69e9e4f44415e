// The PC's timing, in dots of the 25.175 MHz pixel clock of mode 13h.
#pragma once

#include <cstdint>

namespace pc_timing {
constexpr std::uint64_t DOTS_PER_SECOND = 25175000;
constexpr std::uint64_t FRAME_DOTS = std::uint64_t(800) * 449;  // one refresh: 70.086 Hz
constexpr std::uint64_t RETRACE_DOTS = std::uint64_t(2) * 800;  // the retrace, two lines at the start of each
constexpr std::uint64_t CALL_DOTS = 40;                         // any call into the PC, about an ISA access
}  // namespace pc_timing
