// The video's colours: RGB to BT.709 4:2:0 as the formulas give it, each
// 2 x 2 block's chroma from its own four pixels only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "pc/record/yuv420.h"

namespace {

// Unrounded values, so a test can measure how far a converted byte lies from the exact result.
struct Yuv {
    double y, u, v;
};
// Luma runs from 16 to 235 and chroma spreads 112 either way around 128. Pure red gives l =
// 54.213, so y = 62.56, u = 102.34 and v = 240, which round to the 63, 102, 240 of the red row in
// the table below.
Yuv reference(double r, double g, double b) {
    const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16 + l * 219 / 255, 128 + (b - l) / 1.8556 * 224 / 255, 128 + (r - l) / 1.5748 * 224 / 255};
}

TEST(Yuv420, EachPixelsLightAndEachBlocksMeanColourAsTheFormulasGiveThem) {
    // clang-format off
    struct Case { std::uint8_t r, g, b, y, u, v; } cases[] = {
        {0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
        {0, 255, 0, 173, 42, 26}, {0, 0, 255, 32, 240, 118},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Four equal pixels make the block's mean the colour itself, so the single chroma sample
        // can be compared exactly.
        std::vector<std::uint8_t> rgb(std::size_t(4) * 3);
        for (std::size_t i = 0; i < 4; ++i) rgb[i * 3] = c.r, rgb[i * 3 + 1] = c.g, rgb[i * 3 + 2] = c.b;
        std::uint8_t y[4], u, v;
        std::uint8_t* const planes[3] = {y, &u, &v};
        const int strides[3] = {2, 1, 1};
        rgb_to_yuv420_bt709(rgb.data(), 2, 2, planes, strides);
        EXPECT_EQ(int(y[0]), c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(int(u), c.u);
        EXPECT_EQ(int(v), c.v);
    }
    // Random pictures: within rounding of the formulas everywhere, and a
    // block's chroma never touched by the pixels beside it.
    std::uint32_t seed = 7;
    const int w = 64, h = 32;
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    // The fixed seed gives the same picture on each run. The top byte is taken because the low
    // bits of such a generator repeat after short periods.
    for (auto& c : rgb) c = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    // Eight spare zero bytes follow each plane; the checks at the end of this test read the first
    // of them.
    std::vector<std::uint8_t> y(std::size_t(w) * h + 8), u(std::size_t(w / 2) * (h / 2) + 8), v(u.size());
    std::uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {w, w / 2, w / 2};
    rgb_to_yuv420_bt709(rgb.data(), w, h, planes, strides);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const std::uint8_t* p = &rgb[(std::size_t(py) * w + px) * 3];
            // Half a step is what rounding to a byte may cost; the extra 0.001 leaves little room
            // for inexact arithmetic.
            EXPECT_LE(std::abs(y[std::size_t(py) * w + px] - reference(p[0], p[1], p[2]).y), 0.5 + 1e-3);
        }
    for (int by = 0; by < h / 2; ++by)
        for (int bx = 0; bx < w / 2; ++bx) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                // k walks the block: k / 2 picks the row and k % 2 the column, so k = 3 is the
                // lower right pixel.
                const std::uint8_t* p = &rgb[(std::size_t(by * 2 + k / 2) * w + std::size_t(bx * 2 + k % 2)) * 3];
                r += p[0] / 4.0, g += p[1] / 4.0, b += p[2] / 4.0;
            }
            // The formulas are linear, so converting the mean colour equals averaging four
            // converted ones. The mean stays a double: rounding it to bytes first could exceed the
            // tolerance.
            const Yuv want = reference(r, g, b);
            EXPECT_LE(std::abs(u[std::size_t(by) * (w / 2) + bx] - want.u), 0.5 + 1e-3);
            EXPECT_LE(std::abs(v[std::size_t(by) * (w / 2) + bx] - want.v), 0.5 + 1e-3);
        }
    // Converted samples lie between 16 and 240, so a stray one here could not pass for the initial
    // zero.
    EXPECT_EQ(y[std::size_t(w) * h], 0);  // nothing written past the planes
    EXPECT_EQ(u[std::size_t(w / 2) * (h / 2)], 0);
}

TEST(Yuv420, FromIndicesAndPaletteItIsTheSameAsFromTheEnlargedPicture) {
    std::uint32_t seed = 11;
    const auto next = [&] { return std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
    std::vector<std::uint8_t> index(std::size_t(320) * 200), palette(768);
    for (auto& v : index) v = next();
    for (auto& v : palette) v = next();
    // Both sizes make 2 x 2 blocks straddle source pixels. At 1600 a source column is 5 wide, so x
    // = 4 and 5 differ; at 480 rows repeat 3 or 2 times, so y = 2 and 3 come from rows 0 and 1.
    for (auto [w, h] : {std::pair{1600, 1200}, std::pair{640, 480}}) {
        std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(c)] =
                        palette[std::size_t(index[std::size_t(y * 200 / h) * 320 + std::size_t(x * 320 / w)]) * 3 +
                                std::size_t(c)];
        const std::size_t n = std::size_t(w) * std::size_t(h);
        // One buffer holds the planes back to back: n luma bytes, then n / 4 for each chroma
        // plane. For 640 x 480 they start at 0, 307200 and 384000, and end at 460800.
        std::vector<std::uint8_t> a(n * 3 / 2), b(n * 3 / 2);
        std::uint8_t* const pa[3] = {a.data(), a.data() + n, a.data() + n + n / 4};
        std::uint8_t* const pb[3] = {b.data(), b.data() + n, b.data() + n + n / 4};
        const int strides[3] = {w, w / 2, w / 2};
        rgb_to_yuv420_bt709(rgb.data(), w, h, pa, strides);
        indexed_to_yuv420_bt709(index.data(), palette.data(), w, h, pb, strides);
        // Compared byte for byte with no tolerance, so both routes must round alike.
        EXPECT_EQ(a, b) << w << " x " << h;
    }
}

}  // namespace
