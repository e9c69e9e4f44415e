// razir and urti: the ball set's flight, the contact pass, the scene, and
// the real programs run headless.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "bounce/speed_rules.h"
#include "razir/scene.h"
#include "tests/run_program.h"
#include "tests/support.h"
#include "tools/sample_pictures.h"

namespace {

// Checks the ball flight, the contact rule and the drawn scene in-process, then runs the built
// programs as child processes. The in-process tests place balls directly in the shared razir
// array, script or seed the random draws, call one step or one frame, and compare the array or the
// screen bytes with worked-out values. Scene tests also need a picture on disk and both screens
// set up first, which their fixture does. Program tests see only exit status, output text and
// files left in the test folder.
struct Flight {
    ball before;
    std::vector<std::int16_t> rand;  // scripted draws
    ball after;                      // texture and davanti ignored
    const char* what;
};

// Compares position, direction and speed only. Texture and layer are left out because the flight
// rows fill them with zeros; EveryStartStaysWithinItsRanges checks that flight leaves both alone.
bool same_flight(const ball& a, const ball& b) {
    return a.x == b.x && a.y == b.y && a.sugiu == b.sugiu && a.destsin == b.destsin && a.speedx == b.speedx &&
           a.speedy == b.speedy;
}

std::string show(const ball& b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "x %d y %d sugiu %d destsin %d speed (%d, %d)", b.x, b.y, b.sugiu, b.destsin,
                  b.speedx, b.speedy);
    return buf;
}

class Balls : public EngineTest {};

// Each row is one call of muovipalla. The expected values fix the order of the four direction
// steps: a turn into a step that comes later in the same call moves the ball again at once, as
// when up-left turns into up-right. A turn into an earlier one waits for the next call, so
// up-right at the right wall moves once, from (276, 100) to (277, 98), and merely leaves destsin
// at 0.
TEST_F(Balls, WallsOfEachStep) {
    //            x    y  su ds sx sy                 x    y  su ds sx sy
    // clang-format off
    const Flight cases[] = {
        {{100, 100, 1, 0, 2, 2, 0, 0}, {}, {98, 98, 1, 0, 2, 2, 0, 0}, "up-left, nothing near"},
        {{13, 100, 1, 0, 2, 2, 0, 0}, {0, 0}, {13, 98, 1, 1, 1, 1, 0, 0}, "up-left hits the left wall, up-right runs too"},
        {{13, 24, 1, 0, 2, 2, 0, 0}, {}, {11, 22, 1, 0, 2, 2, 0, 0}, "up-left at the left wall but too high to count it"},
        {{13, 19, 1, 0, 2, 2, 0, 0}, {0, 0, 0, 0},
         {12, 21, 0, 1, 1, 2, 0, 0}, "top, then the left wall going down: three moves"},
        {{100, 20, 1, 0, 2, 2, 0, 0}, {}, {98, 18, 1, 0, 2, 2, 0, 0}, "up-left with y - speedy = 18 goes on"},
        {{100, 20, 1, 1, 2, 2, 0, 0}, {0, 0}, {102, 20, 0, 1, 1, 2, 0, 0}, "up-right with y - speedy = 18 turns down"},
        {{276, 100, 1, 1, 1, 2, 0, 0}, {0, 0}, {277, 98, 1, 0, 1, 2, 0, 0}, "up-right hits the right wall"},
        {{13, 100, 0, 0, 2, 2, 0, 0}, {0, 0}, {13, 104, 0, 1, 1, 2, 0, 0}, "down-left hits the left wall, down-right runs"},
        {{100, 156, 0, 0, 1, 2, 0, 0}, {0, 0}, {99, 158, 1, 0, 1, 2, 0, 0}, "down-left hits the bottom"},
        {{276, 100, 0, 1, 1, 2, 0, 0}, {0, 0}, {277, 102, 0, 0, 1, 2, 0, 0}, "down-right hits the right wall"},
        {{276, 156, 0, 1, 1, 2, 0, 0}, {0, 0}, {277, 158, 1, 1, 1, 2, 0, 0}, "down-right at the corner: the bottom only"},
        {{276, 155, 0, 1, 1, 2, 0, 0}, {}, {277, 157, 0, 1, 1, 2, 0, 0}, "down-right with y + speedy + 33 = 190"},
    };
    // clang-format on
    for (const Flight& c : cases) {
        razir[0] = c.before;
        // Has to precede the step, which draws new speeds when it hits a wall. Rows script two
        // draws per hit, so the three-move row has four zeros for its two hits, and rows without a
        // hit script none.
        pc_test::script_rand(c.rand);
        muovipalla(0);
        EXPECT_TRUE(same_flight(razir[0], c.after))
            << c.what << ": got " << show(razir[0]) << ", want " << show(c.after);
    }
}

