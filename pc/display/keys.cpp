/*
 * Turns keys and typed characters into the scan code and character pairs that a PC keyboard gives.
 * One way in is a HID usage with its modifier states; the other is a character, which the UTF-8
 * functions can supply from text. Both ways search the same table of US keys, while characters
 * beyond ASCII go through the code page 437 table instead. Nothing here keeps state between calls:
 * the tables are constant and modifiers come in as arguments.
 */
#include "pc/display/keys.h"

namespace {

// One key of a US keyboard. Searches run from the top and stop at the first match, so the order of
// rows decides which key a shared character gets: '1' finds the main block's 0x02 before the
// keypad's 0x4F.
struct Row {
    int usage;
    std::uint8_t scan;
    // 0 means the key gives no character in that state, as with Tab under Shift.
    char normal, shifted;
};

// USB HID usages of the main block, with set 1 scan codes and US characters.
// clang-format off
const Row rows[] = {
    {4, 0x1E, 'a', 'A'},   {5, 0x30, 'b', 'B'},   {6, 0x2E, 'c', 'C'},   {7, 0x20, 'd', 'D'},   {8, 0x12, 'e', 'E'},
    {9, 0x21, 'f', 'F'},   {10, 0x22, 'g', 'G'},  {11, 0x23, 'h', 'H'},  {12, 0x17, 'i', 'I'},  {13, 0x24, 'j', 'J'},
    {14, 0x25, 'k', 'K'},  {15, 0x26, 'l', 'L'},  {16, 0x32, 'm', 'M'},  {17, 0x31, 'n', 'N'},  {18, 0x18, 'o', 'O'},
    {19, 0x19, 'p', 'P'},  {20, 0x10, 'q', 'Q'},  {21, 0x13, 'r', 'R'},  {22, 0x1F, 's', 'S'},  {23, 0x14, 't', 'T'},
    {24, 0x16, 'u', 'U'},  {25, 0x2F, 'v', 'V'},  {26, 0x11, 'w', 'W'},  {27, 0x2D, 'x', 'X'},  {28, 0x15, 'y', 'Y'},
    {29, 0x2C, 'z', 'Z'},  {30, 0x02, '1', '!'},  {31, 0x03, '2', '@'},  {32, 0x04, '3', '#'},  {33, 0x05, '4', '$'},
    {34, 0x06, '5', '%'},  {35, 0x07, '6', '^'},  {36, 0x08, '7', '&'},  {37, 0x09, '8', '*'},  {38, 0x0A, '9', '('},
    {39, 0x0B, '0', ')'},  {40, 0x1C, 13, 13},    {41, 0x01, 27, 27},    {42, 0x0E, 8, 8},      {43, 0x0F, 9, 0},
    {44, 0x39, ' ', ' '},  {45, 0x0C, '-', '_'},  {46, 0x0D, '=', '+'},  {47, 0x1A, '[', '{'},  {48, 0x1B, ']', '}'},
    {49, 0x2B, '\\', '|'}, {51, 0x27, ';', ':'},  {52, 0x28, '\'', '"'}, {53, 0x29, '`', '~'},  {54, 0x33, ',', '<'},
    {55, 0x34, '.', '>'},  {56, 0x35, '/', '?'},
    // Keys without a character.
    {73, 0x52, 0, 0},      {74, 0x47, 0, 0},      {75, 0x49, 0, 0},      {76, 0x53, 0, 0},      {77, 0x4F, 0, 0},
    {78, 0x51, 0, 0},      {79, 0x4D, 0, 0},      {80, 0x4B, 0, 0},      {81, 0x50, 0, 0},      {82, 0x48, 0, 0},
    // The keypad, with Num Lock on as a PC starts: digits, and with Shift
    // the keys printed under them (without a character).
    {84, 0x35, '/', '/'},  {85, 0x37, '*', '*'},  {86, 0x4A, '-', '-'},  {87, 0x4E, '+', '+'},  {88, 0x1C, 13, 13},
    {89, 0x4F, '1', 0},    {90, 0x50, '2', 0},    {91, 0x51, '3', 0},    {92, 0x4B, '4', 0},    {93, 0x4C, '5', 0},
    {94, 0x4D, '6', 0},    {95, 0x47, '7', 0},    {96, 0x48, '8', 0},    {97, 0x49, '9', 0},    {98, 0x52, '0', 0},
    {99, 0x53, '.', 0},
};
// clang-format on

// Code page 437's upper half, 0x80-0xFF, as Unicode.
// clang-format off
const char16_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

}  // namespace

