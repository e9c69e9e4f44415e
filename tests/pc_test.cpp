// The stand-in PC on its own: DAC, retrace timing, BIOS, keyboard, heap,
// clock, C library and settings.
#include <fcntl.h>
#include <unistd.h>

#include "pc/config.h"
#include "pc/mouse.h"
#include "tests/support.h"

using pc_test::Event;

namespace {

// Tests in this fixture act on the machine the way a program does, through ports, interrupts and
// library calls, and then check the result through pc_test. Time is counted in dots on a virtual
// clock that moves as calls are made or as a test advances it, so timing is compared exactly and
// without real waiting. The Settings and MouseDriver tests further down need no such machine and
// work on their objects directly.
class Pc : public EngineTest {};

TEST_F(Pc, DacWritesThreeComponentsThenAdvancesItsIndex) {
    // Port 0x3C8 sets the entry to write and 0x3C9 takes red, green and blue in turn, so the nine
    // bytes fill entries 10, 11 and 12.
    outp(0x3C8, 10);
    const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 70, 63, 255};
    for (auto v : data) outp(0x3C9, v);
    EXPECT_EQ(pc_test::dac(10).r, 1);
    EXPECT_EQ(pc_test::dac(11).b, 6);
    // Components keep their low six bits.
    auto e = pc_test::dac(12);
    // 70 is 64 + 6, so 6 is kept; 255 below becomes 63 in the same way.
    EXPECT_EQ(e.r, 70 & 63);
    EXPECT_EQ(e.g, 63);
    EXPECT_EQ(e.b, 63);
    // An entry changes only when its third component arrives.
    outp(0x3C8, 20);
    outp(0x3C9, 9);
    outp(0x3C9, 9);
    EXPECT_EQ(pc_test::dac(20).r, 0);

    // Port 0x3C7 sets the entry to read. Six reads from 11 run on into entry 12, which shows that
    // the index advances on reads too.
    outp(0x3C7, 11);
    std::uint8_t got[6];
    for (auto& v : got) v = inp(0x3C9);
    const std::uint8_t want[] = {4, 5, 6, 70 & 63, 63, 63};
    EXPECT_TRUE(std::equal(got, got + 6, want));
}

TEST_F(Pc, RetraceBitIsSetForTwoLinesAtTheStartOfEachPeriod) {
    const std::uint64_t P = pc_test::FRAME_DOTS, R = pc_test::RETRACE_DOTS;
    // This is 800 dots a line times 449 lines, the standard VGA timing for 70 Hz modes.
    EXPECT_EQ(P, 359200u);  // 25.175 MHz / 70.086 Hz
    // clang-format off
    struct { std::uint64_t at; bool set; } cases[] = {
        {P - 100, false}, {P, true}, {P + R - 100, true}, {P + R, false}, {2 * P + 10, true}};
    for (auto c : cases) {
        // The clock is not reset between cases, so their times must rise. The last one lies just
        // after the second retrace, which is why two frames are counted at the end.
        pc_test::advance_to(c.at);
        bool set = (inp(0x3DA) & 8) != 0;
        EXPECT_EQ(set, c.set) << "at dot " << c.at;
        inp(0x3C6);  // break the run of status reads
    }
    // clang-format on
    EXPECT_EQ(pc_test::frames(), 2u);
}

TEST_F(Pc, WaitingOnTheStatusPortIsALoopOfReads) {
    // Every mask and wanted value that can end, from a point between
    // retraces and from one inside: the wait ends on the clock, the value
    // and the frame count where a loop of inp would.
    const std::uint64_t P = pc_test::FRAME_DOTS;
    // clang-format off
    const struct { std::uint8_t mask, want; } cases[] = {
        {0x08, 0x08}, {0x08, 0x00}, {0x09, 0x09}, {0x09, 0x00}, {0x01, 0x01}, {0x01, 0x00}, {0xFF, 0x09},
        {0xFF, 0x00}, {0x00, 0x00}, {0x10, 0x00}, {0x06, 0x00}, {0x80, 0x00}, {0xF6, 0x00}, {0x00, 0xFF},
    };
    // clang-format on
    for (std::uint64_t start : {P + P / 2, 2 * P + 10}) {
        for (auto c : cases) {
            pc_test::reset();
            pc_test::advance_to(start);
            // The wait runs first and its clock and frame count are saved. The machine is then
            // reset and brought to the same dot, because the plain loop can only be compared from
            // an identical start.
            const std::uint8_t waited = inp_until(0x3DA, c.mask, c.want);
            const std::uint64_t waited_until = pc_test::now(), waited_frames = pc_test::frames();
            pc_test::reset();
            pc_test::advance_to(start);
            std::uint8_t read;
            // Both sides are masked, so a mask of 0 compares 0 with 0 and ends after one read,
            // even when the wanted value is 0xFF.
            while (((read = inp(0x3DA)) & c.mask) != (c.want & c.mask)) {}
            EXPECT_EQ(waited_until, pc_test::now()) << int(c.mask) << " " << int(c.want) << " from " << start;
            EXPECT_EQ(waited, read) << int(c.mask) << " " << int(c.want) << " from " << start;
            EXPECT_EQ(waited_frames, pc_test::frames()) << int(c.mask) << " " << int(c.want) << " from " << start;
        }
    }
}

