#include "pc/display/keys.h"

namespace {

struct Row {
    int usage;
    std::uint8_t scan;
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
    {88, 0x1C, 13, 13},  // keypad Enter
};
// clang-format on

}  // namespace

std::optional<PcKey> pc_key_for_usage(int usage, bool shift, bool ctrl) {
    if (usage >= 58 && usage <= 67) return PcKey{std::uint8_t(pc_keys::F1_SCAN + usage - 58), 0};  // F1-F10
    for (const Row& r : rows) {
        if (r.usage != usage) continue;
        char ch = shift ? r.shifted : r.normal;
        if (ctrl && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 1);
        else if (ctrl && ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 1);
        return PcKey{r.scan, std::uint8_t(ch)};
    }
    return std::nullopt;
}

std::optional<PcKey> pc_key_for_char(unsigned char c) {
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
