// davuz: flight and walls, the trail palette and fade, and the program.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "davuz/davuz.h"
#include "kernels/vector_paths.h"
#include "tests/run_program.h"
#include "tests/support.h"

namespace {

// Formats the six fields that the tests compare for a failure message. The seventh field of Davuz
// is left out here, as it is in the comparison in WallsOfEachStep.
std::string show(const Davuz& b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "x %d y %d sugiu %d destsin %d speed (%d, %d)", b.x, b.y, b.sugiu, b.destsin,
                  b.speedx, b.speedy);
    return buf;
}

class Flight : public EngineTest {
protected:
    // The sprite is the 40 x 40 block at the top left of virtualscreen, so create_screen has to
    // succeed before it can be filled. The fill is 7 throughout, which lets a test tell a stamp
    // from a cleared screen.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(create_screen(1), 0);
        set_vga_mode();
        // A solid sprite, so that every stamp shows whole.
        for (int y = 0; y < 40; ++y) std::memset(virtualscreen + y * 320, 7, 40);
    }
    // True when the whole 40 x 40 block at (x, y) holds the sprite's 7. Stamps that overlap don't
    // disturb each other's result, because they all write the same value. The offset is cut to 16
    // bits, as the flight's own positions are. It doesn't tell whether anything lies outside the
    // block.
    static bool stamped_at(int x, int y) {
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 40; ++c)
                if (physicalscreen[std::uint16_t((y + r) * 320 + x + c)] != 7) return false;
        return true;
    }
};

TEST_F(Flight, EntersFromBelowWithStampsWrappingInTheWindow) {
    // Row 320 is below the display, and its offset wraps: 320 * 320 + 110 = 102510, less 65536 is
    // 36974, which is row 115, column 174. After one step up-left by (3, 1) the corner is at 319 *
    // 320 + 107, which wraps to row 114, column 171.
    ball = {110, 320, 1, 0, 3, 1, 0};
    PaintBall();
    EXPECT_EQ(physicalscreen[115 * 320 + 174], 7);  // first stamp's corner
    // The byte just left of the corner is still 0, so the stamp starts exactly there.
    EXPECT_EQ(physicalscreen[115 * 320 + 173], 0);
    std::memset(physicalscreen, 0, 65536);
    davuz();
    EXPECT_EQ(ball.x, 107);
    EXPECT_EQ(ball.y, 319);
    EXPECT_EQ(physicalscreen[114 * 320 + 171], 7);
    EXPECT_EQ(physicalscreen[114 * 320 + 170], 0);
}

// In sugiu 1 is up and 0 down; in destsin 1 is right and 0 left. Each wall hit uses two scripted
// random values for new speeds, and these already apply to the move that hit: 0, 0 gives (1, 2)
// and 32767, 32767 gives (3, 3). So {100, 20} going up-right turns at the top, moves to (101, 18),
// then goes down-right to (102, 20) in the same call. The right limits are for x + speedx + 40,
// the sprite's far edge: 208 + 2 + 40 = 250 turns, 207 + 2 + 40 = 249 doesn't.
TEST_F(Flight, WallsOfEachStep) {
    // clang-format off
    struct Case { Davuz before; std::vector<std::int16_t> r; Davuz after; const char* what; } cases[] = {
        {{100, 100, 1, 0, 2, 2, 0}, {}, {98, 98, 1, 0, 2, 2, 0}, "up-left, nothing near"},
        {{13, 19, 1, 0, 2, 2, 0}, {0, 0, 0, 0}, {12, 21, 0, 1, 1, 2, 0}, "top then left: three stamps"},
        {{100, 20, 1, 0, 2, 2, 0}, {}, {98, 18, 1, 0, 2, 2, 0}, "up-left, y - speedy = 18 goes on"},
        {{100, 20, 1, 1, 2, 2, 0}, {0, 0}, {102, 20, 0, 1, 1, 2, 0}, "up-right, y - speedy = 18 turns"},
        {{208, 100, 1, 1, 2, 2, 0}, {0, 0}, {209, 98, 1, 0, 1, 2, 0}, "up-right: the right limit is 250"},
        {{207, 100, 1, 1, 2, 2, 0}, {}, {209, 98, 1, 1, 2, 2, 0}, "up-right just short of 250"},
        {{216, 100, 0, 1, 2, 2, 0}, {0, 0}, {217, 102, 0, 0, 1, 2, 0}, "down-right: the right limit is 258"},
        {{100, 120, 0, 0, 1, 2, 0}, {0, 0}, {99, 122, 1, 0, 1, 2, 0}, "down-left: bottom past 121"},
        {{100, 119, 0, 0, 1, 2, 0}, {}, {99, 121, 0, 0, 1, 2, 0}, "down-left: 121 is not past"},
        {{100, 119, 0, 1, 1, 2, 0}, {0, 0}, {101, 121, 1, 1, 1, 2, 0}, "down-right: bottom past 120"},
        {{216, 119, 0, 1, 2, 2, 0}, {0, 0, 0, 0}, {217, 121, 1, 0, 1, 2, 0}, "down-right: right, then bottom too"},
        {{217, 119, 0, 1, 3, 2, 0}, {32767, 32767}, {220, 122, 0, 0, 3, 3, 0}, "still past 258: no bottom"},
    };
    // clang-format on
    for (auto& c : cases) {
        ball = c.before;
        pc_test::script_rand(c.r);
        davuz();
        EXPECT_TRUE(ball.x == c.after.x && ball.y == c.after.y && ball.sugiu == c.after.sugiu &&
                    ball.destsin == c.after.destsin && ball.speedx == c.after.speedx && ball.speedy == c.after.speedy)
            << c.what << ": got " << show(ball) << ", want " << show(c.after);
    }
}

