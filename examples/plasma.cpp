// plasma: a picture drawn once and moved by its palette alone. Every
// retrace the 256 colours turn by one place; no pixel is written again.
#include <cmath>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

// A smooth loop of colours, `k` from 0 to 255, in the DAC's 6-bit steps.
PAL colour_at(int k) {
    const double a = k * 3.14159265358979 / 128;
    return {std::int8_t(32 + 31 * std::sin(a)), std::int8_t(32 + 31 * std::sin(a + 2.1)),
            std::int8_t(32 + 31 * std::sin(a + 4.2))};
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"plasma", "a plasma that moves by palette cycling: the pixels are drawn once", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    // Four waves summed give each pixel its place in the loop of colours.
    for (std::uint16_t y = 0; y < 200; ++y)
        for (std::uint16_t x = 0; x < 320; ++x) {
            const double v = std::sin(x / 16.0) + std::sin(y / 8.0) + std::sin((x + y) / 16.0) +
                             std::sin(std::hypot(x - 160.0, y - 100.0) / 8.0);
            putpixel(x, y, std::int8_t(int((v + 4) * 32) & 255), virtualscreen);
        }
    copyscr(physicalscreen, virtualscreen);
    PAL palette[256];
    for (int step = 0; !kbhit(); ++step) {
        for (int i = 0; i < 256; ++i) palette[i] = colour_at((i + step) & 255);
        wait_retrace();  // the DAC is written while nothing is drawn
        set_palette(palette);
    }
    getch();
    set_text_mode();
    return 0;
}
