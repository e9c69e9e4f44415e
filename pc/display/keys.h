// PC keyboard codes for the hosts: BIOS scan code and character of a key,
// looked up by USB HID usage (which SDL scancodes are) or by character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/display.h"  // PcKey

// A key by its HID usage, with the shift and control states of a US layout;
// with Alt, the key without a character, as the BIOS gives it.
std::optional<PcKey> pc_key_for_usage(int usage, bool shift, bool ctrl, bool alt = false);
// The key that types character `c` (ASCII), as a terminal delivers it.
std::optional<PcKey> pc_key_for_char(unsigned char c);

// The code page 437 byte that shows Unicode character `c` (0 where it has none;
// ASCII is itself).
std::uint8_t cp437_for(char32_t c);
// Any character a keyboard can type, as a key: ASCII as pc_key_for_char,
// others as their code page 437 character (scan code 0, as the BIOS gives a
// character typed on the keypad with Alt), else as a key of its own without
// a character, so that every key a person presses reaches the program.
std::optional<PcKey> pc_key_for_character(char32_t c);
// A key with Alt held, as the BIOS gives it: its scan code without its
// character (a key that has no scan code gets OTHER_SCAN's).
PcKey with_alt(PcKey k);

// The UTF-8 character at `at`: its length, with the character in `out`; 0
// while it is incomplete; NOT_UTF8 where the bytes there are not one
// (overlong forms and surrogates included).
constexpr std::size_t NOT_UTF8 = std::size_t(-1);
std::size_t utf8_at(std::string_view s, std::size_t at, char32_t& out);
// The characters of UTF-8 text; bytes that are not one are passed over.
std::vector<char32_t> utf8_characters(std::string_view s);

// Extended keys, for terminal escape sequences.
namespace pc_keys {
constexpr PcKey UP{0x48, 0}, DOWN{0x50, 0}, LEFT{0x4B, 0}, RIGHT{0x4D, 0}, HOME{0x47, 0}, END{0x4F, 0},
    PAGE_UP{0x49, 0}, PAGE_DOWN{0x51, 0}, INSERT{0x52, 0}, DELETE{0x53, 0}, ESC{0x01, 27};
constexpr std::uint8_t F1_SCAN = 0x3B;  // F1-F10 follow in order
// The scan code of the 102nd key (beside left Shift on international
// keyboards): what a character outside code page 437 arrives as.
constexpr std::uint8_t OTHER_SCAN = 0x56;
}  // namespace pc_keys
