// Where the picture goes in a window and in a terminal's cells, the sharp
// scaler and the CRT look, apart from any display.
#include <array>
#include <cstdint>
#include <vector>

#include "pc/display/crt_look.h"
#include "pc/display/layout.h"
#include "pc/display/sharp_scaler.h"
#include "pc/display/terminal/terminal_picture.h"
#include "tests/support.h"

namespace {

TEST(TerminalGrid, FitsAt4To3AndStaysBoundedWhateverSizeIsReported) {
    // clang-format off
    struct Case { int cols, rows, pw, ph; } cases[] = {
        {80, 24, 59, 44}, {200, 60, 155, 116}, {120, 45, 115, 86},
        // Absurd sizes: no more than a few times the real picture.
        {30000, 30000, 1280, 960}, {65535, 65535, 1280, 960}, {0, 0, 1, 2},
    };
    // clang-format on
    for (auto& c : cases) {
        TerminalGrid g = terminal_grid(c.cols, c.rows);
        EXPECT_EQ(g.pw, c.pw) << c.cols << " x " << c.rows;
        EXPECT_EQ(g.ph, c.ph) << c.cols << " x " << c.rows;
        EXPECT_GE(g.left, 0);
        EXPECT_LE(g.left + g.pw, g.cols);
        EXPECT_LE(g.top + g.ph / 2, g.rows - 1);  // the status row stays free
    }
}

// Cells as terminals report them (xterm's 6 x 13, 7 x 14, 9 x 18, kitty's
// 10 x 21, a square-ish 8 x 8): the picture on the screen keeps its shape,
// within 2 % of 4:3 (of 16:10 with square pixels), in a small and a large
// terminal.
TEST(TerminalGrid, KeepsItsShapeInCellsOfAnySize) {
    struct Cell {
        int w, h;
    } cells[] = {{6, 13}, {7, 14}, {9, 18}, {10, 21}, {8, 8}, {1, 2}};
    struct Size {
        int cols, rows;
    } sizes[] = {{80, 24}, {160, 60}, {240, 70}};
    for (bool square : {false, true})
        for (Cell c : cells)
            for (Size z : sizes) {
                TerminalGrid g = terminal_grid(z.cols, z.rows, c.w, c.h, square);
                const double shape = double(g.pw) * c.w / (double(g.ph) / 2 * c.h), want = square ? 1.6 : 4.0 / 3.0;
                EXPECT_NEAR(shape, want, want * 0.02) << c.w << " x " << c.h << " cells, " << z.cols << " x " << z.rows;
                EXPECT_LE(g.left + g.pw, g.cols);
                EXPECT_LE(g.top + g.ph / 2, g.rows - 1);
            }
}

TEST(WindowLayout, TheShapeHoldsInEveryFit) {
    // clang-format off
    struct Case { int w, h; bool integer, square; Rect want; } cases[] = {
        {960, 720, false, false, {0, 0, 960, 720}},
        {1280, 720, false, false, {160, 0, 960, 720}},     // pillarboxed
        {1600, 1200, true, false, {0, 0, 1600, 1200}},     // 5 x 6: exact 4:3 in whole multiples
        {1700, 1300, true, false, {50, 50, 1600, 1200}},
        {1280, 960, true, false, {107, 80, 1066, 800}},      // 4 rows a line, the width fitted to 4:3
        {640, 480, true, false, {53, 40, 533, 400}},
        {300, 150, true, false, {17, -25, 266, 200}},       // never below one row a line
        {1280, 800, false, true, {0, 0, 1280, 800}},
        {1000, 1000, true, true, {20, 200, 960, 600}},     // square pixels, 3 x 3
    };
    // clang-format on
    for (auto& c : cases) {
        Rect r = fit_picture(c.w, c.h, c.integer, c.square);
        EXPECT_EQ(r, c.want) << c.w << " x " << c.h << (c.integer ? " integer" : "") << (c.square ? " square" : "");
        if (!c.square) { EXPECT_NEAR(double(r.w) / r.h, 4.0 / 3.0, 0.01); }
    }
    EXPECT_EQ(initial_scale(1280, 1000), 4);
    EXPECT_EQ(initial_scale(1280, 1000, true), 4);
    EXPECT_EQ(initial_scale(1920, 1040, true), 5);
}

TEST(SharpScaler, WholeMultiplesCopyAndEveryPixelCentreIsExact) {
    std::vector<std::uint32_t> src(320 * 200);
    for (int i = 0; i < 64000; ++i) src[std::size_t(i)] = std::uint32_t(i * 2654435761u) & 0xFFFFFFu;
    struct Case {
        int w, h;
    } cases[] = {{960, 600}, {960, 720}, {1280, 960}, {1066, 800}, {700, 525}};
    for (auto c : cases) {
        SharpScaler s;
        s.resize(c.w, c.h);
        std::vector<std::uint32_t> out(std::size_t(c.w + 7) * std::size_t(c.h), 0x12345678u);
        s.scale(src.data(), out.data(), c.w + 7);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int ox = int((x + 0.5) * c.w / 320), oy = int((y + 0.5) * c.h / 200);
                ASSERT_EQ(out[std::size_t(oy) * std::size_t(c.w + 7) + std::size_t(ox)],
                          0xFF000000u | src[std::size_t(y * 320 + x)])
                    << c.w << " x " << c.h << " at " << x << "," << y;
            }
        EXPECT_EQ(out[std::size_t(c.w)], 0x12345678u);  // nothing past the rectangle's width
        if (c.w % 320 == 0 && c.h % 200 == 0) {
            // Whole multiples both ways: nothing but copies.
            int k = c.w / 320, j = c.h / 200;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    ASSERT_EQ(out[std::size_t(y) * std::size_t(c.w + 7) + std::size_t(x)],
                              0xFF000000u | src[std::size_t((y / j) * 320 + x / k)]);
        }
    }
}

