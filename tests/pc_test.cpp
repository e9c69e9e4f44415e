// The stand-in PC on its own: DAC, retrace timing, BIOS, keyboard, heap,
// clock, C library and settings.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "pc/config.h"
#include "pc/display/layout.h"
#include "pc/record/screenshots.h"
#include "pc/display/sharp_scaler.h"
#include "pc/display/terminal_cells.h"
#include "pc/display/terminal_colours.h"
#include "pc/display/terminal_keys.h"
#include "pc/display/terminal_picture.h"
#include "pc/mouse.h"
#include "tests/support.h"

using pc_test::Event;

namespace {

class Pc : public EngineTest {};

TEST_F(Pc, DacWritesThreeComponentsThenAdvancesItsIndex) {
    outp(0x3C8, 10);
    const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 70, 63, 255};
    for (auto v : data) outp(0x3C9, v);
    EXPECT_EQ(pc_test::dac(10).r, 1);
    EXPECT_EQ(pc_test::dac(11).b, 6);
    // Components keep their low six bits.
    auto e = pc_test::dac(12);
    EXPECT_EQ(e.r, 70 & 63);
    EXPECT_EQ(e.g, 63);
    EXPECT_EQ(e.b, 63);
    // An entry changes only when its third component arrives.
    outp(0x3C8, 20);
    outp(0x3C9, 9);
    outp(0x3C9, 9);
    EXPECT_EQ(pc_test::dac(20).r, 0);

    outp(0x3C7, 11);
    std::uint8_t got[6];
    for (auto& v : got) v = inp(0x3C9);
    const std::uint8_t want[] = {4, 5, 6, 70 & 63, 63, 63};
    EXPECT_TRUE(std::equal(got, got + 6, want));
}

TEST_F(Pc, RetraceBitIsSetForTwoLinesAtTheStartOfEachPeriod) {
    const std::uint64_t P = pc_test::FRAME_DOTS, R = pc_test::RETRACE_DOTS;
    EXPECT_EQ(P, 359200u);  // 25.175 MHz / 70.086 Hz
    struct { std::uint64_t at; bool set; } cases[] = {
        {P - 100, false}, {P, true}, {P + R - 100, true}, {P + R, false}, {2 * P + 10, true}};
    for (auto c : cases) {
        pc_test::advance_to(c.at);
        bool set = (inp(0x3DA) & 8) != 0;
        EXPECT_EQ(set, c.set) << "at dot " << c.at;
        inp(0x3C6);  // break the run of status reads
    }
    EXPECT_EQ(pc_test::frames(), 2u);
}

TEST_F(Pc, AnyCallCostsTimeSoAKeyboardPollSeesFramesPass) {
    std::uint64_t start = pc_test::now();
    for (int i = 0; i < 20000; ++i) kbhit();
    EXPECT_EQ(pc_test::now() - start, 20000 * pc_test::CALL_DOTS);
    EXPECT_GE(pc_test::frames(), 2u);
}

TEST_F(Pc, ModeSwitchClearsMemoryUnlessAskedNotTo) {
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
    pc_test::advance_to(pc_test::FRAME_DOTS);
    const Frame& f = pc_test::last_frame();
    EXPECT_EQ(f.number, 1u);
    EXPECT_EQ(f.index[0], 1);
    EXPECT_EQ(f.colour(0, 0)[0], 255);
    EXPECT_EQ(f.colour(0, 0)[1], (32 * 255 + 31) / 63);
    EXPECT_EQ(f.colour(0, 0)[2], 4);
}

TEST_F(Pc, KeyboardKeepsKeysUntilReadAndSplitsExtendedOnes) {
    EXPECT_FALSE(kbhit());
    pc_test::queue_key(0x1E, 'a');
    pc_test::queue_key(0x48, 0);  // arrow up: no character
    EXPECT_TRUE(kbhit());
    EXPECT_TRUE(kbhit());  // looking does not take it
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
    EXPECT_FALSE(kbhit());
    // Fifteen fit; the sixteenth is lost, as in the BIOS.
    for (int i = 0; i < 16; ++i) pc_test::queue_key(0x39, ' ');
    EXPECT_EQ(pc_test::keys_waiting(), 15);
}

TEST_F(Pc, GetchWaitsForAScheduledKeyAsTimePasses) {
    pc_test::key_after_frames(5);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(pc_test::frames(), 5u);
}

