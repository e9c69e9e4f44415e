/*
 * Stamps a 16-row arrow, kept as text, onto the picture; its spaces leave the pixels under them as
 * they are.
 */
#include "pc/display/pointer.h"

namespace {
// 'X' edge, '.' fill.
// clang-format off
const char* const arrow[] = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "X    X..X  ", "     XXX   ",
};
// clang-format on
}  // namespace

void draw_pointer(std::uint32_t* pixels, int pitch, int x, int y, std::uint32_t alpha, bool dim) {
    // Dimmed white is 63 of 255, about a quarter; black needs no dimming.
    const std::uint32_t white = dim ? 0x3F3F3Fu : 0xFFFFFFu;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; arrow[r][c]; ++c) {
            char m = arrow[r][c];
            int px = x + c, py = y + r;
            // Clipped pixel by pixel: at x = 318 only columns 0 and 1 can land.
            if (m == ' ' || px < 0 || px >= 320 || py < 0 || py >= 200) continue;
            pixels[py * pitch + px] = alpha | (m == 'X' ? 0x000000u : white);
        }
}
