// The engine's effects: fades and wipes, fire, stars, rotation, mouse and
// the numeric helpers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support.h"

namespace {

using E = pc_test::Event;

class Effects : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        screens();
    }
    static int count_index_writes(const std::vector<E>& ev, std::uint16_t port, int index) {
        return int(std::count(ev.begin(), ev.end(), E{E::Out, port, std::uint16_t(index)}));
    }
    static bool all(const byte* p, std::size_t n, byte v) {
        return std::all_of(p, p + n, [v](byte b) { return b == v; });
    }
};

TEST_F(Effects, FadeOutTakesSixtyFourStepsToBlack) {
    for (int i = 0; i < 256; ++i) change_pal(std::int8_t(i), 63, std::int8_t(i % 64), 1);
    pc_test::trace(true);
    std::uint64_t t0 = pc_test::now();
    fade_out(0);
    auto ev = pc_test::traced();
    EXPECT_EQ(count_index_writes(ev, 0x3C8, 17), 64);
    EXPECT_EQ(count_index_writes(ev, 0x3C7, 17), 64);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(pc_test::dac(i).r + pc_test::dac(i).g + pc_test::dac(i).b, 0) << i;
    std::uint64_t quick = pc_test::now() - t0;
    // Already black: still 64 steps, each with its pause.
    t0 = pc_test::now();
    fade_out(10);
    EXPECT_GE(pc_test::now() - t0, 64 * 10 * pc_test::DOTS_PER_SECOND / 1000 + quick - 1);
}

TEST_F(Effects, FadeInReachesItsTargetAlsoFromAbove) {
    char target[768], working[768];
    for (int i = 0; i < 768; ++i) {
        target[i] = char(i % 251);
        working[i] = char((i * 7) % 256);  // some above, some below, some equal
    }
    working[5] = char(200);
    target[5] = char(100);  // up to 255, round to 0, on to 100
    pc_test::trace(true);
    fade_in(target, working, 0);
    EXPECT_EQ(std::memcmp(target, working, 768), 0);
    EXPECT_EQ(count_index_writes(pc_test::traced(), 0x3C8, 0), 256);  // one set_pal per step
    EXPECT_EQ(pc_test::dac(1).g, std::uint8_t(target[4]) / 4);
    // Equal already: the same palette is still loaded 256 times.
    pc_test::clear_trace();
    std::uint64_t t0 = pc_test::now();
    fade_in(target, working, 2);
    EXPECT_EQ(count_index_writes(pc_test::traced(), 0x3C8, 0), 256);
    EXPECT_GE(pc_test::now() - t0, 256 * 2 * pc_test::DOTS_PER_SECOND / 1000);
}