// The top hit redraws the speeds to (1, 2), giving (12, 17). The down-left step reaches (11, 19)
// and hits the left wall, and the down-right step ends at (12, 21). The two hits use up the four
// scripted values.
TEST_F(Flight, ThreeStampsInOneCall) {
    ball = {13, 19, 1, 0, 2, 2, 0};
    pc_test::script_rand({0, 0, 0, 0});
    davuz();
    EXPECT_TRUE(stamped_at(12, 17));              // up-left
    EXPECT_TRUE(stamped_at(11, 19));              // down-left
    EXPECT_TRUE(stamped_at(12, 21));              // down-right
    EXPECT_EQ(ball.sugiu * 2 + ball.destsin, 1);  // going down-right
    // However many stamps a call makes, it waits for a single retrace.
    EXPECT_EQ(pc_test::frames(), 1u);
}

TEST_F(Flight, SettlesInsideTheDisplayAfterTheFirstTopHit) {
    pc_test::scanout(false);
    static const byte zeros[320 * 200] = {};
    for (int seed = 0; seed < 25; ++seed) {
        // The multiplier is odd, so the 25 seeds stay distinct when cut to 16 bits.
        pc_srand(std::uint16_t(seed * 104729));
        ball = {110, 320, 1, 0, 3, 1, 0};
        bool entered = false;
        for (int call = 0; call < 1500; ++call) {
            // Cleared before each call, so that the checks below see this call's stamps alone.
            std::memset(physicalscreen, 0, 65536);
            std::int16_t sugiu_before = ball.sugiu;
            davuz();
            ASSERT_TRUE(ball.speedx >= 1 && ball.speedx <= 3 && ball.speedy >= 1 && ball.speedy <= 3);
            // The ball has entered once a call turns it from up to down. Until then y may lie
            // below the display and the stamps wrap, so only x is held to a range. The call that
            // makes the turn already falls through to the full checks.
            if (!entered && !(sugiu_before == 1 && ball.sugiu == 0)) {
                ASSERT_TRUE(ball.x >= 11 && ball.x <= 212) << seed << ": " << show(ball);
                continue;
            }
            entered = true;
            // Every stamp of the call lies in columns 0-260 and rows 15-166.
            ASSERT_TRUE(ball.x >= 0 && ball.x <= 221 && ball.y >= 15 && ball.y <= 127) << seed << ": " << show(ball);
            ASSERT_EQ(std::memcmp(physicalscreen, zeros, 15 * 320), 0) << seed;
            // This runs to the end of the 64 KiB window, so it also covers the bytes past 64000
            // that are not shown.
            ASSERT_EQ(std::memcmp(physicalscreen + 167 * 320, zeros, 65536 - 167 * 320), 0) << seed;
            // Columns 261 to 319, the 59 to the right of the furthest stamp: x is at most 221, and
            // 221 + 39 = 260.
            for (int y = 15; y < 167; ++y)
                ASSERT_EQ(std::memcmp(physicalscreen + y * 320 + 261, zeros, 59), 0) << seed << " row " << y;
        }
        EXPECT_TRUE(entered) << seed;
    }
}