TEST_F(Pc, AnyCallCostsTimeSoAKeyboardPollSeesFramesPass) {
    std::uint64_t start = pc_test::now();
    for (int i = 0; i < 20000; ++i) kbhit();
    EXPECT_EQ(pc_test::now() - start, 20000 * pc_test::CALL_DOTS);
    // Two periods are 718400 dots, so 20000 polls reach them only if a call costs about 36 dots or
    // more.
    EXPECT_GE(pc_test::frames(), 2u);
}

TEST_F(Pc, ModeSwitchClearsMemoryUnlessAskedNotTo) {
    // Offset 65535 lies past the 64000 visible pixels, so this checks that the whole 64 KB is
    // cleared and not just the picture.
    pc_video_memory()[65535] = 7;
    pc_regs r;
    r.ax = 0x0013;
    int86(0x10, &r, &r);
    EXPECT_EQ(pc_test::mode(), 0x13);
    EXPECT_EQ(pc_video_memory()[65535], 0);
    pc_video_memory()[100] = 5;
    r.ax = 0x0093;  // bit 7: keep memory
    int86(0x10, &r, &r);
    EXPECT_EQ(pc_video_memory()[100], 5);
    r.ax = 0x0003;
    int86(0x10, &r, &r);
    EXPECT_EQ(pc_test::mode(), 3);
    // Function 0x0F asks for the current mode, which comes back in the low byte of ax; the mask
    // drops the high byte.
    r.ax = 0x0F00;
    int86(0x10, &r, &r);
    EXPECT_EQ(r.ax & 0xFF, 3);
}

TEST_F(Pc, ScanoutAtEachRetraceScalesTheDacToEightBits) {
    pc_regs r;
    r.ax = 0x13;
    int86(0x10, &r, &r);
    pc_video_memory()[0] = 1;
    pc_video_memory()[64000] = 1;  // never shown
    outp(0x3C8, 1);
    for (std::uint8_t v : {63, 32, 1}) outp(0x3C9, v);
    // The frame is taken at the retrace, so the pixels and the palette must be in place before the
    // clock gets there.
    pc_test::advance_to(pc_test::FRAME_DOTS);
    const Frame& f = pc_test::last_frame();
    EXPECT_EQ(f.number, 1u);
    EXPECT_EQ(f.index[0], 1);
    EXPECT_EQ(f.colour(0, 0)[0], 255);
    // Scaling from 0-63 to 0-255 rounds to nearest: 32 gives 8191 / 63 = 130, and the 1 below
    // gives 286 / 63 = 4.
    EXPECT_EQ(f.colour(0, 0)[1], (32 * 255 + 31) / 63);
    EXPECT_EQ(f.colour(0, 0)[2], 4);
}

