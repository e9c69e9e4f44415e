// The engine's effects: fades and wipes, fire, stars, rotation, mouse and
// the numeric helpers.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernels/vector_paths.h"
#include "tests/support.h"

namespace {

using E = pc_test::Event;

// Each test here starts with the screen buffers in place, since SetUp calls screens() after the
// base fixture. The helpers read the recorded port events, so a test has to switch tracing on
// before it runs the effect it wants to measure.
class Effects : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        screens();
    }
    // Compares whole events, so only an Out to this port with exactly this value counts. A data
    // write that happens to carry the same number goes to another port and is left out.
    static int count_index_writes(const std::vector<E>& ev, std::uint16_t port, int index) {
        return int(std::count(ev.begin(), ev.end(), E{E::Out, port, std::uint16_t(index)}));
    }
    static bool all(const byte* p, std::size_t n, byte v) {
        return std::all_of(p, p + n, [v](byte b) { return b == v; });
    }
    // Each time DAC entry `index` was written: when, and the three components.
    struct DacWrite {
        // The moment of the index write, not of the components after it, so the difference between
        // two entries spans one full step of a fade.
        std::uint64_t dot;
        int r, g, b;
    };
    // A write of an entry shows up as its index on 0x3C8 followed by three data writes on 0x3C9.
    // An index sent to 0x3C7, which selects an entry for reading, does not match. Events and dots
    // are paired by position in the two lists.
    static std::vector<DacWrite> dac_writes(int index) {
        auto ev = pc_test::traced();
        auto dots = pc_test::traced_dots();
        std::vector<DacWrite> out;
        // The bound keeps ev[i + 3] inside the list, so an index write cut off at the end of the
        // trace is dropped.
        for (std::size_t i = 0; i + 3 < ev.size(); ++i)
            if (ev[i] == E{E::Out, 0x3C8, std::uint16_t(index)} && ev[i + 1].port == 0x3C9 && ev[i + 3].port == 0x3C9)
                out.push_back({dots[i], ev[i + 1].value, ev[i + 2].value, ev[i + 3].value});
        return out;
    }
    static constexpr std::uint64_t MS = pc_test::DOTS_PER_SECOND / 1000;
};

// Each step takes one from each component and holds it at 0. From 63, 40, 1 the first write is 62,
// 39, 0; green reaches 0 at k = 39 and red at k = 62, so the 64th step changes nothing but is
// still made.
TEST_F(Effects, FadeOutLowersOneLevelAStepWithOnePauseAfterEach) {
    change_pal(17, 63, 40, 1);
    pc_test::trace(true);
    fade_out(10);
    auto w = dac_writes(17);
    ASSERT_EQ(w.size(), 64u);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(w[k].r, std::max(0, 62 - k)) << k;
        EXPECT_EQ(w[k].g, std::max(0, 39 - k)) << k;
        EXPECT_EQ(w[k].b, 0) << k;
        if (k > 0) {
            // One pause of 10 ms, plus the port work of one step (about 4 ms).
            std::uint64_t gap = w[k].dot - w[k - 1].dot;
            // The upper limit of 15 ms leaves room for the port work but not for a second 10 ms
            // pause.
            EXPECT_GE(gap, 10 * MS) << k;
            EXPECT_LT(gap, 15 * MS) << k;
        }
    }
}

// Palette bytes use the full 0 to 255 range while the DAC receives a quarter of them, so the
// expected values are computed on the byte and divided by 4 last. Red of entry 0 reaches 200 at k
// = 199, which is 50 in the DAC, and stays there.
TEST_F(Effects, FadeInClimbsOneByOneAndLoadsTheWorkingPaletteEachStep) {
    char target[768] = {}, working[768] = {};
    target[0] = char(200);                   // entry 0 red: 0 up to 200
    working[3] = char(250), target[3] = 10;  // entry 1 red: 250, round through 0, to 10
    pc_test::trace(true);
    fade_in(target, working, 7);
    auto w0 = dac_writes(0), w1 = dac_writes(1);
    ASSERT_EQ(w0.size(), 256u);
    ASSERT_EQ(w1.size(), 256u);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(w0[k].r, std::min(k + 1, 200) / 4) << k;
        // 250 becomes 251 at k = 0 and 255 at k = 4, is 0 at k = 5 and reaches 10 at k = 15, where
        // it holds. Stepping only upwards modulo 256 is what produces this path.
        int byte1 = k < 5 ? 251 + k : std::min(k - 5, 10);
        EXPECT_EQ(w1[k].r, byte1 / 4) << k;
        if (k > 0) {
            std::uint64_t gap = w0[k].dot - w0[k - 1].dot;  // 7 ms, plus one palette load
            EXPECT_GE(gap, 7 * MS) << k;
            EXPECT_LT(gap, 10 * MS) << k;
        }
    }
}

