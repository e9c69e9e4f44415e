// copper: bars of colour rising and falling, moved by the palette alone.
// The picture is drawn once: each pixel holds the colour of its row (bent
// a little by a wave across the screen). Every retrace the 200 colours are
// worked out afresh from where the bars are, and no pixel is written again.
#include <cmath>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

struct Bar {
    double r, g, b;  // its colour at the centre, 0-63
    double speed, phase;
};

const Bar bars[] = {{63, 10, 10, 0.031, 0.0},
                    {63, 50, 0, 0.027, 1.1},
                    {10, 63, 20, 0.023, 2.3},
                    {0, 40, 63, 0.035, 3.4},
                    {50, 10, 63, 0.029, 4.6}};
constexpr double HALF = 14;  // rows from a bar's centre to its edge

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"copper", "bars of colour moved by the palette alone", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    for (std::uint16_t y = 0; y < 200; ++y)
        for (std::uint16_t x = 0; x < 320; ++x) {
            const int row = int(y + 6 * std::sin(x / 24.0) + 200) % 200;
            putpixel(x, y, std::int8_t(1 + row), virtualscreen);
        }
    copyscr(physicalscreen, virtualscreen);
    PAL palette[256] = {};
    for (int step = 0; !kbhit(); ++step) {
        double rgb[200][3] = {};
        for (const Bar& bar : bars) {
            const double centre = 100 + 80 * std::sin(step * bar.speed + bar.phase);
            for (int row = int(centre - HALF); row <= int(centre + HALF); ++row) {
                if (row < 0 || row >= 200) continue;
                // Bright in the middle, dark at the edges, as a lit rod.
                const double d = std::fabs(row - centre) / HALF, light = d < 1 ? 1 - d * d : 0;
                rgb[row][0] = std::fmax(rgb[row][0], bar.r * light);
                rgb[row][1] = std::fmax(rgb[row][1], bar.g * light);
                rgb[row][2] = std::fmax(rgb[row][2], bar.b * light);
            }
        }
        for (int row = 0; row < 200; ++row)
            palette[1 + row] = {std::int8_t(rgb[row][0]), std::int8_t(rgb[row][1]), std::int8_t(rgb[row][2])};
        wait_retrace();  // the DAC is written while nothing is drawn
        set_palette(palette);
    }
    getch();
    set_text_mode();
    return 0;
}
