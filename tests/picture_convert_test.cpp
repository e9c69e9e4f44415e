// Any picture to the engine's PCX: the quantiser, the fit to the screen and
// the PCX kinds read on the way (the page and the picture tool share them).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tools/fit_screen.h"
#include "tools/pcx_codec.h"
#include "tools/picture_convert.h"
#include "tools/quantise.h"

namespace {

using namespace pictures;

RgbPicture gradient(int w, int h) {
    RgbPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* o = &p.rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            o[0] = std::uint8_t(x * 255 / (w - 1));
            o[1] = std::uint8_t(y * 255 / (h - 1));
            o[2] = std::uint8_t((x * y) % 256);
        }
    return p;
}

std::uint32_t shown(const Picture& p, std::size_t i) {
    const std::uint8_t* c = &p.palette[std::size_t(p.pixels[i]) * 3];
    return std::uint32_t(c[0] << 16 | c[1] << 8 | c[2]);
}

TEST(Quantise, FewColoursStayExactlyInTheOrderTheyCome) {
    RgbPicture p{3, 2, {9, 9, 9, 1, 2, 3, 9, 9, 9, 250, 0, 7, 1, 2, 3, 9, 9, 9}};
    Picture q = quantise(p);
    EXPECT_EQ(std::vector<std::uint8_t>({0, 1, 0, 2, 1, 0}), q.pixels);
    EXPECT_EQ(0x090909u, shown(q, 0));
    EXPECT_EQ(0xFA0007u, shown(q, 3));
}

TEST(Quantise, ManyColoursBecomeTheNearestOf256ThatTheDacShows) {
    RgbPicture in = gradient(320, 200);
    Picture q = quantise(in);
    std::set<std::uint32_t> used;
    double err = 0;
    for (std::size_t i = 0; i < q.pixels.size(); ++i) {
        used.insert(shown(q, i));
        for (int c = 0; c < 3; ++c) {
            double d = double(in.rgb[3 * i + std::size_t(c)]) -
                       double(q.palette[std::size_t(q.pixels[i]) * 3 + std::size_t(c)]);
            err += d * d;
        }
    }
    EXPECT_GT(used.size(), 200u);
    EXPECT_LT(std::sqrt(err / double(q.pixels.size() * 3)), 14.0);  // Pillow's median cut: 21.7
    // Every entry is a 6-bit level with its top bits repeated below, as the DAC shows it.
    for (std::uint8_t v : q.palette) EXPECT_EQ(v & 3, v >> 6) << int(v);
    // And the same picture gives the same bytes, every time.
    EXPECT_EQ(encode_pcx(q), encode_pcx(quantise(in)));
}

TEST(FitScreen, ProportionsAsSeenAtFourToThree) {
    // clang-format off
    struct Case { int w, h; int left, top; } cases[] = {
        {640, 480, 0, 0},      // 4:3 fills the screen
        {320, 200, 0, 0},      // the screen's own shape
        {1280, 800, 0, 0},
        {1920, 1080, 0, 25},   // 16:9: 320 x 150, bands above and below
        {600, 800, 70, 0},     // portrait 3:4: 180 x 200
        {1, 1, 0, 0},
    };
    // clang-format on
    for (auto& c : cases) {
        RgbPicture in{c.w, c.h, std::vector<std::uint8_t>(std::size_t(c.w) * std::size_t(c.h) * 3, 200)};
        RgbPicture out = fit_screen(in);
        ASSERT_EQ(320, out.width);
        ASSERT_EQ(200, out.height);
        int left = 320, top = 200;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (out.rgb[(std::size_t(y) * 320 + std::size_t(x)) * 3] != 0) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    EXPECT_EQ(200, out.rgb[(std::size_t(y) * 320 + std::size_t(x)) * 3]) << c.w << "x" << c.h;
                }
        if (c.w == 1) continue;  // a single pixel is a 4:3 square's width of 240 at most
        EXPECT_EQ(c.left, left) << c.w << " x " << c.h;
        EXPECT_EQ(c.top, top) << c.w << " x " << c.h;
    }
    // Area averages: a 640 x 400 checkerboard is even grey.
    RgbPicture board{640, 400, std::vector<std::uint8_t>(640 * 400 * 3)};
    for (std::size_t i = 0; i < 640 * 400; ++i)
        for (int c = 0; c < 3; ++c) board.rgb[i * 3 + std::size_t(c)] = ((i % 640 + i / 640) % 2) ? 255 : 0;
    RgbPicture grey = fit_screen(board);
    for (std::uint8_t v : grey.rgb) ASSERT_EQ(128, v);
}

// A 24-bit PCX: three planes a line, run-length coded.
std::vector<std::uint8_t> pcx24(int w, int h, bool truncate = false) {
    std::vector<std::uint8_t> f(128, 0);
    f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8, f[8] = std::uint8_t(w - 1), f[9] = std::uint8_t((w - 1) >> 8);
    f[10] = std::uint8_t(h - 1), f[11] = std::uint8_t((h - 1) >> 8), f[65] = 3, f[66] = std::uint8_t(w);
    f[67] = std::uint8_t(w >> 8);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < 3; ++c) {
            std::vector<std::uint8_t> plane(static_cast<std::size_t>(w));
            for (int x = 0; x < w; ++x) plane[std::size_t(x)] = std::uint8_t(c == 0 ? x : c == 1 ? y : 77);
            encode_run_length(plane.data(), plane.size(), f);
        }
    if (truncate) f.resize(f.size() / 2);
    return f;
}

TEST(PictureConvert, PcxKindsTheEngineCannotShowAreFittedAndReduced) {
    std::vector<std::uint8_t> out;
    std::string error;
    // A 24-bit 640 x 480 picture: fills the screen, 256 colours or fewer.
    ASSERT_TRUE(engine_pcx_from_pcx(pcx24(640, 480), out, error)) << error;
    EXPECT_TRUE(engine_problems(out).empty());
    Picture p;
    ASSERT_TRUE(decode_pcx(out, p, error)) << error;
    EXPECT_EQ(320, p.width);
    EXPECT_EQ(200, p.height);
    // A PCX the engine shows as it stands is kept byte for byte.
    std::vector<std::uint8_t> same;
    ASSERT_TRUE(engine_pcx_from_pcx(out, same, error));
    EXPECT_EQ(out, same);
    // Broken or foreign files give a reason, never a picture.
    // clang-format off
    struct Bad { std::vector<std::uint8_t> file; const char* says; } bad[] = {
        {pcx24(64, 64, true), "ends"},
        {std::vector<std::uint8_t>(20, 10), "not a PCX"},
        {std::vector<std::uint8_t>(200, 0x89), "not a PCX"},
    };
    // clang-format on
    for (auto& b : bad) {
        error.clear();
        EXPECT_FALSE(engine_pcx_from_pcx(b.file, out, error));
        EXPECT_NE(std::string::npos, error.find(b.says)) << error;
    }
    std::vector<std::uint8_t> four_bit = pcx24(16, 16);
    four_bit[3] = 4;
    EXPECT_FALSE(engine_pcx_from_pcx(four_bit, out, error));
    EXPECT_NE(std::string::npos, error.find("4 bits in 3 planes")) << error;
}

}  // namespace
