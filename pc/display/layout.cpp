#include "pc/display/layout.h"

#include <algorithm>
#include <cmath>

Rect fit_picture(int w, int h, bool integer, bool square) {
    Rect r;
    if (w <= 0 || h <= 0) return r;
    // The picture's shape: 4:3 (each pixel 1 wide and 1.2 high) or 16:10.
    const int aw = square ? 16 : 4, ah = square ? 10 : 3;
    if (integer && square) {
        int k = std::max(1, std::min(w / 320, h / 200));
        r.w = 320 * k;
        r.h = 200 * k;
    } else if (integer) {
        // Whole multiples both ways where a pair keeps 4:3 exactly (5 x 6,
        // 10 x 12); else whole multiples down the rows with the width fitted
        // to 4:3, as emulators do. Never a silent change of shape.
        int k = std::min(w / 1600, h / 1200);
        if (k >= 1) {
            r.w = 1600 * k;
            r.h = 1200 * k;
        } else {
            int sy = std::max(1, h / 200);
            while (sy > 1 && 200 * sy * 4 / 3 > w) --sy;
            r.h = 200 * sy;
            r.w = std::min(w, r.h * 4 / 3);
        }
    } else if (w * ah <= h * aw) {
        r.w = w;
        r.h = w * ah / aw;
    } else {
        r.h = h;
        r.w = h * aw / ah;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

int initial_scale(int screen_w, int screen_h, bool square) {
    int s = std::min(screen_w / 320, screen_h / (square ? 200 : 240));
    return std::max(1, s);
}

void sharp_factors(const Rect& dest, int& kx, int& ky) {
    kx = std::max(1, dest.w / 320);
    ky = std::max(1, dest.h / 200);
}

TerminalGrid terminal_grid(int cols, int rows, int cell_w, int cell_h, bool square) {
    constexpr int MAX_W = 4 * 320, MAX_H = 4 * 240;
    TerminalGrid g;
    g.cols = std::clamp(cols, 1, 4 * MAX_W);
    g.rows = std::clamp(rows, 2, 4 * MAX_H);
    if (cell_w <= 0 || cell_h <= 0) cell_w = 1, cell_h = 2;
    // Cells of cell_w x cell_h, each two parts high: the picture `pw` cells
    // wide and `ph` parts high looks aw:ah when pw * cell_w : ph * cell_h / 2
    // is, in all but the status row. (64-bit: the products of absurd sizes.)
    const long long aw = square ? 16 : 4, ah = square ? 10 : 3;
    const long long across = aw * cell_h, down = ah * 2LL * cell_w;
    int ph = std::min(2 * (g.rows - 1), MAX_H);
    g.pw = int(std::min({(long long)g.cols, ph * across / down, (long long)MAX_W}));
    g.ph = int(std::min((long long)ph, g.pw * down / across)) & ~1;
    if (g.ph < 2) g.ph = 2;
    // The width again from the even height, to the nearest half cell.
    g.pw = std::max(1, int(std::min((long long)g.pw, (g.ph * across + down / 2) / down)));
    g.left = (g.cols - g.pw) / 2;
    g.top = ((g.rows - 1) - g.ph / 2) / 2;
    return g;
}
