// scroller: a picture scrolling sideways at 70 pictures a second, a ball
// bouncing over it. The picture is kept in tempscreen; each retrace the two
// parts of it that show are copied into virtualscreen, the ball is laid over
// them (colour 0 sees through), and the whole is shown at once.
#include "engine/engine.h"
#include "pc/pc.h"

namespace {

constexpr int BALL = 32;

// A shaded ball in the top corner of `sprite`: colours 250 (dark) to 254
// (the highlight), 0 around it.
void draw_ball(byte* sprite) {
    for (int i = 0; i < 5; ++i) change_pal(std::int8_t(250 + i), std::int8_t(20 + 10 * i), std::int8_t(4 * i), 8);
    for (int y = 0; y < BALL; ++y)
        for (int x = 0; x < BALL; ++x) {
            const int dx = x - BALL / 2, dy = y - BALL / 2, hx = x - BALL / 3, hy = y - BALL / 3;
            if (dx * dx + dy * dy >= BALL * BALL / 4) continue;
            const int shade = 4 - (hx * hx + hy * hy) * 5 / (BALL * BALL);
            putpixel(std::uint16_t(x), std::uint16_t(y), std::int8_t(250 + (shade < 0 ? 0 : shade)), sprite);
        }
}

}  // namespace

int main(int argc, char** argv) {
    pc_arguments(argc, argv,
                 {"scroller", "a picture scrolling sideways under a bouncing ball",
                  "Reads fondo.pcx from its folder; any key ends it."});
    if (create_screen(2) == 1) return 1;
    byte* sprite = static_cast<byte*>(pc_malloc(65536));  // a window like the screens
    if (!sprite) return 1;
    set_vga_mode();
    if (!pcx("fondo.pcx")) return 1;  // into virtualscreen, its palette set
    copyscr(tempscreen, virtualscreen);
    clrscreen(sprite);
    draw_ball(sprite);
    int x = 40, y = 30, vx = 2, vy = 0;
    for (int shift = 0; !kbhit(); shift = (shift + 1) % 320) {
        const auto s = std::int16_t(shift);
        copyimm(virtualscreen, tempscreen, std::int16_t(320 - s), 200, s, 0, 0, 0);
        if (s) copyimm(virtualscreen, tempscreen, s, 200, 0, 0, std::int16_t(320 - s), 0);
        vy += 1;  // falling, and bouncing back off the floor and the sides
        x += vx, y += vy;
        if (y > 200 - BALL) y = 200 - BALL, vy = -vy + 1;
        if (x < 0 || x > 320 - BALL) vx = -vx, x += 2 * vx;
        copyimmtrasp(virtualscreen, sprite, BALL, BALL, 0, 0, std::int16_t(x), std::int16_t(y), 0);
        wait_retrace();
        copyscr(physicalscreen, virtualscreen);
    }
    getch();
    pc_free(sprite);
    set_text_mode();
    return 0;
}