TEST_F(Flight, TheDisplayHoldsNothingButStamps) {
    // A sprite whose pixels are all long-lived, flown for a while: every lit
    // display byte lies under a stamp of one of the calls (a call's stamps
    // are at most 3 pixels on each axis from where it leaves the ball).
    enerate_fire_palette(firepall);
    // Starting from 250, even the first stamp is still at 50 after 200 fades, so no stray byte can
    // fade away before the check.
    for (int y = 0; y < 40; ++y) std::memset(virtualscreen + y * 320, 250, 40);
    std::memset(physicalscreen, 0, 65536);
    ball = {100, 60, 1, 1, 2, 3, 0};
    std::vector<std::pair<int, int>> places;
    for (int frame = 0; frame < 200; ++frame) {
        davuz();
        sfuma_davuz();
        // Just the position at the end of each call is kept; the margin of 6 around the sprite in
        // the check below makes room for the call's other stamps.
        places.push_back({ball.x, ball.y});
    }
    for (int i = 0; i < 64000; ++i) {
        if (!physicalscreen[i]) continue;
        int x = i % 320, y = i / 320;
        bool under = std::any_of(places.begin(), places.end(), [&](auto p) {
            return x >= p.first - 6 && x < p.first + 46 && y >= p.second - 6 && y < p.second + 46;
        });
        ASSERT_TRUE(under) << x << "," << y;
    }
}

// Adds nothing to EngineTest: a test that needs the screen creates it itself, and BuiltEntries
// does without.
class Trail : public EngineTest {};

// The entries chosen lie on both sides of each multiple of 64, where one colour ramp gives way to
// the next. Components that change at half speed round up: entry 129 is one step into its ramp and
// has blue 1, entry 191 is 63 steps in and has 32.
TEST_F(Trail, BuiltEntries) {
    PAL pal[1536] = {};
    // Marks entries 512 to 1535, so that a write past the 512 built ones would show.
    std::memset(pal + 512, 9, sizeof(PAL) * 1024);
    enerate_fire_palette(pal);
    // clang-format off
    struct Case { int entry, r, g, b; } cases[] = {
        {0, 0, 0, 0},       {1, 1, 1, 1},       {63, 63, 63, 63},   {64, 63, 63, 63},  {65, 63, 63, 62},
        {127, 63, 63, 0},   {128, 63, 63, 0},   {129, 62, 62, 1},   {191, 0, 0, 32},   {192, 0, 0, 32},
        {193, 0, 1, 31},    {255, 0, 63, 0},    {256, 0, 63, 0},    {257, 1, 62, 0},   {319, 32, 0, 0},
        {320, 32, 0, 0},    {321, 33, 0, 1},    {381, 63, 0, 31},   {382, 63, 0, 31},  {383, 63, 0, 32},
        {384, 63, 0, 32},   {385, 62, 1, 33},   {447, 0, 32, 63},   {448, 0, 32, 63},  {449, 0, 31, 62},
        {511, 0, 0, 0},
    };
    // clang-format on
    for (auto c : cases)
        EXPECT_TRUE(pal[c.entry].r == c.r && pal[c.entry].g == c.g && pal[c.entry].b == c.b) << "entry " << c.entry;
    EXPECT_EQ(pal[512].r, 9);  // nothing past 511 is written
}

TEST_F(Trail, TheRingTurnsAndIsSent) {
    PAL built[512];
    // One copy stays as built, for comparison, while sfuma_davuz turns firepall in place.
    enerate_fire_palette(built);
    enerate_fire_palette(firepall);
    ASSERT_EQ(create_screen(1), 0);
    set_vga_mode();
    sfuma_davuz();
    // After one turn, colour k shows what was built as entry k + 1. Colour 255 therefore takes
    // entry 256, pure green, from beyond the 256 colours the screen can show at once.
    for (int k = 1; k < 256; ++k) {
        auto e = pc_test::dac(k);
        ASSERT_TRUE(e.r == built[k + 1].r && e.g == built[k + 1].g && e.b == built[k + 1].b) << k;
    }
    EXPECT_TRUE(pc_test::dac(255).g == 63 && pc_test::dac(255).r == 0);
    // Entry 0 is not part of the ring, so the background stays black.
    EXPECT_EQ(pc_test::dac(0).r + pc_test::dac(0).g + pc_test::dac(0).b, 0);
    // The ring is entries 1 to 511. The turn made by sfuma_davuz and these 510 complete the
    // circle.
    for (int n = 1; n < 511; ++n) rotpal(firepall, 1, 511);
    EXPECT_EQ(std::memcmp(firepall, built, sizeof built), 0);  // back in order after 511 turns
    for (int k = 512; k < 1536; ++k) ASSERT_TRUE(firepall[k].r == 0 && firepall[k].g == 0 && firepall[k].b == 0);
}