// Follows the trace in order: a full black palette, then a retrace seen to begin and end, then the
// first load of the fade. The iterator left by one stage is the start of the next, so the stages
// cannot be found out of order.
TEST_F(Effects, FadeinShowsBlackWaitsForARetraceThenFades) {
    pictures::Picture p = pictures::blank(320, 200);
    auto pal = ramp_palette();
    std::copy(pal.begin(), pal.end(), p.palette.begin());
    write("p.pcx", pictures::encode_pcx(p));
    pc_test::trace(true);
    ASSERT_EQ(fadein("p.pcx", 0), 1);
    auto ev = pc_test::traced();
    // The first palette load: all 768 components black.
    auto first = std::find(ev.begin(), ev.end(), E{E::Out, 0x3C8, 0});
    // Stops here if no load was made, because the walk below would otherwise start from the end of
    // the list.
    ASSERT_NE(first, ev.end());
    int components = 0;
    auto it = first;
    for (; it != ev.end() && components < 768; ++it)
        if (it->port == 0x3C9) {
            ASSERT_EQ(it->value, 0) << "component " << components;
            ++components;
        }
    // Then a whole retrace wait before the first step of the fade.
    auto next_load = std::find(it, ev.end(), E{E::Out, 0x3C8, 0});
    // The end counts only after a read with bit 3 set. A clear bit read earlier is just the
    // picture being drawn and proves no wait.
    bool began = false, ended = false;
    for (auto e = it; e != next_load; ++e) {
        if (e->kind == E::In && e->port == 0x3DA && (e->value & 8)) began = true;
        if (began && e->kind == E::In && e->port == 0x3DA && !(e->value & 8)) ended = true;
    }
    EXPECT_TRUE(began && ended);
    EXPECT_EQ(dac_writes(0).size(), 257u);  // the black start and 256 steps
    // Component 600 is red of entry 200, as 200 * 3 = 600.
    EXPECT_EQ(dac_writes(200).back().r, pal[600] / 4);
}

// Checks the pacing through the status port and the clock, then the final picture.
TEST_F(Effects, Effect1TakesOneHundredStepsEachShownAfterARetrace) {
    std::memset(virtualscreen, 4, 64000);
    pc_test::trace(true);
    std::uint64_t t0 = pc_test::now();
    effect1(12, 3);
    // Retrace ends seen: one per step.
    auto ev = pc_test::traced();
    int ends = 0;
    // A retrace end is a read with bit 3 set directly followed by one with it clear. Both must be
    // neighbours in the trace, which holds while the wait loop does nothing but read the port.
    for (std::size_t i = 1; i < ev.size(); ++i)
        if (ev[i].port == 0x3DA && ev[i - 1].port == 0x3DA && (ev[i - 1].value & 8) && !(ev[i].value & 8)) ++ends;
    EXPECT_EQ(ends, 100);
    // Only a lower limit: 100 pauses of 3 ms, with the retrace waits and drawing coming on top.
    EXPECT_GE(pc_test::now() - t0, 100 * 3 * MS);
    // The last outline drawn is the innermost: (99, 99) to (220, 100).
    EXPECT_TRUE(all(physicalscreen, 64000, 12));
    std::memset(virtualscreen, 4, 64000);
    // Drawn again alone on a fresh background to check its place. It is two rows high, 99 and 100,
    // so it has no inside left to fill; the pixel just left of it stays 4 and its lower right
    // corner is painted.
    rettangolo(99, 99, 220, 100, 12);
    EXPECT_EQ(virtualscreen[99 * 320 + 98], 4);
    EXPECT_EQ(virtualscreen[100 * 320 + 220], 12);
}

// The scripted draws fit a scaling by n / 32768: 615 * 320 / 32768 is 6.006 and 1147 * 200 / 32768
// is 7.001. With y drawn first, the first pair would give (11, 3) instead of (6, 7) and the script
// would no longer lead to the lit pixel.
TEST_F(Effects, PixelizzaDrawsXThenYFromAGeneratorSeededWithTheTime) {
    std::memset(physicalscreen, 0, 64000);
    physicalscreen[7 * 320 + 5] = 9;  // the only pixel that is not black
    // random(320) of 615 is 6 and of 512 is 5; random(200) of 1147 is 7:
    // a miss at (6, 7), then the hit at (5, 7), x drawn first each time.
    pc_test::script_rand({615, 1147, 512, 1147});
    // A seed unlike the one from the calendar, so the comparison at the end can hold only if
    // pixelizza seeds the generator itself.
    pc_srand(4242);
    pc_test::set_calendar(777777);
    pixelizza(3);
    EXPECT_EQ(physicalscreen[7 * 320 + 5], 3);
    EXPECT_EQ(std::count(physicalscreen, physicalscreen + 64000, 0), 63999);
    // The script used up exactly, the generator goes on from the time's seed.
    std::int16_t next = pc_rand();
    // The cast keeps the low 16 bits, 777777 - 11 * 65536 = 56881. Equal first draws also show
    // that the effect took no number beyond the four scripted ones.
    pc_srand(std::uint16_t(777777));
    EXPECT_EQ(next, pc_rand());
}