TEST(CrtLook, LinesOnceAPictureRowAndTheWideCodeIsThePortableCode) {
    // clang-format off
    struct Case { int w, h; CrtLook::Layout layout; bool active; } cases[] = {
        {1600, 1200, CrtLook::Layout::Xrgb32, true}, {1280, 960, CrtLook::Layout::Rgb24, true},
        {641, 481, CrtLook::Layout::Xrgb32, true},   {320, 200, CrtLook::Layout::Rgb24, false},
    };
    // clang-format on
    std::uint32_t seed = 12345;
    for (const auto& c : cases) {
        CrtLook look;
        look.resize(c.w, c.h, c.layout);
        ASSERT_EQ(c.active, look.active()) << c.w;
        const int bpp = c.layout == CrtLook::Layout::Xrgb32 ? 4 : 3;
        const std::ptrdiff_t pitch = std::ptrdiff_t(c.w) * bpp + 8;  // rows with room after them, left alone
        std::vector<std::uint8_t> a(std::size_t(pitch) * std::size_t(c.h));
        for (auto& v : a) v = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        std::vector<std::uint8_t> b = a, before = a;
        look.apply(a.data(), pitch);
        look.apply_portable(b.data(), pitch);
        ASSERT_EQ(a, b) << c.w << " x " << c.h;
        for (int y = 0; y < c.h; ++y)
            for (int k = 0; k < 8; ++k) {
                const std::size_t at = std::size_t(y) * std::size_t(pitch) + std::size_t(c.w * bpp + k);
                ASSERT_EQ(before[at], a[at]) << "wrote past the row";
            }
    }
    // A grey picture at 1600 x 1200: the same light every 6 rows, darker
    // where rows meet; bright grey fills the gap more than dark.
    for (std::uint8_t grey : {std::uint8_t(60), std::uint8_t(240)}) {
        CrtLook look;
        look.resize(1600, 1200, CrtLook::Layout::Rgb24);
        std::vector<std::uint8_t> p(std::size_t(1600) * 1200 * 3, grey);
        look.apply(p.data(), 1600 * 3);
        auto at = [&](int x, int y) { return int(p[(std::size_t(y) * 1600 + std::size_t(x)) * 3]); };
        for (int y = 0; y + 6 < 1200; ++y) ASSERT_EQ(at(0, y), at(0, y + 6)) << y;
        EXPECT_GT(at(0, 1), at(0, 5));
        const double gap = double(at(0, 5)) / at(0, 1);
        EXPECT_GT(gap, 0.3);
        if (grey == 60) EXPECT_LT(gap, 0.6);
        else EXPECT_GT(gap, 0.75);
        EXPECT_EQ(at(0, 0), at(0, 5));  // the gap: where one row meets the next
        if (grey == 60) {               // the grille (bright colours fill it): red lit in column 0, green in 1
            EXPECT_NE(at(0, 1), at(1, 1));
            EXPECT_EQ(at(0, 1), at(3, 1));
        }
    }
}

}  // namespace