std::optional<PcKey> pc_key_for_usage(int usage, bool shift, bool ctrl, bool alt) {
    // Worked out instead of looked up, and before the modifiers are considered, so they change
    // nothing here: usage 60 gives 0x3B + 2 = 0x3D.
    if (usage >= 58 && usage <= 67) return PcKey{std::uint8_t(pc_keys::F1_SCAN + usage - 58), 0};  // F1-F10
    for (const Row& r : rows) {
        if (r.usage != usage) continue;
        char ch = shift ? r.shifted : r.normal;
        // Ctrl folds both cases to 1-26, so Ctrl+C is 3 with or without Shift; other characters
        // pass unchanged.
        if (ctrl && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 1);
        else if (ctrl && ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 1);
        // After Ctrl, so Alt wins when both are held.
        if (alt) ch = 0;
        return PcKey{r.scan, std::uint8_t(ch)};
    }
    return std::nullopt;
}

std::optional<PcKey> pc_key_for_char(unsigned char c) {
    // These codes are taken before the Ctrl + letter range, which contains 8, 9, 10 and 13;
    // otherwise Enter would arrive as Ctrl+M, with M's scan code.
    if (c == 13 || c == 10) return PcKey{0x1C, 13};
    if (c == 127 || c == 8) return PcKey{0x0E, 8};
    if (c == 9) return PcKey{0x0F, 9};
    if (c == 27) return pc_keys::ESC;
    if (c >= 1 && c <= 26) {  // Ctrl + letter
        for (const Row& r : rows)
            if (r.normal == char('a' + c - 1)) return PcKey{r.scan, c};
    }
    for (const Row& r : rows) {
        if (r.normal == char(c) || r.shifted == char(c)) return PcKey{r.scan, c};
    }
    if (c >= 32 && c < 127) return PcKey{0, c};
    return std::nullopt;
}

std::uint8_t cp437_for(char32_t c) {
    if (c < 0x80) return std::uint8_t(c);
    for (int i = 0; i < 128; ++i)
        if (upper_half[i] == c) return std::uint8_t(0x80 + i);
    // Cannot be mistaken for a match, as the search yields 0x80-0xFF; pc_key_for_character relies
    // on this.
    return 0;
}

PcKey with_alt(PcKey k) { return PcKey{k.scan ? k.scan : pc_keys::OTHER_SCAN, 0}; }

std::optional<PcKey> pc_key_for_character(char32_t c) {
    if (c < 0x80) return pc_key_for_char(static_cast<unsigned char>(c));
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;  // not a character
    if (std::uint8_t b = cp437_for(c)) return PcKey{0, b};
    return PcKey{pc_keys::OTHER_SCAN, 0};
}

// `at` must lie inside `s`, since the lead byte is read unchecked. `out` is written only on
// success.
std::size_t utf8_at(std::string_view s, std::size_t at, char32_t& out) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(at);
    const std::size_t len = lead >= 0xC2 && lead < 0xE0   ? 2
                            : lead >= 0xE0 && lead < 0xF0 ? 3
                            : lead >= 0xF0 && lead < 0xF5 ? 4
                                                          : 0;
    if (len == 0) return NOT_UTF8;
    // The shift leaves the lead's payload bits: for C3 A9, 0x7F >> 2 is 0x1F, giving 3, and the
    // next byte makes 3 << 6 | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        // Tested byte by byte, so a wrong byte already present gives NOT_UTF8 instead of a wait
        // for more.
        if (at + k >= s.size()) return 0;
        if ((b(at + k) & 0xC0) != 0x80) return NOT_UTF8;
        c = (c << 6) | (b(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and beyond U+10FFFF are not characters.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return NOT_UTF8;
    out = c;
    return len;
}

std::vector<char32_t> utf8_characters(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        std::size_t len = utf8_at(s, i, c);
        // No more bytes will follow here, so a character cut off at the end is dropped like a bad
        // one. Moving on by a single byte keeps the loop advancing and lets decoding resume at the
        // next lead byte.
        if (len == 0 || len == NOT_UTF8) {
            ++i;  // not a character: passed over
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}