TEST_F(Effects, FireTakesTheByteToTheRightAndTheThreeBelowByLinearOffset) {
    // One hot byte at column 0 of row 50: the bytes that have it as a
    // neighbour are the one before it (column 319 of row 49, whose right
    // neighbour it is) and the three above it, one of them wrapping round
    // from column 319 of row 48. Every other byte averages 0 and is heated.
    const int hot = 50 * 320;
    // With a row of 320, byte x reads x + 1, x + 319, x + 320 and x + 321. Solving each for the
    // hot offset 16000 gives 15999, 15681, 15680 and 15679.
    const int readers[] = {hot - 1, hot - 319, hot - 320, hot - 321};
    // clang-format off
    struct Case { bool high; std::int8_t height; std::uint8_t max; byte reader; } cases[] = {
        {false, 1, 128, 49},  // 200 / 4 = 50 cools by 1
        {true, 1, 128, 50},   // the high pass does not cool with a height of 1
        {false, 4, 128, 46},  // cools by the height
        {true, 4, 128, 49},   // cools by the height / 4
        {false, 1, 40, 51},   // 50 is not below the limit: heated instead
        {false, 1, 51, 49},   // the limit is exclusive
    };
    // clang-format on
    for (auto c : cases) {
        // Covers 202 rows. The last swept byte, 63999, reads up to offset 64320, so leftover heat
        // in the two rows below the picture would alter the averages.
        std::memset(virtualscreen, 0, 64640);
        virtualscreen[hot] = 200;
        FIRE_HEIGHT = c.height;
        MAX_HEIGHT = c.max;
        if (c.high) move_firealto();
        else move_firebasso();
        for (int i = 0; i < 64000; ++i) {
            bool reader = std::find(std::begin(readers), std::end(readers), i) != std::end(readers);
            // All four neighbours lie at higher addresses and are swept later, so the readers see
            // the hot byte at its original 200. The hot byte itself averages its own cold
            // neighbours and ends at the height like the rest.
            ASSERT_EQ(virtualscreen[i], reader ? c.reader : byte(c.height)) << i << (c.high ? " high" : " low");
        }
    }
    FIRE_HEIGHT = 1;
    MAX_HEIGHT = 128;
}

// The two draws of a column use different formulas, so a swap would show at once: column 0 gets
// 1000 % 256 = 232 above and 3 % 100 + 1 = 4 below, where swapped draws would give 3 and 1.
TEST_F(Effects, SeedRowsTakeTwoDrawsAColumnUpperRowFirst) {
    std::vector<std::int16_t> draws;
    for (int x = 0; x < 320; ++x) {
        draws.push_back(std::int16_t(1000 + 37 * x));  // row 200: mod 256
        draws.push_back(std::int16_t(5 * x + 3));      // row 201: mod 100, plus 1
    }
    pc_test::script_rand(draws);
    update_last_lines();
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(virtualscreen[64000 + x], byte((1000 + 37 * x) % 256)) << x;
        ASSERT_EQ(virtualscreen[64320 + x], byte((5 * x + 3) % 100 + 1)) << x;
    }
}

// Runs the fade once without pauses to learn the cost of its port work, then again with pauses on
// a palette that is already black.
TEST_F(Effects, FadeOutTakesSixtyFourStepsToBlack) {
    for (int i = 0; i < 256; ++i) change_pal(std::int8_t(i), 63, std::int8_t(i % 64), 1);
    pc_test::trace(true);
    std::uint64_t t0 = pc_test::now();
    fade_out(0);
    auto ev = pc_test::traced();
    EXPECT_EQ(count_index_writes(ev, 0x3C8, 17), 64);
    // The entry is selected for reading as often as for writing, so each step takes its colours
    // back from the DAC rather than from a palette in memory.
    EXPECT_EQ(count_index_writes(ev, 0x3C7, 17), 64);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(pc_test::dac(i).r + pc_test::dac(i).g + pc_test::dac(i).b, 0) << i;
    std::uint64_t quick = pc_test::now() - t0;
    // Already black: still 64 steps, each with its pause.
    t0 = pc_test::now();
    fade_out(10);
    // 64 pauses of 10 ms plus the work measured in the first run, with one dot of slack.
    EXPECT_GE(pc_test::now() - t0, 64 * 10 * pc_test::DOTS_PER_SECOND / 1000 + quick - 1);
}

