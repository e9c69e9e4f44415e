/*
 * Works out where the 320 x 200 picture goes, at 4:3 in a window or as half-cell pixels in a
 * terminal. Plain integer arithmetic with no shared state.
 */
#include "pc/host/layout.h"

#include <algorithm>
#include <cmath>

// In 1920 x 1080 this gives 1440 x 1080 at x 240; with `integer`, sx falls from 6 to 4 and the
// picture is 1280 x 800.
Rect fit_picture(int w, int h, bool integer) {
    Rect r;
    if (w <= 0 || h <= 0) return r;
    if (integer) {
        // sx across, sy = 1.2 sx rounded down: every pixel the same block.
        int sx = std::max(1, w / 320);
        while (sx > 1 && (sx * 6 / 5) * 200 > h) --sx;
        int sy = std::max(1, sx * 6 / 5);
        if (200 * sy > h) sy = std::max(1, h / 200);
        r.w = 320 * sx;
        r.h = 200 * sy;
    } else if (w * 3 <= h * 4) {
        r.w = w;
        r.h = w * 3 / 4;
    } else {
        r.h = h;
        r.w = h * 4 / 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

int initial_scale(int screen_w, int screen_h) {
    int s = std::min(screen_w / 320, screen_h / 240);
    return std::max(1, s);
}

void sharp_factors(const Rect& dest, int& kx, int& ky) {
    kx = std::max(1, dest.w / 320);
    ky = std::max(1, dest.h / 200);
}

// 80 x 24 gives ph 46, pw 61, then ph 44, left 9, top 0.
TerminalGrid terminal_grid(int cols, int rows) {
    constexpr int MAX_W = 4 * 320, MAX_H = 4 * 240;
    TerminalGrid g;
    g.cols = std::clamp(cols, 1, 4 * MAX_W);
    g.rows = std::clamp(rows, 2, 4 * MAX_H);
    // Square half-cell pixels: a 4:3 grid in all but the status row.
    int ph = std::min(2 * (g.rows - 1), MAX_H);
    g.pw = std::min({g.cols, ph * 4 / 3, MAX_W});
    g.ph = std::min(ph, g.pw * 3 / 4) & ~1;
    // Two rows give pw 2, whose 3/4 rounds to 0.
    if (g.ph < 2) g.ph = 2;
    g.left = (g.cols - g.pw) / 2;
    g.top = ((g.rows - 1) - g.ph / 2) / 2;
    return g;
}
