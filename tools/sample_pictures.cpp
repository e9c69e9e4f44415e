#include "tools/sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pictures {
namespace {

// A small deterministic hash for texture noise: the same on every host.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t salt = 0) {
    std::uint32_t h = x * 374761393u + y * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

void set(Picture& p, int index, double r, double g, double b) {
    auto c = [](double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    p.palette[std::size_t(index) * 3] = c(r);
    p.palette[std::size_t(index) * 3 + 1] = c(g);
    p.palette[std::size_t(index) * 3 + 2] = c(b);
}

// Light from the upper left, in front. Returns shade 0..1 and specular 0..1
// for a point of the unit disc, or false outside it.
bool sphere_light(double dx, double dy, double& diffuse, double& specular) {
    double rr = dx * dx + dy * dy;
    if (rr > 1.0) return false;
    double nz = std::sqrt(1.0 - rr);
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    double d = (dx * lx + dy * ly + nz * lz) / ln;
    diffuse = std::max(0.0, d);
    // Reflection of the light about the normal, seen from the front.
    double rz = 2 * d * nz - lz / ln;
    specular = std::pow(std::max(0.0, rz), 24.0);
    return true;
}

constexpr int BALL_SHADES = 32;
constexpr int BALL_BASE = 16;  // six ramps of 32 entries: 16-207

void ball_palette(Picture& p) {
    const double hues[6][3] = {{230, 40, 40},  {60, 200, 70},  {50, 100, 240},
                               {240, 190, 40}, {170, 70, 220}, {40, 210, 220}};
    for (int t = 0; t < 6; ++t)
        for (int k = 0; k < BALL_SHADES; ++k) {
            double f = double(k) / (BALL_SHADES - 1);
            double body = std::min(1.0, 0.08 + f * 1.15);
            double glint = std::max(0.0, (f - 0.85) / 0.15);
            double rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = hues[t][c] * body * (1 - glint) + 255 * glint;
            set(p, BALL_BASE + t * BALL_SHADES + k, rgb[0], rgb[1], rgb[2]);
        }
}

void draw_ball(Picture& p, int left, int top, int t) {
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) {
            double dx = (x - 16) / 16.4, dy = (y - 16) / 16.4, diffuse, specular;
            if (!sphere_light(dx, dy, diffuse, specular)) continue;
            double level = 0.10 + 0.72 * diffuse + 0.5 * specular;
            // A little ordered dither smooths the steps between shades.
            double dither = ((x + 2 * y) % 4) / 4.0 - 0.375;
            int k = int(std::clamp(level * (BALL_SHADES - 1) + dither * 0.6, 0.0, BALL_SHADES - 1.0));
            p.at(left + x, top + y) = std::uint8_t(BALL_BASE + t * BALL_SHADES + k);
        }
}

// Band colours.
constexpr int BAND_FIRST = 58;
constexpr int BRICK = 208, MORTAR = 224, STONE = 228, HILL_FAR = 232, HILL_NEAR = 240;

void band_palette(Picture& p) {
    for (int k = 0; k < 16; ++k) {  // warm bricks, dark to light
        double f = k / 15.0;
        set(p, BRICK + k, 90 + 110 * f, 40 + 55 * f, 30 + 35 * f);
    }
    for (int k = 0; k < 4; ++k) set(p, MORTAR + k, 70 + 20 * k, 62 + 18 * k, 56 + 16 * k);
    for (int k = 0; k < 4; ++k) set(p, STONE + k, 120 + 25 * k, 112 + 24 * k, 100 + 22 * k);
    for (int k = 0; k < 8; ++k) {
        double f = k / 7.0;
        set(p, HILL_FAR + k, 30 + 50 * f, 70 + 80 * f, 45 + 40 * f);
    }
    for (int k = 0; k < 16; ++k) {
        double f = k / 15.0;
        set(p, HILL_NEAR + k, 20 + 60 * f, 50 + 110 * f, 20 + 40 * f);
    }
}

// The aqueduct: a brick deck with battlements and five round arches whose
// openings are colour 0, standing on two layers of hills.
void draw_band(Picture& p) {
    const int deck_top = 84, arch_spring = 112, arch_bottom = 200;
    for (int y = BAND_FIRST; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int v = 0;
            // Battlements: merlons 10 wide every 20 columns, rows 74-83.
            bool merlon = y >= 74 && y < deck_top && (x % 20) < 10;
            bool deck = y >= deck_top && y < arch_spring;
            bool pier = false;
            if (y >= arch_spring && y < arch_bottom) {
                // Arches centred every 64 columns, 44 wide, round above row 112.
                int cx = (x / 64) * 64 + 32, half = 22;
                int ddx = x - cx;
                bool inside;
                if (y < arch_spring + half) {
                    int ddy = arch_spring + half - y;
                    inside = ddx * ddx + ddy * ddy < half * half;
                } else {
                    inside = std::abs(ddx) < half;
                }
                pier = !inside;
            }
            if (merlon || deck || pier) {
                // Bricks 6 rows high, 14 long, every other course offset by 7.
                int course = y / 6, shift = (course % 2) * 7;
                bool mortar = y % 6 == 5 || (x + shift) % 14 == 13;
                if (mortar) {
                    v = MORTAR + int(hash(x, y) % 3);
                } else {
                    int brick = (x + shift) / 14;
                    int base = 5 + int(hash(brick, course, 7) % 8);
                    // Light from the left-top: a lighter top row, a darker bottom row.
                    int edge = (y % 6 == 0) ? 2 : (y % 6 == 4) ? -2 : 0;
                    int grain = int(hash(x, y, 3) % 3) - 1;
                    v = BRICK + std::clamp(base + edge + grain, 0, 15);
                }
                if (y == deck_top || y == deck_top + 1) v = STONE + 2 + (y - deck_top);  // the deck's coping
            }
            // Far hills from about row 150, near hills from about row 172.
            double far = 150 + 9 * std::sin(x * 0.027 + 0.5) + 5 * std::sin(x * 0.083 + 2.0);
            double near = 174 + 7 * std::sin(x * 0.045 + 1.3) + 3 * std::sin(x * 0.13);
            if (y >= near) {
                double depth = std::min(1.0, (y - near) / 22.0);
                int k = 15 - int(depth * 9) - int(hash(x, y, 11) % 3);
                v = HILL_NEAR + std::clamp(k, 0, 15);
            } else if (y >= far) {
                double depth = std::min(1.0, (y - far) / 30.0);
                int k = 7 - int(depth * 5) - int(hash(x, y, 5) % 2);
                v = HILL_FAR + std::clamp(k, 0, 7);
            }
            p.at(x, y) = std::uint8_t(v);
        }
}

}  // namespace