// A component that only counts upwards modulo 256 needs at most 255 steps to any target, so 256
// steps are enough for arbitrary palettes.
TEST_F(Effects, FadeInReachesItsTargetAlsoFromAbove) {
    char target[768], working[768];
    for (int i = 0; i < 768; ++i) {
        target[i] = char(i % 251);
        working[i] = char((i * 7) % 256);  // some above, some below, some equal
    }
    // This one needs 156 steps: 55 up to 255, one to 0 and 100 more.
    working[5] = char(200);
    target[5] = char(100);  // up to 255, round to 0, on to 100
    pc_test::trace(true);
    fade_in(target, working, 0);
    EXPECT_EQ(std::memcmp(target, working, 768), 0);
    EXPECT_EQ(count_index_writes(pc_test::traced(), 0x3C8, 0), 256);  // one set_pal per step
    // The cast matters where char is signed: a palette byte above 127 would otherwise be negative
    // before the division.
    EXPECT_EQ(pc_test::dac(1).g, std::uint8_t(target[4]) / 4);
    // Equal already: the same palette is still loaded 256 times.
    pc_test::clear_trace();
    std::uint64_t t0 = pc_test::now();
    fade_in(target, working, 2);
    EXPECT_EQ(count_index_writes(pc_test::traced(), 0x3C8, 0), 256);
    EXPECT_GE(pc_test::now() - t0, 256 * 2 * pc_test::DOTS_PER_SECOND / 1000);
}

