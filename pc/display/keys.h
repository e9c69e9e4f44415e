// PC keyboard codes for the hosts: BIOS scan code and character of a key,
// looked up by USB HID usage (which SDL scancodes are) or by character.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/display.h"  // PcKey

// A key by its HID usage, with the shift and control states of a US layout.
std::optional<PcKey> pc_key_for_usage(int usage, bool shift, bool ctrl);
// The key that types character `c` (ASCII), as a terminal delivers it.
std::optional<PcKey> pc_key_for_char(unsigned char c);

// Extended keys, for terminal escape sequences.
namespace pc_keys {
constexpr PcKey UP{0x48, 0}, DOWN{0x50, 0}, LEFT{0x4B, 0}, RIGHT{0x4D, 0}, HOME{0x47, 0}, END{0x4F, 0},
    PAGE_UP{0x49, 0}, PAGE_DOWN{0x51, 0}, INSERT{0x52, 0}, DELETE{0x53, 0}, ESC{0x01, 27};
constexpr std::uint8_t F1_SCAN = 0x3B;  // F1-F10 follow in order
}  // namespace pc_keys
