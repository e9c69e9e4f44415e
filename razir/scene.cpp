/*
 * Composes each frame in tempscreen, back to front: balls behind the band, the band, then balls
 * before it. Sprites and band are both copied from virtualscreen. Moving a ball waits for a
 * retrace, so a frame spans seven of them, about a tenth of a second.
 */
#include "razir/scene.h"

#include "engine/engine.h"
#include "pc/pc.h"

void scene_setup() {
    clrscreen(physicalscreen);
    clrscreen(virtualscreen);
    clrscreen(tempscreen);
    pcx(SCENE_PICTURE);
    Init();
}

void draw_ball(const ball& b) {
    int top = b.y, rows = BALL_SIZE, first = 0;
    // At y = -5, sprite rows 5 to 32 are drawn from screen row 0.
    if (top < 0) {
        first = -top;
        rows -= first;
        top = 0;
    }
    if (top + rows > 200) rows = 200 - top;
    if (rows <= 0 || b.x <= -BALL_SIZE || b.x >= 320) return;
    copyimmtrasp(tempscreen, virtualscreen, BALL_SIZE, std::int16_t(rows), std::int16_t(b.texture * 33 + 1),
                 std::int16_t(first), b.x, std::int16_t(top), 0);
}

bool touching(const ball& i, const ball& a) {
    auto between = [](int v, int lo) { return v > lo && v < lo + BALL_SIZE; };
    // True when the x ranges overlap and the y values differ by 1 to 32: for y 50 and 60, 60 lies
    // between 50 and 83.
    if (i.x < a.x) return i.x + BALL_SIZE > a.x && (between(a.y, i.y) || between(a.y + BALL_SIZE, i.y));
    return a.x + BALL_SIZE > i.x && (between(i.y, a.y) || between(i.y + BALL_SIZE, a.y));
}

void contact_pass(int i) {
    for (int a = 0; a < BALLS; ++a) {
        if (a == i) continue;
        if (razir[i].davanti == razir[a].davanti && touching(razir[i], razir[a])) {
            // A ball i touching two others flips twice and keeps its direction, while each of them
            // flips once.
            razir[i].destsin = std::int16_t(1 - razir[i].destsin);
            razir[a].destsin = std::int16_t(1 - razir[a].destsin);
        }
    }
}

void scene_frame(bool contact) {
    for (int i = 0; i < BALLS; ++i) {
        if (contact) contact_pass(i);
        muovipalla(std::int16_t(i));
        if (razir[i].davanti == 0) draw_ball(razir[i]);
    }
    copyimmtrasp(tempscreen, virtualscreen, 320, 142, 0, BAND_TOP, 0, BAND_TOP, 0);
    for (int i = 0; i < BALLS; ++i)
        if (razir[i].davanti == 1) draw_ball(razir[i]);
    copyscr(physicalscreen, tempscreen);
    // Leaves an empty tempscreen for the next frame, which draws only balls and band.
    clrscreen(tempscreen);
}