// Covers the successful path first, then two failures that must return 0 with their message.
TEST_F(Effects, FadeinLoadsThePictureAndFadesItsPaletteIn) {
    pictures::Picture p = pictures::blank(320, 200);
    for (int i = 0; i < 64000; ++i) p.pixels[i] = std::uint8_t(i % 200 + 1);
    auto pal = ramp_palette();
    std::copy(pal.begin(), pal.end(), p.palette.begin());
    write("p.pcx", pictures::encode_pcx(p));
    std::memset(physicalscreen, 3, 64000);
    EXPECT_EQ(fadein("p.pcx", 0), 1);
    EXPECT_EQ(virtualscreen[1234], 1234 % 200 + 1);
    // The picture goes to virtualscreen only; showing it is left to the caller, so the display
    // keeps its 3s.
    EXPECT_TRUE(all(physicalscreen, 64000, 3));
    for (int i : {0, 100, 255}) {
        auto e = pc_test::dac(i);
        EXPECT_TRUE(e.r == pal[3 * i] / 4 && e.g == pal[3 * i + 1] / 4 && e.b == pal[3 * i + 2] / 4) << i;
    }
    EXPECT_EQ(std::memcmp(pal_mia, pal_buf, 768), 0);

    change_pal(9, 1, 2, 3);
    // Leaves just 10 bytes above what is in use, so the next allocation of any real size fails.
    pc_test::set_heap_budget(long(pc_test::heap_in_use()) + 10);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fadein("p.pcx", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error 1:\nSorry, not enough memory. :(\n");
    // Green of entry 9 is still the 2 set above, so this failure comes before the palette is
    // blacked out.
    EXPECT_EQ(pc_test::dac(9).g, 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fadein("none.pcx", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Errore: Impossibile trovare il file : none.pcx");
}

// The counts fit a climb from 0 to 63 and a return from 63 to 0: 64 + 64 = 128 writes of entry 0,
// with full white written twice, three components each time.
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
    // A pixel painted with 0 turns black and cannot be hit again, so as many hits as there were
    // lit pixels clear them all.
    pixelizza(0);
    EXPECT_TRUE(all(physicalscreen, 64000, 0));
    // Another colour paints only pixels that were not black.
    for (int i = 0; i < 64000; ++i) physicalscreen[i] = byte(i % 2);
    pixelizza(7);
    for (int i = 0; i < 64000; i += 2) ASSERT_EQ(physicalscreen[i], 0);
    // Pixels painted 7 stay lit and can be hit again, so some of the 32000 may be missed. That
    // many random hits reach about 1 - 1/e of them, some 20200, and the limit sits well below
    // this.
    EXPECT_GT(std::count(physicalscreen, physicalscreen + 64000, 7), 16000);
}

TEST_F(Effects, WipesEndWithTheWholeScreenInTheirColour) {
    std::memset(virtualscreen, 4, 64000);
    effect1(12, 0);
    EXPECT_TRUE(all(virtualscreen, 64000, 12));
    EXPECT_TRUE(all(physicalscreen, 64000, 12));
    std::memset(virtualscreen, 4, 64000);
    effect2(-3);
    // As a byte, -3 is 253. This wipe works on the display alone, while effect1 leaves its colour
    // in both buffers.
    EXPECT_TRUE(all(physicalscreen, 64000, 253));
    EXPECT_TRUE(all(virtualscreen, 64000, 4));
}

TEST_F(Effects, FirePalette) {
    PAL pal[256];
    // 99 is above the DAC maximum of 63, so an entry the generator skipped would stand out.
    std::memset(pal, 99, sizeof pal);
    generate_fire_palette(pal);
    struct Case {
        int n, r, g, b;
    } cases[] = {{0, 0, 0, 0},     {1, 0, 0, 0},     {2, 1, 0, 0},     {127, 63, 0, 0},   {128, 63, 0, 0},
                 {160, 63, 32, 0}, {191, 63, 63, 0}, {192, 63, 63, 0}, {254, 63, 63, 62}, {255, 63, 63, 63}};
    // The samples sit at the joints of three ramps: red is n / 2 up to 127, green n - 128 up to
    // 191 and blue n - 192 to the end.
    for (auto c : cases) EXPECT_TRUE(pal[c.n].r == c.r && pal[c.n].g == c.g && pal[c.n].b == c.b) << c.n;
}

TEST_F(Effects, FirePassesAverageThenCoolOrHeat) {
    // clang-format off
    struct Case { byte fill; std::int8_t height; bool high; byte want; } cases[] = {
        {0, 1, false, 1},     {0, 1, true, 1},      {255, 1, false, 255}, {255, 1, true, 255}, {128, 1, false, 129},
        {128, 1, true, 129},  {127, 1, false, 126}, {127, 1, true, 127},  {100, 4, false, 96}, {100, 4, true, 99},
        {219, 1, false, 220}, {220, 1, false, 220},
    };
    // clang-format on
    for (auto c : cases) {
        // On an even field each average is the fill value itself, because a byte reads only higher
        // addresses that the sweep has not changed yet. So 127 is below the limit and cools to
        // 126, 128 is heated to 129, 219 rises to 220, and 220 and above stay.
        std::memset(virtualscreen, c.fill, 64640);
        FIRE_HEIGHT = c.height;
        if (c.high) move_firealto();
        else move_firebasso();
        EXPECT_TRUE(all(virtualscreen, 64000, c.want)) << int(c.fill) << (c.high ? " high" : " low");
        EXPECT_TRUE(all(virtualscreen + 64000, 640, c.fill)) << "seed rows untouched";
    }
    FIRE_HEIGHT = 1;
}

TEST_F(Effects, FireAgreesWithTheInPlaceSweepOnRandomHeat) {
    // The sweep as defined, a byte at a time in rising order with 16-bit
    // positions, against both passes: random heat, every limit and height,
    // rows of other widths and screens that wrap round the window.
    auto sweep = [](byte* f, bool high) {
        // Taken as unsigned 16 bits, a row of -5 becomes 65531, so the row below lies a few bytes
        // behind x, in bytes already swept.
        const std::uint16_t row = std::uint16_t(X_SIZE);
        // The shift rounds down: a height of 1 gives 0, 127 gives 31 and -3 gives -1, which warms
        // instead of cooling.
        const std::int8_t cool = high ? std::int8_t(FIRE_HEIGHT >> 2) : FIRE_HEIGHT;
        for (std::uint16_t x = 0; x < SCREEN_SIZE; ++x) {
            // Each position wraps at 65536 before the read. With a size of 65500 and a row of 320,
            // x = 65499 reads offset 284, which this same sweep has already rewritten, so the
            // order of the bytes is part of the result.
            unsigned sum = f[std::uint16_t(x + 1)] + f[std::uint16_t(x + row - 1)] + f[std::uint16_t(x + row)] +
                           f[std::uint16_t(x + row + 1)];
            byte v = byte(sum >> 2);
            // Results wrap as bytes: at height 127 a 219 becomes 346 - 256 = 90, and at height -3
            // a 0 becomes 253. With a limit of 0 or 1 no value is cooled.
            if (v > 0 && v < MAX_HEIGHT) v = byte(v - cool);
            else if (v < 220) v = byte(v + FIRE_HEIGHT);
            f[x] = v;
        }
    };
    // clang-format off
    struct Case { std::int16_t row; std::uint16_t size; std::int8_t height; std::uint8_t max; } cases[] = {
        {320, 64000, 1, 128}, {320, 64000, 4, 0},   {320, 64000, -3, 255}, {320, 64000, 127, 1},
        {1, 64000, 1, 128},   {0, 64000, 1, 128},   {320, 65500, 1, 128},  {400, 65200, 2, 200},
        {320, 17, 1, 128},    {-5, 64000, 1, 128},
    };
    // clang-format on
    std::uint32_t seed = 5;
    std::vector<byte> want(65536);
    // Every vector path this machine has, and the portable loop.
    for (int path = 0; path <= int(best_vector_path()); ++path)
        for (auto c : cases)
            for (bool high : {false, true}) {
                use_vector_path(VectorPath(path));
                for (int i = 0; i < 65536; ++i) virtualscreen[i] = byte((seed = seed * 1103515245u + 12345u) >> 21);
                std::memcpy(want.data(), virtualscreen, 65536);
                X_SIZE = c.row;
                SCREEN_SIZE = c.size;
                FIRE_HEIGHT = c.height;
                MAX_HEIGHT = c.max;
                // The model reads the same globals as the engine, so it has to run while the
                // case's values are still set.
                sweep(want.data(), high);
                if (high) move_firealto();
                else move_firebasso();
                // Put back before the comparison, since a failing ASSERT leaves the test at once
                // and would carry these values along.
                X_SIZE = 320;
                SCREEN_SIZE = 64000;
                FIRE_HEIGHT = 1;
                MAX_HEIGHT = 128;
                use_vector_path(best_vector_path());
                // Compares the whole 64K window, so a vector path that writes beyond SCREEN_SIZE
                // fails too.
                ASSERT_EQ(std::memcmp(virtualscreen, want.data(), 65536), 0)
                    << vector_path_name(VectorPath(path)) << ": row " << c.row << ", size " << c.size << ", height "
                    << int(c.height) << ", limit " << int(c.max) << (high ? ", high" : ", low");
            }
    say_vector_paths_checked("the fire");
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
    // The first byte after row 201 must stay untouched.
    EXPECT_EQ(virtualscreen[64640], 0);
    // A row reads the one below before that is rewritten, so heat climbs about one row per pass;
    // 30 passes are plenty to reach row 190.
    for (int n = 0; n < 30; ++n) {
        update_last_lines();
        move_firebasso();
    }
    copyscr(physicalscreen, virtualscreen);
    EXPECT_TRUE(all(physicalscreen + 64000, 1536, 0));
    // Without seeds the cold field only flickers between 0 and 1, as 0 is heated to 1 and an
    // average of 1 cools to 0. A value above 1 must have come from the seed rows.
    EXPECT_GT(std::count_if(physicalscreen + 190 * 320, physicalscreen + 64000, [](byte b) { return b > 1; }), 0);
}

// Each star takes three draws: x, y, and a third that settles its speed and colour. The remaining
// stars come from the ordinary generator.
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
    // Position 0 counts as off the left edge even at speed 0, so this star jumps to 319. Star 0
    // gets there by 6 - 6 = 0, while star 1 stops at 7 - 6 = 1.
    EXPECT_EQ(stars[2].x, 319);
    EXPECT_EQ(stars[3].x, 100);
    EXPECT_EQ(physicalscreen[13 * 320 + 100], 37);
    for (int n = 0; n < 400; ++n) {
        stelle();
        // A star that reaches column 0 is moved before it is drawn, so the column stays black; row
        // 199 stays black as well.
        for (int y = 0; y < 200; ++y) ASSERT_EQ(physicalscreen[y * 320], 0);
        ASSERT_TRUE(all(physicalscreen + 199 * 320, 320, 0));
    }
    const std::int16_t speeds[] = {0, 2, 4, 6};
    for (const star& s : stars) EXPECT_NE(std::find(speeds, speeds + 4, s.vel), speeds + 4);
}

// The tables must be built before any rotation. The picture holds 1 to 253 and the target starts
// at 0, so a 0 left in tempscreen means a pixel the rotation did not write.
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

// The values fit i * 3.14 / 128 radians times 1024, cut towards zero. For entry 255 that is
// sin(6.2555) * 1024 = -28.3, so -28, where a fuller pi would give -25.
TEST_F(Rotation, Tables) {
    struct Case {
        int i;
        std::int32_t c, s;
    } cases[] = {{0, 1024, 0}, {1, 1023, 25}, {64, 0, 1023}, {128, -1023, 1}, {192, -2, -1023}, {255, 1023, -28}};
    for (auto c : cases) {
        EXPECT_EQ(cosTab[c.i], c.c) << c.i;
        EXPECT_EQ(sinTab[c.i], c.s) << c.i;
    }
    EXPECT_EQ(yTab[102], 32640);
    // 32960 - 65536 = -32576 once stored in 16 bits.
    EXPECT_LT(yTab[103], 0);  // 32960 does not fit an int
    EXPECT_EQ(scaleTab[0], 16);
    // The entries follow 16 * (i + 1), so index 63 is 1024, the unit scale.
    EXPECT_EQ(scaleTab[63], 1024);
    EXPECT_EQ(scaleTab[1009], 16160);
}

TEST_F(Rotation, IdentityLeavesTheFirstColumnAndRow) {
    // The unturned picture is angle 255, not 0, and scale 63 is life size. The unwritten pixels
    // are one row and one column sharing a corner: 320 + 200 - 1 = 519.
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
    // The turn is about (160, 100). A pixel 10 to the right shows the one 9 below the centre, as
    // 10 * 1023 / 1024 = 9.99 is cut to 9.
    EXPECT_EQ(tempscreen[100 * 320 + 170], virtualscreen[109 * 320 + 160]);

    std::memset(tempscreen, 0, 65536);
    // A larger scale shrinks the picture: 127 gives 2048, two source pixels per step. Column 81
    // samples 160 - 79 * 2 = 2 and column 239 samples 318; column 80 would land on source column
    // 0, which is not drawn.
    RotateFullScreenImage(virtualscreen, tempscreen, 255, 127);
    for (int i = 0; i < 64000; ++i) {
        int x = i % 320, y = i / 320;
        bool inside = x >= 81 && x <= 239 && y >= 51 && y <= 149;
        ASSERT_EQ(tempscreen[i] != 0, inside) << x << "," << y;
    }
    std::memset(tempscreen, 0, 65536);
    // Scale 31 gives 512, half a source pixel per step, so the screen spans only source columns 80
    // to 239 and each pixel is written.
    RotateFullScreenImage(virtualscreen, tempscreen, 255, 31);
    EXPECT_EQ(unwritten(), 0);
    EXPECT_TRUE(all(tempscreen + 64000, 1536, 0));
}

TEST_F(Rotation, EveryVectorPathIsThePortableOneAndReadsNoFurtherThanThePicture) {
    // The picture is exactly 64000 bytes, the last of them just before a page
    // that cannot be read: a sample read past the picture would fault.
    const long page = ::sysconf(_SC_PAGESIZE);
    // Rounds 64000 up to whole pages; with 4096-byte pages that is 16 pages, or 65536 bytes.
    const std::size_t span = (64000 + std::size_t(page) - 1) / std::size_t(page) * std::size_t(page);
    auto* area = static_cast<byte*>(
        ::mmap(nullptr, span + std::size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(::mprotect(area + span, std::size_t(page), PROT_NONE), 0);
    // Placed against the end, not the start, so its last byte touches the protected page. With
    // 4096-byte pages it begins 1536 bytes into the area.
    byte* picture = area + span - 64000;
    std::uint32_t seed = 9;
    for (int i = 0; i < 64000; ++i) picture[i] = byte((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<byte> want(65536), got(65536);
    for (std::int16_t scale : {0, 1, 31, 62, 63, 64, 127, 500, 1008, 1009})
        for (int angle = 0; angle < 256; ++angle) {
            // The portable loop gives the reference for this angle and scale, and the vector paths
            // are then compared with it.
            use_vector_path(VectorPath::Portable);
            std::fill(want.begin(), want.end(), byte(7));
            RotateFullScreenImage(picture, want.data(), std::int16_t(angle), scale);
            for (int path = int(VectorPath::Sse2); path <= int(best_vector_path()); ++path) {
                use_vector_path(VectorPath(path));
                // Same fill as the reference, so the comparison also covers the pixels a path must
                // skip and the 1536 bytes after the picture.
                std::fill(got.begin(), got.end(), byte(7));
                RotateFullScreenImage(picture, got.data(), std::int16_t(angle), scale);
                ASSERT_EQ(want, got) << vector_path_name(VectorPath(path)) << ", angle " << angle << ", scale "
                                     << scale;
            }
        }
    use_vector_path(best_vector_path());
    ::munmap(area, span + std::size_t(page));
    say_vector_paths_checked("the rotation");
}

// Out-of-range arguments behave differently by build, so each build checks its own rule. In a
// release build -1 acts as 255 and 300 as 44, while a scale of 1010 acts as 1009.
TEST_F(Rotation, ValuesOutsideTheTablesGoRoundOrStopAtTheEnds) {
#ifdef NDEBUG
    // The angle is taken modulo 256, the scale held to 0-1009.
    auto picture = [&](std::int16_t angle, std::int16_t scale) {
        // The target has to be cleared each time, because the rotation leaves pixels outside the
        // picture as they were and the previous result would show through.
        std::memset(tempscreen, 0, 65536);
        RotateFullScreenImage(virtualscreen, tempscreen, angle, scale);
        return std::vector<byte>(tempscreen, tempscreen + 65536);
    };
    // clang-format off
    struct Case { std::int16_t angle, scale, same_angle, same_scale; } cases[] = {
        {256, 63, 0, 63}, {511, 63, 255, 63}, {-1, 63, 255, 63}, {-32768, 63, 0, 63},
        {255, 1010, 255, 1009}, {255, 32767, 255, 1009}, {255, -1, 255, 0}, {300, -32768, 44, 0},
    };
    // clang-format on
    for (auto c : cases)
        EXPECT_EQ(picture(c.angle, c.scale), picture(c.same_angle, c.same_scale)) << c.angle << ", " << c.scale;
#else
    // Debug builds stop at the caller's mistake.
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, 256, 63), "angle outside 0-255");
    // The call runs in a child process, which must stop with this text on its error output, so the
    // test itself goes on.
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, -1, 63), "angle outside 0-255");
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, 255, 1010), "scale outside 0-1009");
    EXPECT_DEATH(RotateFullScreenImage(virtualscreen, tempscreen, 255, -1), "scale outside 0-1009");
#endif
}

