// tunnel: flying down a tunnel. For every pixel the angle and the distance
// to the centre are worked out once; each picture then only looks a texture
// up at (angle + turn, depth + time), darker with distance: two table reads
// and a texture read a pixel.
#include <cmath>

#include "engine/engine.h"
#include "pc/pc.h"

namespace {

std::uint8_t angle_of[200][320], depth_of[200][320], shade_of[200][320];

// A texture of 64 x 64 bricks: colour 0-63 within each of four shades.
int texture(int u, int v) {
    const int brick = ((v / 8) & 1) * 4;  // every other row of bricks set off by half
    const bool mortar = (v & 7) == 0 || ((u + brick) & 7) == 0;
    return mortar ? 8 : 24 + ((u / 8 + v / 8) & 3) * 10 + ((u ^ v) & 7);
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv, {"tunnel", "flying down a tunnel of bricks", "Any key ends it."});
    if (create_screen(1) == 1) return 1;
    set_vga_mode();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double dx = x - 160.0, dy = (y - 100.0) * 1.2, r = std::sqrt(dx * dx + dy * dy) + 1;
            angle_of[y][x] = std::uint8_t(int(128 + std::atan2(dy, dx) * 128 / 3.14159265358979) & 255);
            depth_of[y][x] = std::uint8_t(int(4096 / r) & 255);
            shade_of[y][x] = std::uint8_t(r < 24 ? 0 : r < 48 ? 1 : r < 90 ? 2 : 3);
        }
    // Four shades of a warm brick red, 64 colours each, darkest first.
    PAL palette[256];
    for (int shade = 0; shade < 4; ++shade)
        for (int i = 0; i < 64; ++i) {
            const int light = (shade + 1) * 16;
            palette[shade * 64 + i] = {std::int8_t(i * light / 64), std::int8_t(i * light / 160),
                                       std::int8_t(i * light / 256)};
        }
    wait_retrace();
    set_palette(palette);
    for (int step = 0; !kbhit(); ++step) {
        const int turn = step / 2, time = step * 2;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int u = (angle_of[y][x] + turn) & 63, v = (depth_of[y][x] + time) & 63;
                putpixel(std::uint16_t(x), std::uint16_t(y), std::int8_t(shade_of[y][x] * 64 + texture(u, v)),
                         virtualscreen);
            }
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    }
    getch();
    set_text_mode();
    return 0;
}