TEST_F(Pc, HeapBudgetFailsExactlyWhereSet) {
    pc_test::set_heap_budget(1000);
    void* a = pc_malloc(600);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(pc_malloc(401), nullptr);
    void* b = pc_malloc(400);
    EXPECT_NE(b, nullptr);
    pc_free(a);
    EXPECT_NE(pc_malloc(600), nullptr);
    EXPECT_EQ(pc_test::heap_in_use(), 1000u);
}

TEST_F(Pc, RandIsTheFixedDocumentedGenerator) {
    pc_srand(1);
    const int want[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int w : want) EXPECT_EQ(pc_rand(), w);
    pc_srand(1);
    EXPECT_EQ(pc_rand(), 16838);
}

TEST_F(Pc, CalendarIsFixedThenRunsWithTheClock) {
    pc_test::set_calendar(5000);
    EXPECT_EQ(pc_time(), 5000);
    delay(2500);
    EXPECT_EQ(pc_time(), 5002);
}

TEST_F(Pc, DelayPassesTimeAndFramesOnTheVirtualClock) {
    std::uint64_t start = pc_test::now();
    delay(1000);
    EXPECT_GE(pc_test::now() - start, pc_test::DOTS_PER_SECOND);
    EXPECT_EQ(pc_test::frames(), 70u);  // 70.086 Hz
}

TEST_F(Pc, OnlyPlainFilesOpen) {
    write("plain", {1, 2, 3});
    std::filesystem::create_directory(file("folder"));
    std::FILE* f = pc_fopen("plain");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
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
    std::vector<Event> want = {{Event::Out, 0x3C8, 4}, {Event::In, 0x3C9, 0}, {Event::Int, 0x10, 0x13}};
    EXPECT_EQ(pc_test::traced(), want);
}

TEST(Settings, BadValuesNameTheVariableAndWhatItAccepts) {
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
    for (auto c : cases) {
        auto r = read_settings([&](const char* name) -> const char* {
            return std::string(name) == c.var ? c.value : nullptr;
        });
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
    auto r = read_settings(env, {{"scale", "2"}});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.scale, 2);
    EXPECT_EQ(r.settings.name_of("scale"), "--scale");
    EXPECT_EQ(r.settings.name_of("png"), "TREDICI_PNG");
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
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.host, Settings::HostKind::Headless);
    EXPECT_EQ(*r.settings.key_frames, (std::vector<std::uint64_t>{3, 70, 140}));
    EXPECT_EQ(*r.settings.calendar, 86400);
    EXPECT_EQ(*r.settings.heap_bytes, 65536);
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
    EXPECT_EQ(m.x(), 320);       // the middle of the 640 x 200 range
    EXPECT_EQ(m.pixel_x(), 160);

    // 8 mickeys per 8 pixels across, 16 down: 16 mickeys move 16 and 8.
    m.move(16, 16);
    EXPECT_EQ(m.x(), 336);
    EXPECT_EQ(m.y(), 108);
    in = {0x000F, 0, 16, 32};  // half as fast
    m.call(in, out);
    m.move(16, 16);
    EXPECT_EQ(m.x(), 344);
    EXPECT_EQ(m.y(), 112);
    m.move(1, 1);  // a fraction of a pixel is kept for the next move
    m.move(1, 3);
    EXPECT_EQ(m.x(), 345);
    EXPECT_EQ(m.y(), 113);

    in = {0x0007, 0, 400, 100};  // reversed limits are taken in order
    m.call(in, out);
    EXPECT_EQ(m.x(), 345);
    in = {0x0008, 0, 50, 60};
    m.call(in, out);
    EXPECT_EQ(m.y(), 60);
    m.move(-10000, -10000);
    EXPECT_EQ(m.x(), 100);
    EXPECT_EQ(m.y(), 50);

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

TEST(TerminalGrid, FitsAt4To3AndStaysBoundedWhateverSizeIsReported) {
    struct Case { int cols, rows, pw, ph; } cases[] = {
        {80, 24, 61, 44}, {200, 60, 157, 116}, {120, 45, 117, 86},
        // Absurd sizes: no more than a few times the real picture.
        {30000, 30000, 1280, 960}, {65535, 65535, 1280, 960}, {0, 0, 1, 2},
    };
    for (auto& c : cases) {
        TerminalGrid g = terminal_grid(c.cols, c.rows);
        EXPECT_EQ(g.pw, c.pw) << c.cols << " x " << c.rows;
        EXPECT_EQ(g.ph, c.ph) << c.cols << " x " << c.rows;
        EXPECT_GE(g.left, 0);
        EXPECT_LE(g.left + g.pw, g.cols);
        EXPECT_LE(g.top + g.ph / 2, g.rows - 1);  // the status row stays free
    }
}

