#include "picture.h"

#include "engine/engine.h"

void set_colours() {
    for (int i = 0; i < 64; ++i) change_pal(std::int8_t(i), std::int8_t(i), std::int8_t(i / 2), std::int8_t(63 - i));
}

// Diagonal bands that move one pixel a step.
void draw(int step) {
    for (std::uint16_t y = 0; y < 200; ++y)
        for (std::uint16_t x = 0; x < 320; ++x) putpixel(x, y, std::int8_t((x + y + step) / 4 % 64), virtualscreen);
}