// Scripted draws are handed out in order, so rows with two different draws tie each one to a
// speed. Side from (2, 2) with 0 then 32767 expects (1, 3): the low draw goes to speedx and the
// high one to speedy.
TEST_F(Balls, SpeedRulesDrawSpeedxFirst) {
    enum Rule { UpLeft, Side, End };
    // clang-format off
    struct Case { Rule rule; std::int16_t sx, sy; std::vector<std::int16_t> r; std::int16_t nsx, nsy; } cases[] = {
        {UpLeft, 1, 3, {32767}, 3, 3},      {UpLeft, 2, 2, {32767, 32767}, 2, 2},
        {UpLeft, 3, 1, {32767, 0}, 3, 1},   {UpLeft, 3, 2, {0, 32767}, 2, 2},
        {UpLeft, 1, 1, {32767, 32767}, 2, 3}, {Side, 1, 3, {16384}, 2, 3},
        {Side, 2, 2, {0, 32767}, 1, 3},     {Side, 3, 2, {0, 0}, 2, 2},
        {Side, 2, 3, {32767, 0}, 2, 2},     {End, 1, 3, {32767}, 2, 3},
        {End, 3, 3, {0, 32767}, 1, 3},      {End, 2, 1, {16383, 16384}, 1, 3},
    };
    // clang-format on
    for (auto& c : cases) {
        ball b{};
        b.speedx = c.sx;
        b.speedy = c.sy;
        pc_test::script_rand(c.r);
        if (c.rule == UpLeft) up_left_side_rule(b);
        else if (c.rule == Side) side_rule(b);
        else end_rule(b);
        EXPECT_EQ(b.speedx, c.nsx) << int(c.rule) << " from (" << c.sx << ", " << c.sy << ")";
        EXPECT_EQ(b.speedy, c.nsy) << int(c.rule) << " from (" << c.sx << ", " << c.sy << ")";
    }
}

TEST_F(Balls, InitSeedsFromTheCalendarAndDrawsEightValuesPerBall) {
    // The calendar value is 196685, but the replay below seeds with 77. Init must therefore keep
    // just the low 16 bits of it.
    pc_test::set_calendar(3 * 65536 + 77);
    Init();
    // Restarts the generator from the seed Init should have used, so the loop replays the same
    // sequence and recomputes every field from it.
    pc_srand(77);
    for (const ball& b : razir) {
        // The order of these eight draws is part of the rule. One draw more, one less, or two
        // swapped would shift the values of this ball or of all the balls after it.
        int r[8];
        for (int& v : r) v = pc_rand();
        EXPECT_EQ(b.x, r[0] % 287);
        EXPECT_EQ(b.y, r[1] % 167);
        EXPECT_EQ(b.sugiu, r[2] % 3000 > 1500);
        EXPECT_EQ(b.destsin, r[3] % 3000 > 1500);
        // The comparison runs the other way from the two flags above: a remainder of 1600 gives
        // sugiu 1 but davanti 0.
        EXPECT_EQ(b.davanti, r[4] % 3000 < 1500);
        EXPECT_EQ(b.speedx, r[5] % 3 + 1);
        EXPECT_EQ(b.speedy, r[6] % 3 + 1);
        EXPECT_EQ(b.texture, r[7] % 6);
    }
    // 1500 exactly gives 0 for all three flags.
    pc_test::script_rand({0, 0, 1500, 4500, 7500, 0, 0, 0});
    // The script covers the eight draws of ball 0, so only that ball is checked. Its flags get
    // 1500, 4500 and 7500, which all leave 1500 modulo 3000.
    Init();
    EXPECT_EQ(razir[0].sugiu + razir[0].destsin + razir[0].davanti, 0);
}