TEST_F(Rotation, EveryAngleAndScaleStaysInsideTheWindows) {
    // 255 is 15 * 17, so the steps include both end angles.
    for (int angle = 0; angle < 256; angle += 17)
        for (int scale : {0, 1, 31, 63, 500, 1009})
            RotateFullScreenImage(virtualscreen, tempscreen, std::int16_t(angle), std::int16_t(scale));
    SUCCEED();  // the sanitizer build checks every access
}

// Uses no fixture, so it resets the simulated PC itself, first without a mouse and then with one.
// The trace starts after the second reset and holds only the calls made with a mouse present.
TEST(Mouse, CallsAndTheirOrder) {
    pc_test::reset(1000, false);
    EXPECT_EQ(load_mouse(), 0);
    pc_test::reset(1000, true);
    pc_test::trace(true);
    EXPECT_EQ(load_mouse(), 1);
    EXPECT_EQ(load_mouse(), 1);
    mouse();
    nomouse();
    // The arguments are two pairs, and each becomes its own driver call: 10 to 600 for the
    // horizontal range through function 7, then 5 to 190 for the vertical range through function
    // 8.
    set_mouselimits(10, 600, 5, 190);
    set_mousespeed(16, 32);
    // Every register the driver reads: the range or ratio in CX and DX.
    std::vector<E> want = {{E::Int, 0x33, 0},
                           {E::Int, 0x33, 0},
                           {E::Int, 0x33, 1},
                           {E::Int, 0x33, 2},
                           {E::Int, 0x33, 7, 0, 10, 600},
                           {E::Int, 0x33, 8, 0, 5, 190},
                           {E::Int, 0x33, 0x0F, 0, 16, 32}};
    EXPECT_EQ(pc_test::traced(), want);
}