TEST_F(Pc, EachVersionChangesExactlyWhenWhatItCountsChanges) {
    // What happens between two retraces, and whether the picture's version
    // (the recorders') and the display's version (picture and pointer) move.
    static const auto call = [](std::uint8_t vector, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        pc_regs r{};
        r.ax = ax;
        r.cx = cx;
        r.dx = dx;
        int86(vector, &r, &r);
    };
    // Unlike call, this is used only in the loop below. The lambdas in the table become plain
    // function pointers and so can capture nothing; they can name call because it is static.
    auto set_entry = [](std::uint8_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        outp(0x3C8, i);
        for (std::uint8_t v : {r, g, b}) outp(0x3C9, v);
    };
    // clang-format off
    const struct { const char* what; void (*change)(); bool picture, shown; } cases[] = {
        {"nothing", [] {}, false, false},
        {"a pixel", [] { pc_video_memory()[320 * 7 + 9] ^= 1; }, true, true},
        {"a pixel never shown", [] { pc_video_memory()[64000] ^= 1; }, false, false},
        {"a palette entry", [] { outp(0x3C8, 200); for (int k = 0; k < 3; ++k) outp(0x3C9, 17); }, true, true},
        {"a palette entry set to its own value", [] {
             outp(0x3C8, 5); for (int k = 0; k < 3; ++k) outp(0x3C9, 5); }, false, false},
        {"the pointer, hidden", [] { call(0x33, 0x02); }, false, true},
        {"the pointer, moved by a range", [] { call(0x33, 0x07, 0, 100); }, false, true},
        {"the pointer's range, where it is", [] { call(0x33, 0x07, 0, 639); }, false, false},
        {"the mode, set again", [] { call(0x10, 0x13); }, true, true},
    };
    // clang-format on
    for (auto& c : cases) {
        // Starting afresh keeps one case's change from leaking into the next.
        pc_test::reset(1000000, true);
        call(0x10, 0x13);
        // The reset puts the pointer at x = 320. A range of 0 to 100 therefore has to move it,
        // while 0 to 639 leaves it where it is.
        call(0x33, 0x00);  // the mouse driver, reset, then its pointer shown
        call(0x33, 0x01);
        // One case writes these same values to entry 5 again, which must not count as a change.
        set_entry(5, 5, 5, 5);
        // The pixels must not all be 0, or setting the mode again would clear the screen without
        // changing it. They use colours 0 to 6 only, so the case that alters entry 200 shows that
        // a palette change counts even when no pixel uses it.
        for (int i = 0; i < 64000; ++i) pc_video_memory()[i] = std::uint8_t(i % 7);
        // One full period crosses exactly one retrace, so this frame holds the state before the
        // change and the next advance gives the one after it.
        pc_test::advance(pc_test::FRAME_DOTS);
        const std::uint64_t picture = pc_test::last_frame().picture_version, shown = pc_test::last_frame().version;
        c.change();
        pc_test::advance(pc_test::FRAME_DOTS);
        EXPECT_EQ(pc_test::last_frame().picture_version != picture, c.picture) << c.what;
        EXPECT_EQ(pc_test::last_frame().version != shown, c.shown) << c.what;
    }
}

TEST_F(Pc, KeyboardKeepsKeysUntilReadAndSplitsExtendedOnes) {
    EXPECT_FALSE(kbhit());
    pc_test::queue_key(0x1E, 'a');
    pc_test::queue_key(0x48, 0);  // arrow up: no character
    EXPECT_TRUE(kbhit());
    EXPECT_TRUE(kbhit());  // looking does not take it
    EXPECT_EQ(getch(), 'a');
    // A key with no character takes two reads: first 0, then its scan code.
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
    EXPECT_FALSE(kbhit());
    // Fifteen fit; the sixteenth is lost, as in the BIOS.
    for (int i = 0; i < 16; ++i) pc_test::queue_key(0x39, ' ');
    EXPECT_EQ(pc_test::keys_waiting(), 15);
}

TEST_F(Pc, GetchWaitsForAScheduledKeyAsTimePasses) {
    pc_test::key_after_frames(5);
    // The wait itself must move the clock, or the scheduled key would never arrive. The frame
    // count of 5 shows that getch returns as soon as the key is there.
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(pc_test::frames(), 5u);
}

TEST_F(Pc, HeapBudgetFailsExactlyWhereSet) {
    pc_test::set_heap_budget(1000);
    void* a = pc_malloc(600);
    EXPECT_NE(a, nullptr);
    // 600 + 401 is one byte over the budget. The refused request must not be charged, since the
    // 400 that follows fits exactly.
    EXPECT_EQ(pc_malloc(401), nullptr);
    void* b = pc_malloc(400);
    EXPECT_NE(b, nullptr);
    pc_free(a);
    EXPECT_NE(pc_malloc(600), nullptr);
    EXPECT_EQ(pc_test::heap_in_use(), 1000u);
}