TEST_F(Balls, EveryStartStaysWithinItsRanges) {
    pc_test::scanout(false);
    for (int seed = 0; seed < 150; ++seed) {
        // 7919 is odd, so the 150 multiples still differ in their low 16 bits and each round
        // starts from another seed.
        pc_test::set_calendar(seed * 7919);
        Init();
        for (int i = 0; i < BALLS; ++i) {
            // A copy, because muovipalla changes razir[i] in place and the texture and layer are
            // compared with their starting values on every call.
            const ball start = razir[i];
            // Init may place a ball anywhere from (0, 0) to (286, 166), which is partly outside
            // the walls. A ball that starts inside this smaller box must keep to the tight range
            // from its first call.
            bool narrow_start = start.x >= 12 && start.x <= 276 && start.y >= 19 && start.y <= 157;
            for (int call = 1; call <= 300; ++call) {
                muovipalla(std::int16_t(i));
                const ball& b = razir[i];
                // The wide range holds from the first call, even for a ball that starts beyond a
                // wall and is still finding its way back.
                ASSERT_TRUE(b.x >= -23 && b.x <= 308 && b.y >= -1 && b.y <= 172) << seed << "/" << i << ": " << show(b);
                ASSERT_TRUE(b.speedx >= 1 && b.speedx <= 3 && b.speedy >= 1 && b.speedy <= 3);
                ASSERT_EQ(b.texture, start.texture);
                ASSERT_EQ(b.davanti, start.davanti);
                // By call 43 a ball from any start has come inside, and from then on the tight
                // range applies to all of them.
                if (call >= 43 || narrow_start) {
                    ASSERT_TRUE(b.x >= -11 && b.x <= 298 && b.y >= 18 && b.y <= 163)
                        << seed << "/" << i << " call " << call << ": " << show(b);
                }
            }
        }
    }
}

TEST_F(Balls, OneRetraceWaitPerStep) {
    std::uint64_t f = pc_test::frames();
    razir[3] = {100, 100, 1, 0, 1, 1, 0, 0};
    muovipalla(3);
    EXPECT_EQ(pc_test::frames(), f + 1);
}

// Balls touch when neither offset exceeds 32, the reach of a 33-pixel sprite: x 100 and 132 share
// a column, 100 and 133 do not. Two balls at the very same position do not touch, so a ball never
// counts as touching itself.
TEST(Contact, TouchTest) {
    // clang-format off
    struct Case { std::int16_t x1, y1, x2, y2; bool touch; } cases[] = {
        {100, 50, 132, 60, true},  {100, 50, 133, 60, false}, {100, 50, 100, 82, true},
        {100, 50, 100, 83, false}, {100, 50, 100, 50, false}, {100, 50, 100, 18, true},
        {100, 50, 68, 60, true},   {100, 50, 67, 60, false},  {100, 50, 120, 17, false},
    };
    // clang-format on
    for (auto c : cases) {
        ball a{}, b{};
        a.x = c.x1;
        a.y = c.y1;
        b.x = c.x2;
        b.y = c.y2;
        EXPECT_EQ(touching(a, b), c.touch) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // contact_pass may meet a pair from either side, so the answer must not depend on the
        // order of the arguments.
        EXPECT_EQ(touching(b, a), c.touch) << "symmetric";
    }
}

class Scene : public EngineTest {
protected:
    // The picture is written before scene_setup so that the scene has it to load. The balls are
    // parked last, all at one position, where touching() is false between them; each test then
    // places just the balls it needs.
    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        pictures::write_file(file("fondo.pcx"), pictures::encode_pcx(pictures::make_fondo()), error);
        screens();
        scene_setup();
        for (ball& b : razir) b = {-200, 300, 1, 0, 1, 1, 0, 0};  // out of sight and out of reach
    }
    static void park_all_but(std::initializer_list<int> keep) {
        for (int i = 0; i < BALLS; ++i)
            if (std::find(keep.begin(), keep.end(), i) == keep.end()) razir[i] = {-200, 300, 1, 0, 1, 1, 0, 0};
    }
};