Picture make_fondo() {
    Picture p = blank(320, 200);
    set(p, 0, 14, 20, 58);  // the backdrop: a deep evening blue
    ball_palette(p);
    band_palette(p);
    for (int t = 0; t < 6; ++t) draw_ball(p, 33 * t + 1, 0, t);
    draw_band(p);
    return p;
}

Picture make_imm5() {
    // Values 1-255 are trail-palette indices; a pixel of value v leaves a
    // trail that lasts v frames. The rim is 150, the lit centre 255, so
    // the trail lasts two to nearly four seconds and glows through the ring.
    Picture p = blank(240, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            double dx = (x - 19.5) / 19.5, dy = (y - 19.5) / 19.5, diffuse, specular;
            if (!sphere_light(dx, dy, diffuse, specular)) continue;
            double level = std::clamp(0.15 + 0.7 * diffuse + 0.3 * specular, 0.0, 1.0);
            p.at(x, y) = std::uint8_t(150 + std::lround(level * 105));
        }
    // The second block, at (200, 0): a ring on colour 1.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            double r = std::hypot(x - 19.5, y - 19.5);
            p.at(200 + x, y) = (r > 14 && r < 19) ? std::uint8_t(100 + int(r) * 5) : 1;
        }
    for (int i = 0; i < 256; ++i) set(p, i, i, i, i);  // replaced by the trail palette at run time
    return p;
}

Picture make_vista() {
    Picture p = blank(320, 200);
    // Sky: 0-63 a gradient, sun 64-79, mountains 80-127, lake 128-191, ball ramps kept for show.
    for (int k = 0; k < 64; ++k) {
        double f = k / 63.0;
        set(p, k, 40 + 200 * f, 30 + 110 * f, 90 - 20 * f);
    }
    for (int k = 0; k < 16; ++k) set(p, 64 + k, 255, 200 + 3 * k, 120 + 8 * k);
    for (int k = 0; k < 48; ++k) {
        double f = k / 47.0;
        set(p, 80 + k, 30 + 90 * f, 25 + 60 * f, 60 + 70 * f);
    }
    for (int k = 0; k < 64; ++k) {
        double f = k / 63.0;
        set(p, 128 + k, 20 + 160 * f, 30 + 90 * f, 80 + 50 * f);
    }
    for (int k = 192; k < 256; ++k) set(p, k, 255, 255, 255);
    const int horizon = 130;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int v;
            double ridge = 95 + 18 * std::sin(x * 0.021 + 1) + 9 * std::sin(x * 0.057 + 0.3) + 4 * std::sin(x * 0.17);
            double sun = std::hypot(x - 215, y - 92);
            if (y < horizon) {
                if (y >= ridge) {
                    double shade = std::clamp((x - 100) / 220.0 + (y - ridge) / 80.0, 0.0, 1.0);
                    v = 80 + int(shade * 40) + int(hash(x, y) % 4);
                } else if (sun < 22) {
                    v = 64 + int(sun * 15 / 22);
                } else {
                    // Brighter towards the horizon, a dither between steps.
                    double f = double(y) / horizon;
                    v = std::clamp(int(f * 64 - 5 + ((x + y) % 2) * 0.8), 0, 63);  // the top rows are colour 0
                }
            } else {
                // The lake mirrors the sky with ripples.
                int my = 2 * horizon - y - int(2 * std::sin(y * 0.9 + x * 0.05));
                double f = double(std::clamp(my, 0, horizon)) / horizon;
                v = 128 + std::clamp(int(f * 55 + hash(x, y, 9) % 3), 0, 63);
                if (std::abs(x - 215) < 14 - (y - horizon) / 6 && (y % 3) != 0) v = 64 + int(hash(x, y) % 8);
            }
            p.at(x, y) = std::uint8_t(v);
        }
    return p;
}

}  // namespace pictures
