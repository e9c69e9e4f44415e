// The fire: heat values in virtualscreen that double as palette indices. Two
// seed rows live in the window's tail, at offsets 64000-64639.
#include "engine/engine.h"
#include "pc/pc.h"

PAL firepal[256] = {};

void generate_fire_palette(PAL* pal) {
    pal[0] = {0, 0, 0};
    for (int n = 1; n <= 127; ++n) pal[n] = {std::int8_t(n / 2), 0, 0};
    for (int n = 128; n <= 191; ++n) pal[n] = {63, std::int8_t(n - 128), 0};
    for (int n = 192; n <= 254; ++n) pal[n] = {63, 63, std::int8_t(n - 192)};
    pal[255] = {63, 63, 63};
}

void update_last_lines() {
    byte* f = virtualscreen;
    for (int x = 0; x < X_SIZE; ++x) {
        f[std::uint16_t(SCREEN_SIZE + x)] = byte(pc_rand() % 256);
        f[std::uint16_t(SCREEN_SIZE + X_SIZE + x)] = byte(pc_rand() % 100 + 1);
    }
}

namespace {

// Every byte a pass reads lies above the one it writes, so the sweep works
// in place in increasing order.
template <bool High>
void fire_pass() {
    byte* f = virtualscreen;
    const std::uint16_t row = std::uint16_t(X_SIZE);
    const std::int8_t heat = FIRE_HEIGHT;
    const std::int8_t cool = High ? std::int8_t(FIRE_HEIGHT >> 2) : FIRE_HEIGHT;
    const std::uint8_t max = MAX_HEIGHT;
    for (std::uint16_t x = 0; x < SCREEN_SIZE; ++x) {
        std::uint16_t sum = std::uint16_t(f[std::uint16_t(x + 1)] + f[std::uint16_t(x + row - 1)] +
                                          f[std::uint16_t(x + row)] + f[std::uint16_t(x + row + 1)]);
        byte v = byte(sum >> 2);
        if (v > 0 && v < max) v = byte(v - cool);
        else if (v < 220) v = byte(v + heat);
        f[x] = v;
    }
}

}  // namespace

void move_firebasso() { fire_pass<false>(); }
void move_firealto() { fire_pass<true>(); }