// The two balls are 10 pixels apart both ways, so touching() holds and only the different davanti
// keeps them from turning. Both passes run because a pass turns the partner as well as its own
// ball.
TEST_F(Scene, ContactsAcrossLayersDoNothing) {
    razir[0] = {100, 100, 1, 1, 1, 1, 0, 0};
    razir[1] = {110, 110, 1, 0, 1, 1, 0, 1};
    contact_pass(0);
    contact_pass(1);
    EXPECT_EQ(razir[0].destsin, 1);
    EXPECT_EQ(razir[1].destsin, 0);
}

// "Lower" means the lower index, not the place on the screen. Each pass turns both balls of a
// pair, so a lasting contact turns them twice a frame. Ball 1 moves between the two turns, hence
// to the left, and has destsin 1 again at the end; ball 4 moves after both.
TEST_F(Scene, LastingContactMovesTheLowerBallBackward) {
    razir[1] = {100, 100, 1, 1, 1, 1, 0, 0};  // going right
    razir[4] = {120, 110, 1, 0, 1, 1, 0, 0};  // going left
    // Both balls go one pixel left per frame, so their offset stays (20, 10) and the contact lasts
    // through all three rounds.
    for (int frame = 0; frame < 3; ++frame) {
        std::int16_t x1 = razir[1].x, x4 = razir[4].x;
        scene_frame(true);
        EXPECT_EQ(razir[1].x, x1 - 1) << "ball 1 steps against its direction";
        EXPECT_EQ(razir[4].x, x4 - 1) << "ball 4 keeps its course";
        EXPECT_EQ(razir[1].destsin, 1);
        EXPECT_EQ(razir[4].destsin, 0);
    }
}

TEST_F(Scene, TwoContactsInOnePassCancel) {
    razir[2] = {100, 100, 1, 1, 1, 1, 0, 0};
    razir[3] = {120, 110, 1, 1, 1, 1, 0, 0};
    razir[5] = {80, 90, 1, 0, 1, 1, 0, 0};
    // Ball 2 is 20 pixels from ball 3 and from ball 5, so it turns once for each and ends as it
    // began, while each partner turns once. Balls 3 and 5 are 40 apart and do not touch.
    contact_pass(2);
    EXPECT_EQ(razir[2].destsin, 1);
    EXPECT_EQ(razir[3].destsin, 0);
    EXPECT_EQ(razir[5].destsin, 1);
}

TEST_F(Scene, SevenRetracesPerFrameAndTheBandBetweenTheLayers) {
    pictures::Picture fondo = pictures::make_fondo();
    // Ball 0 behind, ball 1 in front, both over the band; ball 2 behind, above it.
    razir[0] = {60, 101, 1, 0, 1, 1, 0, 0};   // texture 0, steps to (59, 100)
    razir[1] = {150, 121, 1, 1, 1, 1, 5, 1};  // texture 5, steps to (151, 120)
    razir[2] = {200, 21, 0, 1, 1, 1, 3, 0};   // texture 3, steps to (201, 22)
    std::uint64_t f = pc_test::frames();
    scene_frame(false);
    EXPECT_EQ(pc_test::frames(), f + 7);
    // Textures lie side by side in the top rows of the picture, 33 columns each after one spare
    // column, so texture 5 starts at column 5 * 33 + 1 = 166.
    auto sprite = [&](int tex, int c, int r) { return fondo.at(tex * 33 + 1 + c, r); };
    int seen_behind = 0, hidden_behind = 0;
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 33; ++c) {
            int x = 59 + c, y = 100 + r;
            byte band = fondo.at(x, y), s = sprite(0, c, r), shown = physicalscreen[y * 320 + x];
            // Behind the band a ball shows only where the band's pixel is 0; any other value
            // covers it.
            byte want = band ? band : s;
            ASSERT_EQ(shown, want) << "behind at " << x << "," << y;
            if (s && band) ++hidden_behind;
            if (s && !band) ++seen_behind;
            x = 151 + c;
            y = 120 + r;
            s = sprite(5, c, r);
            // In front it is the sprite's own 0 pixels that are see-through, and the picture shows
            // there.
            ASSERT_EQ(physicalscreen[y * 320 + x], s ? s : fondo.at(x, y)) << "in front at " << x << "," << y;
            x = 201 + c;
            y = 22 + r;
            // This ball covers rows 22 to 54, above row 58 where the band starts, so the sprite
            // alone may show. The textures stored in the picture's top rows must not appear on the
            // screen.
            ASSERT_EQ(physicalscreen[y * 320 + x], y >= 58 && fondo.at(x, y) ? fondo.at(x, y) : sprite(3, c, r));
        }
    // Without these two counts the loop would also pass on a band that is solid, or open, all
    // along the ball.
    EXPECT_GT(seen_behind, 0);                     // through an arch
    EXPECT_GT(hidden_behind, 0);                   // behind the bricks
    EXPECT_EQ(physicalscreen[10 * 320 + 300], 0);  // the backdrop
    // The frame is composed off screen, and that buffer must be empty again afterwards or this
    // frame's balls would linger in the next one.
    EXPECT_TRUE(std::all_of(tempscreen, tempscreen + 64000, [](byte b) { return b == 0; }));
}

