#include "pc/display/terminal/terminal_dither.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The 4 x 4 Bayer matrix: thresholds spread so that every 2 x 2 block and
// every row of four holds low and high ones alike.
constexpr std::uint8_t BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int channel(std::uint32_t rgb, int shift) { return int(rgb >> shift & 255); }

// How much a plan's two colours being far apart counts against it, beside
// how far its mix is from the colour: noise costs a little, a wrong hue more.
constexpr double SPREAD_WEIGHT = 0.001;

}  // namespace

const OrderedDither::Plan& OrderedDither::plan(std::uint32_t rgb) {
    if (plans_.empty()) {
        plans_.resize(std::size_t(1) << 18);
        known_.resize(std::size_t(1) << 18);
    }
    const std::size_t key = (rgb >> 18 & 0x3F) << 12 | (rgb >> 10 & 0x3F) << 6 | (rgb >> 2 & 0x3F);
    Plan& p = plans_[key];
    if (known_[key]) return p;
    known_[key] = true;
    // The plan is two entries in the ratio whose mix comes closest to the
    // colour (in the terminal's own sRGB values, as the eye averages
    // neighbouring cells), the two kept alike so the pattern is quiet. Two,
    // not more: a cell shows two colours, so a plain colour's cells show its
    // plan whole. The entries tried: all sixteen, or the twelve of the 256
    // nearest the colour.
    const auto eight = [](std::size_t six) { return int(six << 2 | six >> 4); };
    const int goal[3] = {eight(key >> 12), eight(key >> 6 & 0x3F), eight(key & 0x3F)};
    const auto distance = [](const int x[3], std::uint32_t c) {
        const int dr = x[0] - channel(c, 16), dg = x[1] - channel(c, 8), db = x[2] - channel(c, 0);
        return dr * dr + dg * dg + db * db;
    };
    std::vector<int> tried;
    if (depth_ == ColourDepth::C16) {
        for (int i = 0; i < 16; ++i) tried.push_back(i);
    } else {
        for (int i = 16; i < 256; ++i) tried.push_back(i);
        std::partial_sort(tried.begin(), tried.begin() + 12, tried.end(), [&](int a, int b) {
            return distance(goal, terminal_palette_rgb(a)) < distance(goal, terminal_palette_rgb(b));
        });
        tried.resize(12);
    }
    double best = 1e30;
    int best_a = tried[0], best_b = tried[0], best_k = 0;
    for (std::size_t i = 0; i < tried.size(); ++i)
        for (std::size_t j = i; j < tried.size(); ++j) {
            const std::uint32_t a = terminal_palette_rgb(tried[i]), b = terminal_palette_rgb(tried[j]);
            const int ab[3] = {channel(a, 16), channel(a, 8), channel(a, 0)};
            const double spread = distance(ab, b);
            for (int k = 0; k <= (i == j ? 0 : 16); ++k) {
                double d = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    const int shift = 16 - 8 * ch;
                    const double mix = (channel(a, shift) * (16 - k) + channel(b, shift) * k) / 16.0;
                    d += (mix - goal[ch]) * (mix - goal[ch]);
                }
                d += SPREAD_WEIGHT * spread * (std::abs(k - 8) / 16.0 + 0.5);
                if (d < best) {
                    best = d;
                    best_a = tried[i];
                    best_b = tried[j];
                    best_k = k;
                }
            }
        }
    // Thresholds below k show b.
    for (int t = 0; t < 16; ++t) p[std::size_t(t)] = std::uint8_t(t < best_k ? best_b : best_a);
    return p;
}

int OrderedDither::code(std::uint32_t rgb, int x, int y) { return plan(rgb)[BAYER[y & 3][x & 3]]; }