TEST(Numeric, Helpers) {
    EXPECT_FLOAT_EQ(fixed2float(255), 1.0f);
    EXPECT_NEAR(fixed2float(128), 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(fixed2float(-255), -1.0f);
    struct F {
        float in;
        std::int16_t out;
    } fixed[] = {{1.0f, 255},   {0.5f, 127},      {-0.5f, -127},
                 {0.999f, 254}, {200.0f, -14536}, {1e10f, std::int16_t(std::fmod(std::trunc(1e10 * 255), 65536))}};
    // Multiplies by 255, cuts towards zero and keeps the low 16 bits: 0.5 gives 127.5, so 127; 200
    // gives 51000 - 65536 = -14536; and 1e10 leaves 7168.
    for (auto c : fixed) EXPECT_EQ(float2fixed(c.in), c.out) << c.in;
    struct C {
        std::int8_t in;
        std::int16_t out;
    } chars[] = {{'7', 7}, {' ', 240}, {'A', 17}, {'0', 0}};
    // The result is the code less 48, held in a byte: a space gives 32 - 48 = -16, which reads as
    // 240.
    for (auto c : chars) EXPECT_EQ(char_to_int(c.in), c.out);
    struct I {
        std::int16_t in;
        char out;
    } ints[] = {{7, '7'}, {10, ':'}, {259, '3'}};
    // Adds 48 and keeps one byte, so 259 gives 307 - 256 = 51, the character 3.
    for (auto c : ints) EXPECT_EQ(int_to_char(c.in), c.out);
    // The remainder comes back as a digit character: 1234 % 10 = 4, and 4 + 48 = 52.
    EXPECT_EQ(divres(1234, 10), 52);
    EXPECT_EQ(divris(1234, 10), 123);
    // The dividend counts as unsigned 16 bits, so -1 is 65535: remainder 5, character code 53, and
    // quotient 6553.
    EXPECT_EQ(divres(-1, 10), 53);
    EXPECT_EQ(divris(-1, 10), 6553);
}

}  // namespace