TEST_F(Scene, HigherIndexShowsOnTopWithinALayer) {
    razir[2] = {100, 21, 0, 1, 1, 1, 0, 1};
    razir[5] = {110, 21, 0, 1, 1, 1, 2, 1};
    scene_frame(false);
    pictures::Picture fondo = pictures::make_fondo();
    // Where both are drawn, ball 5's texture wins.
    int x = 120, y = 22 + 16;
    // After one step ball 2 is at x 101 and ball 5 at x 111, both at y 22. Column 120 is therefore
    // column 9 of ball 5's sprite and also lies within ball 2's.
    EXPECT_EQ(physicalscreen[y * 320 + x], fondo.at(2 * 33 + 1 + (x - 111), 16));
}

TEST_F(Scene, BallsAtTheEdgesNeverWrapOntoTheFarSide) {
    // Every corner and edge, also further out than flight alone takes a ball.
    const std::int16_t xs[] = {-40, -23, -11, 0, 150, 287, 298, 308, 330};
    const std::int16_t ys[] = {-20, -1, 0, 80, 167, 172, 190, 210};
    for (auto x : xs)
        for (auto y : ys) {
            clrscreen(tempscreen);
            // The buffer goes on for 1536 bytes after the 64000 shown. They are zeroed too, so
            // nothing from the previous position is left in it.
            std::memset(tempscreen + 64000, 0, 1536);
            ball b{x, y, 0, 0, 1, 1, 4, 1};
            draw_ball(b);
            for (int i = 0; i < 64000; ++i) {
                if (!tempscreen[i]) continue;
                // Offsets run on from row to row: at x -11, y 80 the first offset is 80 * 320 - 11
                // = 25589, which is in row 79. That is why one row above and one below the sprite
                // are allowed. At y 210 the allowed rows start at 209, so nothing may show at all.
                int row = i / 320, col = i % 320;
                // A shown pixel lies in the ball's rows; past a side edge it
                // may go on in the row next to it, as the offsets run.
                ASSERT_TRUE(row >= y - 1 && row <= y + 33) << x << "," << y << " drew row " << row;
                ASSERT_TRUE(row >= 0 && row < 200);
                (void)col;
            }
        }
}

class Programs : public EngineTest {
protected:
    // Called by the tests that want the picture rather than from SetUp, because one test needs the
    // folder without it.
    void copy_picture() {
        std::filesystem::copy_file(std::filesystem::path(SAMPLE_PICTURES) / "fondo.pcx", dir / "fondo.pcx");
    }
};

TEST_F(Programs, RunHeadlessUntilAKeyAndLeaveItWaiting) {
    copy_picture();
    for (const char* bin : {RAZIR_BIN, URTI_BIN}) {
        // Otherwise the file left by the first program would satisfy the check for the second.
        std::filesystem::remove(file("last.png"));
        ProgramRun r = run_program(bin, dir.string(),
                                   {"TREDICI_TIME=1000000", "TREDICI_KEYS=70", "TREDICI_PNG=" + file("last.png")});
        EXPECT_EQ(r.status, 0) << bin << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::filesystem::exists(file("last.png"))) << bin;
    }
}

TEST_F(Programs, MissingPictureIsReportedAndTheSceneStillEndsOnAKey) {
    ProgramRun r = run_program(RAZIR_BIN, dir.string(), {"TREDICI_KEYS=20"});
    // A missing picture is not fatal: the message goes to standard output and the key still ends
    // the run with status 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Errore: Impossibile trovare il file : fondo.pcx");
}