TEST_F(Effects, FadeinLoadsThePictureAndFadesItsPaletteIn) {
    pictures::Picture p = pictures::blank(320, 200);
    for (int i = 0; i < 64000; ++i) p.pixels[i] = std::uint8_t(i % 200 + 1);
    auto pal = ramp_palette();
    std::copy(pal.begin(), pal.end(), p.palette.begin());
    write("p.pcx", pictures::encode_pcx(p));
    std::memset(physicalscreen, 3, 64000);
    EXPECT_EQ(fadein("p.pcx", 0), 1);
    EXPECT_EQ(virtualscreen[1234], 1234 % 200 + 1);
    EXPECT_TRUE(all(physicalscreen, 64000, 3));
    for (int i : {0, 100, 255}) {
        auto e = pc_test::dac(i);
        EXPECT_TRUE(e.r == pal[3 * i] / 4 && e.g == pal[3 * i + 1] / 4 && e.b == pal[3 * i + 2] / 4) << i;
    }
    EXPECT_EQ(std::memcmp(pal_mia, pal_buf, 768), 0);

    change_pal(9, 1, 2, 3);
    pc_test::set_heap_budget(long(pc_test::heap_in_use()) + 10);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fadein("p.pcx", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error 1:\nSorry, not enough memory. :(\n");
    EXPECT_EQ(pc_test::dac(9).g, 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fadein("none.pcx", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Errore: Impossibile trovare il file : none.pcx");
}

TEST_F(Effects, WhiteFlashesEntryZeroAndLeavesItBlack) {
    change_pal(0, 10, 20, 30);
    change_pal(1, 5, 5, 5);
    pc_test::trace(true);
    white(0);
    auto o = outs(pc_test::traced());
    EXPECT_EQ(std::count(o.begin(), o.end(), std::pair<std::uint16_t, std::uint16_t>(0x3C9, 63)), 2 * 3);
    EXPECT_EQ(count_index_writes(pc_test::traced(), 0x3C8, 0), 128);
    EXPECT_EQ(pc_test::dac(0).r + pc_test::dac(0).g + pc_test::dac(0).b, 0);
    EXPECT_EQ(pc_test::dac(1).r, 5);
}

TEST_F(Effects, PixelizzaDissolves) {
    // An all-black display: counted, nothing painted.
    pixelizza(9);
    EXPECT_TRUE(all(physicalscreen, 64000, 0));
    // A picture: colour 0 blacks it out whole.
    for (int i = 0; i < 64000; ++i) physicalscreen[i] = byte(i % 3 == 0 ? 0 : 1 + i % 250);
    pixelizza(0);
    EXPECT_TRUE(all(physicalscreen, 64000, 0));
    // Another colour paints only pixels that were not black.
    for (int i = 0; i < 64000; ++i) physicalscreen[i] = byte(i % 2);
    pixelizza(7);
    for (int i = 0; i < 64000; i += 2) ASSERT_EQ(physicalscreen[i], 0);
    EXPECT_GT(std::count(physicalscreen, physicalscreen + 64000, 7), 16000);
}

TEST_F(Effects, WipesEndWithTheWholeScreenInTheirColour) {
    std::memset(virtualscreen, 4, 64000);
    effect1(12, 0);
    EXPECT_TRUE(all(virtualscreen, 64000, 12));
    EXPECT_TRUE(all(physicalscreen, 64000, 12));
    std::memset(virtualscreen, 4, 64000);
    effect2(-3);
    EXPECT_TRUE(all(physicalscreen, 64000, 253));
    EXPECT_TRUE(all(virtualscreen, 64000, 4));
}

TEST_F(Effects, FirePalette) {
    PAL pal[256];
    std::memset(pal, 99, sizeof pal);
    generate_fire_palette(pal);
    struct Case { int n, r, g, b; } cases[] = {{0, 0, 0, 0},     {1, 0, 0, 0},     {2, 1, 0, 0},      {127, 63, 0, 0},
                                               {128, 63, 0, 0},  {160, 63, 32, 0}, {191, 63, 63, 0},  {192, 63, 63, 0},
                                               {254, 63, 63, 62}, {255, 63, 63, 63}};
    for (auto c : cases) EXPECT_TRUE(pal[c.n].r == c.r && pal[c.n].g == c.g && pal[c.n].b == c.b) << c.n;
}

TEST_F(Effects, FirePassesAverageThenCoolOrHeat) {
    struct Case { byte fill; std::int8_t height; bool high; byte want; } cases[] = {
        {0, 1, false, 1},     {0, 1, true, 1},      {255, 1, false, 255}, {255, 1, true, 255}, {128, 1, false, 129},
        {128, 1, true, 129},  {127, 1, false, 126}, {127, 1, true, 127},  {100, 4, false, 96}, {100, 4, true, 99},
        {219, 1, false, 220}, {220, 1, false, 220},
    };
    for (auto c : cases) {
        std::memset(virtualscreen, c.fill, 64640);
        FIRE_HEIGHT = c.height;
        if (c.high) move_firealto();
        else move_firebasso();
        EXPECT_TRUE(all(virtualscreen, 64000, c.want)) << int(c.fill) << (c.high ? " high" : " low");
        EXPECT_TRUE(all(virtualscreen + 64000, 640, c.fill)) << "seed rows untouched";
    }
    FIRE_HEIGHT = 1;
}

TEST_F(Effects, SeedRowsAreFedAndNeverShown) {
    std::memset(virtualscreen, 0, 65536);
    for (int n = 0; n < 20; ++n) {
        update_last_lines();
        for (int x = 0; x < 320; ++x) {
            ASSERT_GE(virtualscreen[64320 + x], 1);
            ASSERT_LE(virtualscreen[64320 + x], 100);
        }
    }
    EXPECT_GT(*std::max_element(virtualscreen + 64000, virtualscreen + 64320), 100);
    EXPECT_EQ(virtualscreen[64640], 0);
    for (int n = 0; n < 30; ++n) {
        update_last_lines();
        move_firebasso();
    }
    copyscr(physicalscreen, virtualscreen);
    EXPECT_TRUE(all(physicalscreen + 64000, 1536, 0));
    EXPECT_GT(std::count_if(physicalscreen + 190 * 320, physicalscreen + 64000, [](byte b) { return b > 1; }), 0);
}

TEST_F(Effects, StarsArePlacedFirstThenDriftLeft) {
    // Star 0: x 6 speed 6; star 1: x 7 speed 6; star 2: x 0 speed 0; star 3: x 100 speed 0.
    pc_test::script_rand({6, 10, 2, 7, 11, 2, 0, 12, 3, 100, 13, 3});
    std::memset(physicalscreen, 0, 64000);
    physicalscreen[10 * 320 + 6] = 77;
    stelle();
    EXPECT_EQ(star_first, 0);
    EXPECT_EQ(physicalscreen[10 * 320 + 6], 77);  // the first call draws nothing
    EXPECT_EQ(std::count(physicalscreen, physicalscreen + 64000, 0), 63999);
    EXPECT_EQ(stars[0].vel, 6);
    EXPECT_EQ(stars[0].color, 215);
    stelle();
    EXPECT_EQ(physicalscreen[10 * 320 + 6], 0);  // its old place is cleared
    EXPECT_EQ(stars[0].x, 319);
    EXPECT_EQ(stars[1].x, 1);
    EXPECT_EQ(stars[2].x, 319);
    EXPECT_EQ(stars[3].x, 100);
    EXPECT_EQ(physicalscreen[13 * 320 + 100], 37);
    for (int n = 0; n < 400; ++n) {
        stelle();
        for (int y = 0; y < 200; ++y) ASSERT_EQ(physicalscreen[y * 320], 0);
        ASSERT_TRUE(all(physicalscreen + 199 * 320, 320, 0));
    }
    const std::int16_t speeds[] = {0, 2, 4, 6};
    for (const star& s : stars) EXPECT_NE(std::find(speeds, speeds + 4, s.vel), speeds + 4);
}

class Rotation : public Effects {
protected:
    void SetUp() override {
        Effects::SetUp();
        InitTables();
        for (int i = 0; i < 64000; ++i) virtualscreen[i] = byte(i % 253 + 1);
        std::memset(tempscreen, 0, 65536);
    }
    int unwritten() const { return int(std::count(tempscreen, tempscreen + 64000, 0)); }
};

TEST_F(Rotation, Tables) {
    struct Case { int i; std::int32_t c, s; } cases[] = {{0, 1024, 0},     {1, 1023, 25},     {64, 0, 1023},
                                                       {128, -1023, 1}, {192, -2, -1023}, {255, 1023, -28}};
    for (auto c : cases) {
        EXPECT_EQ(cosTab[c.i], c.c) << c.i;
        EXPECT_EQ(sinTab[c.i], c.s) << c.i;
    }
    EXPECT_EQ(yTab[102], 32640);
    EXPECT_LT(yTab[103], 0);  // 32960 does not fit an int
    EXPECT_EQ(scaleTab[0], 16);
    EXPECT_EQ(scaleTab[63], 1024);
    EXPECT_EQ(scaleTab[1009], 16160);
}

TEST_F(Rotation, IdentityLeavesTheFirstColumnAndRow) {
    RotateFullScreenImage(virtualscreen, tempscreen, 255, 63);
    EXPECT_EQ(unwritten(), 519);
    for (int i = 0; i < 64000; ++i) {
        int x = i % 320, y = i / 320;
        if (x == 0 || y == 0) ASSERT_EQ(tempscreen[i], 0);
        else ASSERT_EQ(tempscreen[i], virtualscreen[i]) << x << "," << y;
    }
}

TEST_F(Rotation, QuarterTurnHalfAndDoubleSize) {
    RotateFullScreenImage(virtualscreen, tempscreen, 191, 63);
    EXPECT_EQ(tempscreen[100 * 320 + 170], virtualscreen[109 * 320 + 160]);

    std::memset(tempscreen, 0, 65536);
    RotateFullScreenImage(virtualscreen, tempscreen, 255, 127);
    for (int i = 0; i < 64000; ++i) {
        int x = i % 320, y = i / 320;
        bool inside = x >= 81 && x <= 239 && y >= 51 && y <= 149;
        ASSERT_EQ(tempscreen[i] != 0, inside) << x << "," << y;
    }
    std::memset(tempscreen, 0, 65536);
    RotateFullScreenImage(virtualscreen, tempscreen, 255, 31);
    EXPECT_EQ(unwritten(), 0);
    EXPECT_TRUE(all(tempscreen + 64000, 1536, 0));
}

TEST_F(Rotation, ValuesOutsideTheTablesGoRoundOrStopAtTheEnds) {
#ifdef NDEBUG
    // The angle is taken modulo 256, the scale held to 0-1009.
    auto picture = [&](std::int16_t angle, std::int16_t scale) {
        std::memset(tempscreen, 0, 65536);
        RotateFullScreenImage(virtualscreen, tempscreen, angle, scale);
        return std::vector<byte>(tempscreen, tempscreen + 65536);
    };
    struct Case { std::int16_t angle, scale, same_angle, same_scale; } cases[] = {
        {256, 63, 0, 63}, {511, 63, 255, 63}, {-1, 63, 255, 63}, {-32768, 63, 0, 63},
        {255, 1010, 255, 1009}, {255, 32767, 255, 1009}, {255, -1, 255, 0}, {300, -32768, 44, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(picture(c.angle, c.scale), picture(c.same_angle, c.same_scale)) << c.angle << ", " << c.scale;
#else
    // Debug builds stop at the caller's mistake.
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, 256, 63), "angle outside 0-255");
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, -1, 63), "angle outside 0-255");
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, 255, 1010), "scale outside 0-1009");
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, 255, -1), "scale outside 0-1009");
#endif
}