TEST_F(Pc, RandIsTheFixedDocumentedGenerator) {
    pc_srand(1);
    // These are the values that the sample generator in the C standard gives for seed 1, so the
    // sequence does not depend on the host's library.
    const int want[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int w : want) EXPECT_EQ(pc_rand(), w);
    pc_srand(1);
    EXPECT_EQ(pc_rand(), 16838);
}

TEST_F(Pc, CalendarIsFixedThenRunsWithTheClock) {
    pc_test::set_calendar(5000);
    EXPECT_EQ(pc_time(), 5000);
    delay(2500);
    // 2.5 seconds have passed and only whole seconds count, so 5000 becomes 5002.
    EXPECT_EQ(pc_time(), 5002);
}

TEST_F(Pc, DelayPassesTimeAndFramesOnTheVirtualClock) {
    std::uint64_t start = pc_test::now();
    delay(1000);
    // At least, not exactly, because calls may add their own cost to the delay. One second is
    // about 70.09 periods, hence 70 whole frames.
    EXPECT_GE(pc_test::now() - start, pc_test::DOTS_PER_SECOND);
    EXPECT_EQ(pc_test::frames(), 70u);  // 70.086 Hz
}

TEST_F(Pc, OnlyPlainFilesOpen) {
    write("plain", {1, 2, 3});
    std::filesystem::create_directory(file("folder"));
    std::FILE* f = pc_fopen("plain");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // On some systems, Linux among them, the C library opens a directory for reading without
    // error, so a null result here needs a check of its own.
    EXPECT_EQ(pc_fopen("folder"), nullptr);
    EXPECT_EQ(pc_fopen("missing"), nullptr);
}

TEST_F(Pc, TraceRecordsPortsAndInterruptsInOrder) {
    pc_test::trace(true);
    outp(0x3C8, 4);
    inp(0x3C9);
    pc_regs r;
    r.ax = 0x0013;
    int86(0x10, &r, &r);
    // The third field is the byte written for the port write and the value of ax for the
    // interrupt.
    std::vector<Event> want = {{Event::Out, 0x3C8, 4}, {Event::In, 0x3C9, 0}, {Event::Int, 0x10, 0x13}};
    EXPECT_EQ(pc_test::traced(), want);
}

// The refused values include lists that do not rise ("10,5"), frame 0, and a scale one past its
// limit of 16.
TEST(Settings, BadValuesNameTheVariableAndWhatItAccepts) {
    // clang-format off
    struct Case { const char* var; const char* value; const char* accepts; } cases[] = {
        {"TREDICI_HOST", "vga", "auto, window, terminal or headless"},
        {"TREDICI_CLOCK", "fast", "auto, real or virtual"},
        {"TREDICI_KEYS", "10,5", "frame numbers"},
        {"TREDICI_KEYS", "x", "frame numbers"},
        {"TREDICI_KEYS", "0", "frame numbers"},
        {"TREDICI_TIME", "-1", "seconds since 1970"},
        {"TREDICI_HEAP", "lots", "a number of bytes"},
        {"TREDICI_SCALE", "17", "1 to 16"},
        {"TREDICI_FIT", "stretch", "smooth or integer"},
        {"TREDICI_MOUSE", "yes", "auto, on or off"},
        {"TREDICI_GIF", "", "a file name"},
    };
    // clang-format on
    for (auto c : cases) {
        // Only the variable under test is set. The others read as null, meaning unset, so an error
        // can come from this case alone.
        auto r = read_settings(
            [&](const char* name) -> const char* { return std::string(name) == c.var ? c.value : nullptr; });
        EXPECT_NE(r.error.find(std::string(c.var) + "=\"" + c.value + "\""), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.accepts), std::string::npos) << r.error;
    }
}

TEST(Settings, AnOptionWinsAndItsVariableIsNotJudged) {
    auto env = [](const char* name) -> const char* {
        std::string n = name;
        if (n == "TREDICI_SCALE") return "99";
        if (n == "TREDICI_PNG") return "from-variable.png";
        return nullptr;
    };
    // The variable's 99 is out of range, yet there is no error, because the option replaces it
    // before it is checked.
    auto r = read_settings(env, {{"scale", "2"}});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.scale, 2);
    // name_of tells where a value came from, so that a message can name the option or the variable
    // the user actually set.
    EXPECT_EQ(r.settings.name_of("scale"), "--scale");
    EXPECT_EQ(r.settings.name_of("png"), "TREDICI_PNG");
    // An option shields only its own variable: with png given instead, the bad scale is reported.
    auto bad = read_settings(env, {{"png", "x.png"}});
    EXPECT_NE(bad.error.find("TREDICI_SCALE=\"99\""), std::string::npos) << bad.error;
    auto typed = read_settings(env, {{"scale", "0"}});
    EXPECT_NE(typed.error.find("--scale=\"0\""), std::string::npos) << typed.error;
}