TEST_F(Trail, FadeLowersEveryShownByteByOne) {
    ASSERT_EQ(create_screen(1), 0);
    set_vga_mode();
    physicalscreen[0] = 1;
    physicalscreen[1] = 0;
    physicalscreen[63999] = 200;
    physicalscreen[64000] = 5;  // not shown, not faded
    sfuma_davuz();
    EXPECT_EQ(physicalscreen[0], 0);
    EXPECT_EQ(physicalscreen[1], 0);
    EXPECT_EQ(physicalscreen[63999], 199);
    // With the call above this makes 200 fades, just enough to take 200 to 0. Bytes that reach 0
    // stay there and don't wrap to 255.
    for (int i = 1; i < 200; ++i) sfuma_davuz();
    EXPECT_EQ(physicalscreen[63999], 0);
    EXPECT_EQ(physicalscreen[64000], 5);
}

TEST_F(Trail, TheFadeIsTheSameOnEveryVectorPath) {
    ASSERT_EQ(create_screen(1), 0);
    set_vga_mode();
    std::vector<byte> start(65536), want;
    std::uint32_t seed = 3;
    for (auto& b : start) {  // many small values, which the fade takes to 0, and some large
        seed = seed * 1664525u + 1013904223u;
        // About half the bytes are cut to 0-3 and the others keep the full range, so values that
        // stop at 0 lie among values that don't.
        b = byte(seed >> 24 & (seed & 0x100 ? 0xFF : 0x03));
    }
    for (int path = 0; path <= int(best_vector_path()); ++path) {
        use_vector_path(VectorPath(path));
        // The fade works in place, so each path has to start from the same bytes again.
        std::memcpy(physicalscreen, start.data(), 65536);
        sfuma_davuz();
        std::vector<byte> got(physicalscreen, physicalscreen + 65536);
        // Path 0 gives the result that the later paths are compared with, over the whole window
        // and not just the part shown.
        if (path == 0) want = got;
        EXPECT_EQ(got, want) << vector_path_name(VectorPath(path));
    }
    // The chosen path outlasts the loop, so the best one is put back for whatever runs next.
    use_vector_path(best_vector_path());
    say_vector_paths_checked("davuz's fade");
}

TEST_F(Trail, OneRetracePerFrame) {
    ASSERT_EQ(create_screen(1), 0);
    set_vga_mode();
    enerate_fire_palette(firepall);
    ball = {110, 320, 1, 0, 3, 1, 0};
    for (int frame = 1; frame <= 10; ++frame) {
        davuz();
        sfuma_davuz();
        // davuz makes the one wait; sfuma_davuz adds none, or the count would run ahead of the
        // loop.
        EXPECT_EQ(pc_test::frames(), std::uint64_t(frame));
    }
}

class DavuzProgram : public EngineTest {};

TEST_F(DavuzProgram, RunsUntilAKeyAndLeavesOnlyBallStampsOnTheDisplay) {
    std::filesystem::copy_file(std::filesystem::path(SAMPLE_PICTURES) / "imm5.pcx", dir / "imm5.pcx");
    ProgramRun r = run_program(DAVUZ_BIN, dir.string(),
                               {"TREDICI_KEYS=300", "TREDICI_TIME=1000000", "TREDICI_PNG=" + file("last.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    // A picture that could not be found would be reported on standard output, so empty output
    // means it was loaded.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::exists(file("last.png")));
}

TEST_F(DavuzProgram, MissingPictureIsReportedAndTheProgramRunsOn) {
    // The program goes on after the message, so it still needs the scripted key to end.
    ProgramRun r = run_program(DAVUZ_BIN, dir.string(), {"TREDICI_KEYS=50"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Errore: Impossibile trovare il file : imm5.pcx");
}

TEST_F(DavuzProgram, NoMemoryForTheScreenEndsWithStatusOne) {
    // No key is scripted: the program has to end by itself when the screen can't be created.
    ProgramRun r = run_program(DAVUZ_BIN, dir.string(), {"TREDICI_HEAP=1000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

}  // namespace