TEST_F(Rotation, EveryAngleAndScaleStaysInsideTheWindows) {
    for (int angle = 0; angle < 256; angle += 17)
        for (int scale : {0, 1, 31, 63, 500, 1009}) RotateFullScreenImage(virtualscreen, tempscreen, std::int16_t(angle), std::int16_t(scale));
    SUCCEED();  // the sanitizer build checks every access
}

TEST(Mouse, CallsAndTheirOrder) {
    pc_test::reset(1000, false);
    EXPECT_EQ(load_mouse(), 0);
    pc_test::reset(1000, true);
    pc_test::trace(true);
    EXPECT_EQ(load_mouse(), 1);
    EXPECT_EQ(load_mouse(), 1);
    mouse();
    nomouse();
    set_mouselimits(10, 600, 5, 190);
    set_mousespeed(16, 32);
    std::vector<E> want = {{E::Int, 0x33, 0}, {E::Int, 0x33, 0}, {E::Int, 0x33, 1}, {E::Int, 0x33, 2},
                           {E::Int, 0x33, 7}, {E::Int, 0x33, 8}, {E::Int, 0x33, 0x0F}};
    EXPECT_EQ(pc_test::traced(), want);
}

TEST(Numeric, Helpers) {
    EXPECT_FLOAT_EQ(fixed2float(255), 1.0f);
    EXPECT_NEAR(fixed2float(128), 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(fixed2float(-255), -1.0f);
    struct F { float in; std::int16_t out; } fixed[] = {
        {1.0f, 255}, {0.5f, 127}, {-0.5f, -127}, {0.999f, 254}, {200.0f, -14536}, {1e10f, std::int16_t(std::fmod(std::trunc(1e10 * 255), 65536))}};
    for (auto c : fixed) EXPECT_EQ(float2fixed(c.in), c.out) << c.in;
    struct C { std::int8_t in; std::int16_t out; } chars[] = {{'7', 7}, {' ', 240}, {'A', 17}, {'0', 0}};
    for (auto c : chars) EXPECT_EQ(char_to_int(c.in), c.out);
    struct I { std::int16_t in; char out; } ints[] = {{7, '7'}, {10, ':'}, {259, '3'}};
    for (auto c : ints) EXPECT_EQ(int_to_char(c.in), c.out);
    EXPECT_EQ(divres(1234, 10), 52);
    EXPECT_EQ(divris(1234, 10), 123);
    EXPECT_EQ(divres(-1, 10), 53);
    EXPECT_EQ(divris(-1, 10), 6553);
}

}  // namespace
