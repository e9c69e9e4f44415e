// letters: text in a font of the program's own, 5 x 7 pixels a letter,
// drawn four times as large, scrolling from right to left along a wave; the
// rows take the colours of a rainbow that turns by the palette.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

// Each glyph seven rows, top first, as two hex digits each: five pixels a
// row, the leftmost the highest bit.
const char CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.!,-";
const char* const GLYPHS[] = {
    "0e11111f111111", "1e11111e11111e", "0e11101010110e", "1e11111111111e", "1f10101e10101f", "1f10101e101010",
    "0e11101711110f", "1111111f111111", "0e04040404040e", "0702020202120c", "11121418141211", "1010101010101f",
    "111b1515111111", "11111915131111", "0e11111111110e", "1e11111e101010", "0e11111115120d", "1e11111e141211",
    "0f10100e01011e", "1f040404040404", "1111111111110e", "11111111110a04", "1111111515150a", "11110a040a1111",
    "11110a04040404", "1f01020408101f", "0e11131519110e", "040c040404040e", "0e11010204081f", "1f02040201110e",
    "02060a121f0202", "1f101e0101110e", "0608101e11110e", "1f010204080808", "0e11110e11110e", "0e11110f01020c",
    "00000000000c0c", "04040404040004", "000000000c0408", "0000001f000000",
};
constexpr int SCALE = 4, ADVANCE = 6 * SCALE;  // a letter and a column of space
const char MESSAGE[] = "HELLO FROM MODE 13H, 320 X 200 IN 256 COLOURS - WRITE YOUR OWN!      ";

// Row `row` (0-6) of the letter `c`, five bits; a space or unknown is empty.
int glyph_row(char c, int row) {
    const char* at = std::strchr(CHARS, c);
    if (!at || c == '\0') return 0;
    const char* hex = GLYPHS[at - CHARS] + std::ptrdiff_t(2) * row;
    auto digit = [](char h) { return h <= '9' ? h - '0' : h - 'a' + 10; };
    return digit(hex[0]) * 16 + digit(hex[1]);
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"letters", "text in a font of its own, scrolling along a wave", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    const int length = int(std::strlen(MESSAGE)) * ADVANCE;
    PAL palette[256] = {};
    for (int step = 0; !kbhit(); ++step) {
        clrscreen(virtualscreen);
        // Each screen column: which letter and which of its columns is there.
        for (int x = 0; x < 320; ++x) {
            const int along = (x + step * 2) % length, column = along % ADVANCE / SCALE;
            if (column >= 5) continue;
            const char c = MESSAGE[along / ADVANCE];
            const int top = 86 + int(30 * std::sin((x + step * 3) / 40.0));
            for (int row = 0; row < 7; ++row)
                if (glyph_row(c, row) >> (4 - column) & 1)
                    for (int dy = 0; dy < SCALE; ++dy) {
                        const int y = top + row * SCALE + dy;
                        putpixel(std::uint16_t(x), std::uint16_t(y), std::int8_t(1 + y % 200 / 2), virtualscreen);
                    }
        }
        // Colours 1-100: a rainbow down the screen, turning.
        for (int i = 0; i < 100; ++i) {
            const double a = (i + step) * 2 * 3.14159265358979 / 100;
            palette[1 + i] = {std::int8_t(32 + 31 * std::sin(a)), std::int8_t(32 + 31 * std::sin(a + 2.1)),
                              std::int8_t(32 + 31 * std::sin(a + 4.2))};
        }
        wait_retrace();
        set_palette(palette);
        copyscr(physicalscreen, virtualscreen);
    }
    getch();
    set_text_mode();
    return 0;
}