TEST(Settings, GoodValuesAreTaken) {
    auto r = read_settings([](const char* name) -> const char* {
        std::string n = name;
        if (n == "TREDICI_HOST") return "headless";
        if (n == "TREDICI_KEYS") return "3,70,140";
        if (n == "TREDICI_TIME") return "86400";
        if (n == "TREDICI_HEAP") return "65536";
        return nullptr;
    });
    // This has to stop the test on an error, because the values below are dereferenced and may not
    // be there.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.host, Settings::HostKind::Headless);
    EXPECT_EQ(*r.settings.key_frames, (std::vector<std::uint64_t>{3, 70, 140}));
    EXPECT_EQ(*r.settings.calendar, 86400);
    EXPECT_EQ(*r.settings.heap_bytes, 65536);
    // "none" gives a list that is present but empty, which is different from no list at all.
    EXPECT_TRUE(parse_frame_list("none")->empty());
}

}  // namespace

namespace {

TEST(MouseDriver, KeepsMickeysLimitsAndRatioAsInMode13h) {
    MouseDriver m;
    pc_regs in, out;
    in.ax = 0;
    m.call(in, out);
    EXPECT_EQ(out.ax, 0);  // not installed: nothing answers
    m.set_installed(true);
    m.call(in, out);
    EXPECT_EQ(out.ax, 0xFFFF);
    EXPECT_EQ(out.bx, 2);
    EXPECT_FALSE(m.visible());  // hidden after a reset
    EXPECT_EQ(m.x(), 320);      // the middle of the 640 x 200 range
    // The driver's range is 640 wide for 320 columns, so x is halved to get a pixel.
    EXPECT_EQ(m.pixel_x(), 160);

    // 8 mickeys per 8 pixels across, 16 down: 16 mickeys move 16 and 8.
    m.move(16, 16);
    EXPECT_EQ(m.x(), 336);
    EXPECT_EQ(m.y(), 108);
    in = {0x000F, 0, 16, 32};  // half as fast
    // cx and dx are the mickeys per 8 pixels across and down. With 16 and 32, a move of 16 mickeys
    // gives 16 * 8 / 16 = 8 and 16 * 8 / 32 = 4 pixels.
    m.call(in, out);
    m.move(16, 16);
    EXPECT_EQ(m.x(), 344);
    EXPECT_EQ(m.y(), 112);
    m.move(1, 1);  // a fraction of a pixel is kept for the next move
    // Across, two halves add up to one pixel; down, 1/4 and 3/4 do the same. Dropping the fraction
    // at each move would leave the pointer at 344, 112.
    m.move(1, 3);
    EXPECT_EQ(m.x(), 345);
    EXPECT_EQ(m.y(), 113);

    in = {0x0007, 0, 400, 100};  // reversed limits are taken in order
    m.call(in, out);
    // 345 already lies within 100 to 400, so setting the range does not move it.
    EXPECT_EQ(m.x(), 345);
    in = {0x0008, 0, 50, 60};
    m.call(in, out);
    // The pointer was at 113, so the new range pulls it to the nearest limit at once, without
    // waiting for a move.
    EXPECT_EQ(m.y(), 60);
    m.move(-10000, -10000);
    EXPECT_EQ(m.x(), 100);
    EXPECT_EQ(m.y(), 50);

    // Visibility behaves like a counter that is shown at 0 and that a show never raises above 0.
    // From here it goes 0, 0 (second show), -1, -2 (two hides), -1 (still hidden) and 0 (visible
    // again).
    in.ax = 1;
    m.call(in, out);
    EXPECT_TRUE(m.visible());
    m.call(in, out);  // showing twice does not need hiding twice
    in.ax = 2;
    m.call(in, out);
    EXPECT_FALSE(m.visible());
    m.call(in, out);
    in.ax = 1;
    m.call(in, out);
    EXPECT_FALSE(m.visible());  // hidden twice: shown again only after two shows
    m.call(in, out);
    EXPECT_TRUE(m.visible());
}

}  // namespace