TEST(WindowLayout, TheShapeHoldsInEveryFit) {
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
    for (auto& c : cases) {
        Rect r = fit_picture(c.w, c.h, c.integer, c.square);
        EXPECT_EQ(r, c.want) << c.w << " x " << c.h << (c.integer ? " integer" : "") << (c.square ? " square" : "");
        if (!c.square) {
            EXPECT_NEAR(double(r.w) / r.h, 4.0 / 3.0, 0.01);
        }
    }
    EXPECT_EQ(initial_scale(1280, 1000), 4);
    EXPECT_EQ(initial_scale(1280, 1000, true), 4);
    EXPECT_EQ(initial_scale(1920, 1040, true), 5);
}

TEST(SharpScaler, WholeMultiplesCopyAndEveryPixelCentreIsExact) {
    std::vector<std::uint32_t> src(320 * 200);
    for (int i = 0; i < 64000; ++i) src[std::size_t(i)] = std::uint32_t(i * 2654435761u) & 0xFFFFFFu;
    struct Case { int w, h; } cases[] = {{960, 600}, {960, 720}, {1280, 960}, {1066, 800}, {700, 525}};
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

TEST_F(Pc, AScreenshotIsBothFilesOrNeither) {
    namespace fs = std::filesystem;
    Frame f;
    f.mode = 0x13;
    for (int i = 0; i < 64000; ++i) f.index[std::size_t(i)] = std::uint8_t(i * 7919 % 251);
    for (int i = 0; i < 768; ++i) f.rgb[std::size_t(i)] = std::uint8_t(i * 13);
    std::string name, error;
    ASSERT_TRUE(save_screenshot(file("sizes"), "t", f, false, name, error)) << error;
    const auto small = fs::file_size(file("sizes/t-shot-001.png")), large = fs::file_size(file("sizes/t-shot-001-4x3.png"));
    ASSERT_LT(small + 4096, large);
    // A file size limit that lets the first file through and not the second (a disk filling up).
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{small + 4096, small + 4096};
        ::setrlimit(RLIMIT_FSIZE, &r);
        std::string n, e;
        bool saved = save_screenshot(file("full"), "t", f, false, n, e);
        ::_exit(!saved && e.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(file("full")));  // not the one without its pair
}

TEST(TerminalKeys, EverySequenceIsOneKeyAndNothingIsLeft) {
    struct Case { std::string bytes; std::uint8_t scan, ch; bool shot; } cases[] = {
        {"\x1b[A", 0x48, 0, false},     {"\x1bOA", 0x48, 0, false},     {"\x1b[1;5A", 0x48, 0, false},
        {"\x1bOP", 0x3B, 0, false},     {"\x1b[1;2P", 0x3B, 0, false},  {"\x1b[11~", 0x3B, 0, false},
        {"\x1b[21~", 0x44, 0, false},   {"\x1b[23~", 0x85, 0, false},   {"\x1b[24~", 0, 0, true},
        {"\x1b[24;5~", 0, 0, true},     {"\x1b[H", 0x47, 0, false},     {"\x1b[4~", 0x4F, 0, false},
        {"\x1b[5~", 0x49, 0, false},    {"\x1b[3~", 0x53, 0, false},    {"\x1bOq", 0x4F, '1', false},
        {"\x1bOM", 0x1C, 13, false},    {"\x1bx", 0x2D, 0, false},      {"\x1b[97u", 0x1E, 'a', false},
        {"\x1b[Z", 0x0F, 0, false},     {"q", 0x10, 'q', false},        {"\r", 0x1C, 13, false},
        // kitty's keyboard protocol: Esc, Alt, Ctrl, the keypad, alternate keys and event types
        {"\x1b[27u", 0x01, 27, false},   {"\x1b[120;3u", 0x2D, 0, false}, {"\x1b[97;5u", 0x1E, 1, false},
        {"\x1b[105;5u", 0x17, 9, false}, {"\x1b[57399u", 0x52, '0', false}, {"\x1b[57411u", 0x37, '*', false},
        {"\x1b[57419u", 0x48, 0, false},  {"\x1b[97:65;2:1u", 0x1E, 'a', false}, {"\x1b[13u", 0x1C, 13, false},
    };
    for (auto& c : cases) {
        TerminalKeys k;
        k.feed(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), 0);
        auto keys = k.take(0);
        ASSERT_EQ(keys.size(), 1u) << c.bytes.substr(1);
        EXPECT_EQ(keys[0].key.scan, c.scan) << c.bytes.substr(1);
        EXPECT_EQ(keys[0].key.ch, c.ch) << c.bytes.substr(1);
        EXPECT_EQ(keys[0].screenshot, c.shot) << c.bytes.substr(1);
        EXPECT_TRUE(k.idle()) << c.bytes.substr(1);
    }
    // Unknown sequences are swallowed whole; a terminal's own strings win.
    TerminalKeys k;
    k.add("\x1b[[A", "kf1");  // the Linux console's F1
    std::string bytes = "\x1b[?1;2c\x1b[200~\x1b[[Aq";
    k.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
    auto keys = k.take(0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key.scan, 0x3B);
    EXPECT_EQ(keys[1].key.ch, 'q');
    // Ctrl+C sent as a key is the terminal's interrupt, not a character.
    TerminalKeys kitty;
    kitty.feed(reinterpret_cast<const unsigned char*>("\x1b[99;5u"), 7, 0);
    keys = kitty.take(0);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].interrupt);
}