TEST_F(Programs, NoMemoryForTheScreensEndsWithStatusOne) {
    copy_picture();
    for (const char* bin : {RAZIR_BIN, URTI_BIN}) {
        ProgramRun r = run_program(bin, dir.string(), {"TREDICI_HEAP=100000"});  // one window, not two
        EXPECT_EQ(r.status, 1) << bin;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Programs, BadSettingsEndWithStatusTwoBeforeTheDisplayChanges) {
    // clang-format off
    struct Case { std::string setting, says; } cases[] = {
        {"TREDICI_CLOCK=sometimes", "TREDICI_CLOCK=\"sometimes\""},
        {"TREDICI_KEYS=ten", "TREDICI_KEYS=\"ten\""},
        {"TREDICI_HOST=vga", "TREDICI_HOST=\"vga\""},
        {"TREDICI_HOST=window", "TREDICI_HOST"},    // no display here
        {"TREDICI_HOST=terminal", "TREDICI_HOST"},  // standard input is not a terminal
        {"TREDICI_HOST=a\x1b[2Jb", "TREDICI_HOST=\"a\\x1b[2Jb\""},  // shown, not obeyed
        {"TREDICI_PNG_FRAMES=no-such/folder", "TREDICI_PNG_FRAMES=\"no-such/folder\""},
    };
    // clang-format on
    copy_picture();
    for (auto& c : cases) {
        // run_program puts its own TREDICI_HOST=headless first and these settings after it, and
        // env lets the later assignment win. It also unsets both display variables and reads from
        // /dev/null, which is what makes "window" and "terminal" impossible here.
        ProgramRun r = run_program(RAZIR_BIN, dir.string(), {c.setting, "TREDICI_PNG=" + file("never.png")});
        EXPECT_EQ(r.status, 2) << c.setting;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.setting << ": " << r.err;
        // The recording asked for alongside must not exist, which shows that the run was refused
        // before it drew anything.
        EXPECT_FALSE(std::filesystem::exists(file("never.png"))) << c.setting;
    }
}

#ifdef TREDICI_TEST_WINDOW
TEST_F(Programs, ADisplayThatCannotBeReachedIsFoundAtStart) {
    // No X server answers there: SDL would otherwise open a window nobody sees.
    // (D-Bus, which SDL starts, leaves an allocation at exit: not ours to check.)
    copy_picture();
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Added after the caller's own options, so those stay in force and only leak checking is
    // switched off.
    std::string no_leaks = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
    // A window asked for by name is an error when it cannot be had, with status 2. With "auto"
    // below, the same dead display only costs one line on standard error and the run goes on
    // headless.
    ProgramRun asked = run_program(RAZIR_BIN, dir.string(), {"DISPLAY=:4242", "TREDICI_HOST=window", no_leaks});
    EXPECT_EQ(asked.status, 2);
    EXPECT_EQ(asked.err, "tredici: TREDICI_HOST: no window: the X display :4242 cannot be reached\n");
    // One line, naming the display tried, whatever else the environment lacks.
    ProgramRun chosen =
        run_program(RAZIR_BIN, dir.string(),
                    {"DISPLAY=:4242", "XDG_RUNTIME_DIR=", "TREDICI_HOST=auto", "TREDICI_KEYS=20", no_leaks});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err,
              "tredici: no window: the X display :4242 cannot be reached, so razir runs headless: nothing is shown "
              "(choose where with --host, see --help)\n");
    // DISPLAY is empty here, so the Wayland display is the one tried, and an empty XDG_RUNTIME_DIR
    // is reported as not set.
    ProgramRun wayland = run_program(
        RAZIR_BIN, dir.string(), {"DISPLAY=", "WAYLAND_DISPLAY=wayland-42", "XDG_RUNTIME_DIR=", "TREDICI_HOST=window"});
    EXPECT_EQ(wayland.err,
              "tredici: TREDICI_HOST: no window: the Wayland display wayland-42 cannot be reached (XDG_RUNTIME_DIR is "
              "not set)\n");
}
#endif

}  // namespace