TEST(TerminalKeys, TheTerminalsAnswersAreNeverKeysHoweverLateTheyCome) {
    // What the host asks at the start, answered after it stopped waiting,
    // between keys and in pieces: only the keys come out.
    struct Case { std::vector<std::string> pieces; std::vector<int> chars; } cases[] = {
        {{"\x1b_Gi=31;OK\x1b\\"}, {}},
        {{"a\x1b_Gi=32,r=1;OK\x1b\\b"}, {'a', 'b'}},
        {{"\x1b_Gi=31;EINVAL:", "bad\x1b", "\\q"}, {'q'}},
        {{"\x1b[?1u\x1b[?62;4c\x1b[6;20;10tz"}, {'z'}},
        {{"\x1b[?", "0u"}, {}},
    };
    for (auto& c : cases) {
        TerminalKeys k;
        std::vector<int> got;
        std::uint64_t t = 1000;
        for (auto& piece : c.pieces) {
            k.feed(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), t);
            for (auto& key : k.take(t)) got.push_back(key.key.ch);
            t += 5;
        }
        for (auto& key : k.take(t + 5000, true)) got.push_back(key.key.ch);
        EXPECT_EQ(got, c.chars) << c.pieces[0].substr(1);
        EXPECT_TRUE(k.idle());
    }
    // Alt+_ alone is still Alt+_ once nothing follows.
    TerminalKeys alt;
    alt.feed(reinterpret_cast<const unsigned char*>("\x1b_"), 2, 0);
    EXPECT_TRUE(alt.take(10).empty());
    auto keys = alt.take(1000);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.ch, 0);
    // Ctrl+C and Ctrl+Z as the bytes a terminal without signals sends, and in kitty's form.
    for (std::string bytes : {"\x03", "\x1b[99;5u"}) {
        TerminalKeys t;
        t.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
        keys = t.take(0);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_TRUE(keys[0].interrupt);
    }
    for (std::string bytes : {"\x1a", "\x1b[122;5u"}) {
        TerminalKeys t;
        t.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
        keys = t.take(0);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_TRUE(keys[0].suspend);
    }
}

TEST(TerminalKeys, AKeyInPiecesWaitsAndALoneEscWaitsAMoment) {
    TerminalKeys k;
    k.feed(reinterpret_cast<const unsigned char*>("\x1b"), 1, 100);
    EXPECT_TRUE(k.take(110).empty());  // could be the start of a key
    k.feed(reinterpret_cast<const unsigned char*>("[1"), 2, 115);
    EXPECT_TRUE(k.take(120).empty());
    k.feed(reinterpret_cast<const unsigned char*>("5~"), 2, 125);
    auto keys = k.take(126);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.scan, 0x3F);  // F5, whole
    k.feed(reinterpret_cast<const unsigned char*>("\x1b"), 1, 200);
    EXPECT_TRUE(k.take(210).empty());
    keys = k.take(200 + TerminalKeys::ESC_WAIT_MS);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.ch, 27);  // nothing followed: Esc
    // At the end, an unfinished sequence is dropped, never taken for keys.
    k.feed(reinterpret_cast<const unsigned char*>("\x1b[1;"), 4, 300);
    EXPECT_TRUE(k.take(300, true).empty());
    EXPECT_TRUE(k.idle());
}

TEST(TerminalColours, TheNearestATerminalCanShow) {
    struct Case { std::uint32_t rgb; int c256, c16; } cases[] = {
        {0x000000, 16, 0},   {0xFFFFFF, 231, 15}, {0xFF0000, 196, 9},  {0x00FF00, 46, 10},
        {0x0000FF, 21, 4},   {0x808080, 244, 8},  {0x5F87AF, 67, 8},   {0xCD0000, 160, 1},
        {0x121212, 233, 0},  {0xEEEEEE, 255, 7},
    };
    for (auto c : cases) {
        EXPECT_EQ(nearest_256(c.rgb), c.c256) << std::hex << c.rgb;
        EXPECT_EQ(nearest_16(c.rgb), c.c16) << std::hex << c.rgb;
    }
    std::string s;
    append_sgr(s, ColourDepth::C256, true, 196);
    append_sgr(s, ColourDepth::C16, false, 9);
    append_sgr(s, ColourDepth::C16, true, 2);
    append_sgr(s, ColourDepth::True, false, 0x102030);
    EXPECT_EQ(s, "\x1b[38;5;196m\x1b[101m\x1b[32m\x1b[48;2;16;32;48m");
}

TEST(TerminalQuery, TheAnswersTellPixelsAndCellSize) {
    struct Case { std::string reply; PixelProtocol protocol; int cell_w, cell_h; bool keys, edits; } cases[] = {
        {"\x1b[?62;4;6;22c", PixelProtocol::Sixels, 0, 0, false, false},  // xterm as a VT340
        {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=1;OK\x1b\\\x1b[6;20;10t\x1b[?0u\x1b[?62;c", PixelProtocol::Kitty, 10, 20, true,
         true},  // kitty
        {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:no\x1b\\\x1b[?62;c", PixelProtocol::Kitty, 0, 0, false, false},  // no edits
        {"\x1b[?1u\x1b[?62;4c", PixelProtocol::Sixels, 0, 0, true, false},   // foot, say
        {"\x1b[6;13;6t\x1b[?1;2c", PixelProtocol::None, 6, 13, false, false},  // text only
        {"", PixelProtocol::None, 0, 0, false, false},                         // no answer at all
    };
    for (auto& c : cases) {
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::write(in[1], c.reply.data(), c.reply.size()), ssize_t(c.reply.size()));
        int out = ::open("/dev/null", O_WRONLY);
        TerminalAbilities a = query_terminal(in[0], out, 50);
        EXPECT_EQ(a.protocol, c.protocol) << c.reply.substr(1);
        EXPECT_EQ(a.cell_w, c.cell_w) << c.reply.substr(1);
        EXPECT_EQ(a.cell_h, c.cell_h) << c.reply.substr(1);
        EXPECT_EQ(a.kitty_keys, c.keys) << c.reply.substr(1);
        EXPECT_EQ(a.kitty_edits, c.edits) << c.reply.substr(1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out);
    }
}

TEST(TerminalCells, EachCellShowsItsClosestSplitInTwoColours) {
    const std::uint32_t A = 0x102030, B = 0xF0E0D0, C = 0xF4E4D4;
    struct Case {
        CellShape shape;
        std::vector<std::uint32_t> parts;
        std::uint32_t glyph, fg, bg;
    } cases[] = {
        {CellShape::HalfBlocks, {A, B}, 0x2580, A, B},
        {CellShape::Quadrants, {A, A, B, B}, 0x2584, B, A},          // lower half
        {CellShape::Quadrants, {A, B, B, A}, 0x259E, B, A},          // a diagonal
        {CellShape::Quadrants, {A, A, A, A}, 0x20, A, A},            // one colour: a space
        {CellShape::Quadrants, {A, B, C, A}, 0x259E, 0xF2E2D2, A},  // two close colours share their mean
        {CellShape::Sextants, {A, B, A, A, A, A}, 0x1FB01, B, A},    // the first and last of the block
        {CellShape::Sextants, {A, B, B, B, B, B}, 0x1FB3B, B, A},
        {CellShape::Sextants, {A, B, A, B, A, B}, 0x2590, B, A},     // the right half, from Block Elements
        {CellShape::Sextants, {A, A, A, A, B, B}, 0x1FB2D, B, A},
    };
    for (auto& c : cases) {
        TerminalCells cells(c.shape, ColourDepth::True);
        TerminalCells::Cell got = cells.encode(c.parts.data());
        EXPECT_EQ(got.glyph, c.glyph) << std::hex << c.parts[1];
        EXPECT_EQ(got.fg, c.fg) << std::hex << c.glyph;
        EXPECT_EQ(got.bg, c.bg) << std::hex << c.glyph;
    }
    // Two colours that are one at 16 colours: a space.
    const std::uint32_t near[] = {0xC00000, 0xD00000, 0xC00000, 0xD00000};
    EXPECT_EQ(TerminalCells(CellShape::Quadrants, ColourDepth::C16).encode(near).glyph, 0x20u);
}

TEST(TerminalCells, OnlyTheCellsThatChangedAreSentAgain) {
    std::vector<std::uint32_t> rgb(320 * 200, 0x204060);
    TerminalCells cells(CellShape::Sextants, ColourDepth::True);
    std::string first, second, third;
    cells.draw(rgb.data(), 3, 2, 40, 20, first);
    cells.draw(rgb.data(), 3, 2, 40, 20, second);
    EXPECT_NE(first.find("\x1b[3;4H"), std::string::npos);
    EXPECT_EQ(second, "");
    rgb[100 * 320 + 160] = 0xFFFFFF;  // under cell (20, 10)
    cells.draw(rgb.data(), 3, 2, 40, 20, third);
    EXPECT_EQ(third.rfind("\x1b[13;24H", 0), 0u) << third;
    EXPECT_LT(third.size(), 64u);
    cells.forget();
    third.clear();
    cells.draw(rgb.data(), 3, 2, 40, 20, third);
    EXPECT_GT(third.size(), first.size() / 2);
}

TEST(TerminalPixels, AfterTheFirstPictureOnlyTheChangedCellsAreSent) {
    std::vector<std::uint32_t> rgb(320 * 200);
    for (int i = 0; i < 320 * 200; ++i) rgb[std::size_t(i)] = std::uint32_t(i % 320 * 0x10203 + i / 320 * 0x30201) & 0xFFFFFF;
    for (PixelProtocol protocol : {PixelProtocol::Kitty, PixelProtocol::Sixels}) {
        if (protocol == PixelProtocol::Sixels && !sixels_available()) continue;
        TerminalPicture picture(protocol);
        std::string whole = picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
        EXPECT_EQ(picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20), "");
        rgb[100 * 320 + 160] ^= 0xFFFFFF;  // the middle of the picture
        std::string part = picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
        EXPECT_LT(part.size() * 8, whole.size()) << int(protocol);
        if (protocol == PixelProtocol::Kitty) {
            EXPECT_NE(whole.find("a=T,f=24,s=320,v=240,i=213,p=1,c=32,r=12"), std::string::npos);
            // Only the pixels that changed: x 160, y 120 (at 4:3) and the rows beside it.
            EXPECT_EQ(part.find("\x1b_Ga=f,r=1,i=213,f=24,x=160,y=119,s=1,v=3,"), 0u) << part.substr(0, 60);
        } else {
            EXPECT_EQ(part.find("\x1b[7;19H"), 0u) << part.substr(0, 20);  // its cell, (16, 5) of the picture
        }
        rgb[100 * 320 + 160] ^= 0xFFFFFF;
        picture.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
    }
    // A kitty-like terminal that cannot edit an image gets each changed picture whole.
    TerminalPicture whole_only(PixelProtocol::Kitty, false);
    whole_only.draw(rgb.data(), 2, 1, 32, 12, 10, 20);
    EXPECT_EQ(whole_only.draw(rgb.data(), 2, 1, 32, 12, 10, 20), "");
    rgb[0] ^= 0xFFFFFF;
    EXPECT_NE(whole_only.draw(rgb.data(), 2, 1, 32, 12, 10, 20).find("a=T,"), std::string::npos);
}
