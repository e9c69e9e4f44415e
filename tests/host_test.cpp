// The displays' and recorders' own parts, apart from any display: the
// picture's layout, the sharp scaler, the terminal's keys, colours, answers,
// cells and pixels, and the screenshots.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>

#include "pc/display/keys.h"
#include "pc/display/crt_look.h"
#include "pc/display/layout.h"
#include "pc/display/sharp_scaler.h"
#include "pc/display/sixels.h"
#include "pc/display/terminal_cells.h"
#include "pc/display/terminal_colours.h"
#include "pc/display/terminal_keys.h"
#include "pc/display/terminal_picture.h"
#include "pc/record/screenshots.h"
#include "tests/support.h"

namespace {

class Host : public EngineTest {};

TEST(TerminalGrid, FitsAt4To3AndStaysBoundedWhateverSizeIsReported) {
    // clang-format off
    struct Case { int cols, rows, pw, ph; } cases[] = {
        {80, 24, 61, 44}, {200, 60, 157, 116}, {120, 45, 117, 86},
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

TEST_F(Host, AScreenshotIsBothFilesOrNeither) {
    namespace fs = std::filesystem;
    Frame f;
    f.mode = 0x13;
    for (int i = 0; i < 64000; ++i) f.index[std::size_t(i)] = std::uint8_t(i * 7919 % 251);
    for (int i = 0; i < 768; ++i) f.rgb[std::size_t(i)] = std::uint8_t(i * 13);
    std::string name, error;
    ASSERT_TRUE(save_screenshot(file("sizes"), "t", f, false, name, error)) << error;
    const auto small = fs::file_size(file("sizes/t-shot-001.png")),
               large = fs::file_size(file("sizes/t-shot-001-4x3.png"));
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
    // clang-format off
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
        // beyond ASCII: code page 437 where it has the character, else a key without one;
        // a byte that starts no character is an eight-bit Alt
        {"\xc3\xa9", 0, 0x82, false},   {"\xc3\xbc", 0, 0x81, false},   {"\xe2\x96\x91", 0, 0xB0, false},
        {"\xe2\x82\xac", 0x56, 0, false}, {"\xf0\x9f\x98\x80", 0x56, 0, false}, {"\xf8", 0x2D, 0, false},
        {"\x1b\xc3\xa9", 0x56, 0, false}, {"\x1b[233u", 0, 0x82, false}, {"\x1b[233;3u", 0x56, 0, false},
    };
    // clang-format on
    // Pause, and Ctrl+S as the terminal sends it (a byte, or kitty's form): the PC's own key.
    for (std::string bytes : {"\x13", "\x1b[115;5u", "\x1b[57362u"}) {
        TerminalKeys k;
        k.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
        auto keys = k.take(0);
        ASSERT_EQ(keys.size(), 1u) << bytes.substr(1);
        EXPECT_TRUE(keys[0].pause) << bytes.substr(1);
    }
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
    // A character in pieces waits for the rest; one that never comes whole is an eight-bit Alt.
    TerminalKeys pieces;
    pieces.feed(reinterpret_cast<const unsigned char*>("\xe2\x82"), 2, 0);
    EXPECT_TRUE(pieces.take(10).empty());
    pieces.feed(reinterpret_cast<const unsigned char*>("\xacq"), 2, 10);
    auto got = pieces.take(10);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key.scan, 0x56);
    EXPECT_EQ(got[1].key.ch, 'q');
    pieces.feed(reinterpret_cast<const unsigned char*>("\xe1"), 1, 20);
    got = pieces.take(1000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key.scan, 0x1E);  // Alt+a
    EXPECT_TRUE(pieces.idle());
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
    // clang-format off
    struct Case { std::vector<std::string> pieces; std::vector<int> chars; } cases[] = {
        {{"\x1b_Gi=31;OK\x1b\\"}, {}},
        {{"a\x1b_Gi=32,r=1;OK\x1b\\b"}, {'a', 'b'}},
        {{"\x1b_Gi=31;EINVAL:", "bad\x1b", "\\q"}, {'q'}},
        {{"\x1b[?1u\x1b[?62;4c\x1b[6;20;10tz"}, {'z'}},
        {{"\x1b[?", "0u"}, {}},
        {{"\x1bP1$r0;48:2::1:2:3m\x1b\\x"}, {'x'}},
        {{"\x1bP", "0$r\x1b", "\\"}, {}},
    };
    // clang-format on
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
    // clang-format off
    const struct { std::string bytes; bool interrupt; } signal_keys[] = {
        {"\x03", true}, {"\x1b[99;5u", true}, {"\x1a", false}, {"\x1b[122;5u", false}};
    for (auto& c : signal_keys) {
        TerminalKeys t;
        t.feed(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), 0);
        keys = t.take(0);
        ASSERT_EQ(keys.size(), 1u) << c.bytes.substr(1);
        EXPECT_EQ(keys[0].interrupt, c.interrupt) << c.bytes.substr(1);
        EXPECT_EQ(keys[0].suspend, !c.interrupt) << c.bytes.substr(1);
    }
    // clang-format on
}

TEST(TerminalKeys, AnAnswerOwedIsHeldWholeHoweverItIsCutOrDripped) {
    // kitty's and xterm's answers to the start's questions, after the host
    // stopped waiting: cut in two at every byte (the rest long after), or
    // dripped a byte at a time. None of it is a key; a key typed after it is.
    const std::string answers[] = {
        "\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=1;OK\x1b\\\x1b[6;20;10t\x1b[?0u\x1b[?62;c",
        "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?1;0;1024S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    };
    auto feed = [](TerminalKeys& k, const std::string& s, std::uint64_t t) {
        k.feed(reinterpret_cast<const unsigned char*>(s.data()), s.size(), t);
    };
    for (const std::string& answer : answers) {
        for (std::size_t cut = 1; cut < answer.size(); ++cut) {
            for (std::uint64_t later : {350, 1000, 1900}) {
                TerminalKeys k;
                k.expect_answers(0);
                feed(k, answer.substr(0, cut), 10);
                EXPECT_TRUE(k.take(10 + later).empty()) << cut << " " << later;
                feed(k, answer.substr(cut), 10 + later);
                EXPECT_TRUE(k.take(10 + later).empty()) << cut << " " << later;
                EXPECT_FALSE(k.answers_owed()) << cut;
                feed(k, "q", 20 + later);
                auto keys = k.take(20 + later);
                ASSERT_EQ(keys.size(), 1u) << cut << " " << later;
                EXPECT_EQ(keys[0].key.ch, 'q');
            }
        }
        for (std::uint64_t every : {5, 40, 100, 400}) {
            TerminalKeys k;
            k.expect_answers(0);
            std::uint64_t t = 0;
            for (char c : answer) {
                t += every;
                k.feed(reinterpret_cast<const unsigned char*>(&c), 1, t);
                EXPECT_TRUE(k.take(t + every - 1).empty()) << every << " at " << t;
            }
            EXPECT_TRUE(k.idle()) << every;
        }
    }
    // Once the answers are in, a lone Esc is a key after its moment again;
    // while they are owed it waits, but not beyond the terminal's silence.
    TerminalKeys k;
    k.expect_answers(0);
    feed(k, "\x1b", 10);
    EXPECT_TRUE(k.take(1000).empty());
    auto keys = k.take(10 + TerminalKeys::STRING_WAIT_MS);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.ch, 27);
    EXPECT_FALSE(k.answers_owed());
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
    // clang-format off
    struct Case { std::uint32_t rgb; int c256, c16; } cases[] = {
        {0x000000, 16, 0},   {0xFFFFFF, 231, 15}, {0xFF0000, 196, 9},  {0x00FF00, 46, 10},
        {0x0000FF, 21, 4},   {0x808080, 244, 8},  {0x5F87AF, 67, 8},   {0xCD0000, 160, 1},
        {0x121212, 233, 0},  {0xEEEEEE, 255, 7},
    };
    // clang-format on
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
    // clang-format off
    struct Case { std::string reply; PixelProtocol protocol; int cell_w, cell_h; bool keys, edits; } cases[] = {
        {"\x1b[?62;4;6;22c", PixelProtocol::Sixels, 0, 0, false, false},  // xterm as a VT340
        {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=1;OK\x1b\\\x1b[6;20;10t\x1b[?0u\x1b[?62;c", PixelProtocol::Kitty, 10, 20, true,
         true},  // kitty
        {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:no\x1b\\\x1b[?62;c", PixelProtocol::Kitty, 0, 0, false, false},  // no edits
        {"\x1b[?1u\x1b[?62;4c", PixelProtocol::Sixels, 0, 0, true, false},   // foot, say
        {"\x1b[6;13;6t\x1b[?1;2c", PixelProtocol::None, 6, 13, false, false},  // text only
        {"", PixelProtocol::None, 0, 0, false, false},                         // no answer at all
    };
    // clang-format on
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
    // The sixels' colour registers, and a 24-bit colour kept (xterm's form
    // with colons, others' with semicolons) or not (mapped to 256 colours).
    struct Colours {
        std::string reply;
        int registers;
        bool direct;
    } colours[] = {
        {"\x1b[?1;0;1024S\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?62;4c", 1024, true},
        {"\x1bP1$r0;48;2;1;2;3m\x1b\\\x1b[?62;c", 0, true},
        {"\x1b[?1;3;0S\x1bP1$r0;48;5;16m\x1b\\\x1b[?62;4c", 0, false},
        {"\x1bP0$r\x1b\\\x1b[?62;c", 0, false},
    };
    for (auto& c : colours) {
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::write(in[1], c.reply.data(), c.reply.size()), ssize_t(c.reply.size()));
        int out = ::open("/dev/null", O_WRONLY);
        TerminalAbilities a = query_terminal(in[0], out, 50);
        EXPECT_EQ(a.sixel_registers, c.registers) << c.reply.substr(1);
        EXPECT_EQ(a.direct_colour, c.direct) << c.reply.substr(1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out);
    }
}

TEST(TerminalCells, EachCellShowsItsClosestSplitInTwoColours) {
    const std::uint32_t A = 0x102030, B = 0xF0E0D0, C = 0xF4E4D4;
    // clang-format off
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
    // clang-format on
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
    for (int i = 0; i < 320 * 200; ++i)
        rgb[std::size_t(i)] = std::uint32_t(i % 320 * 0x10203 + i / 320 * 0x30201) & 0xFFFFFF;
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

// What a terminal makes of a sixel image: the colour register of each pixel
// (-1 where none is drawn) and the registers' colours, in percent.
struct DecodedSixels {
    int w = 0, h = 0;
    std::vector<int> pixels;
    std::map<int, std::array<int, 3>> colours;
};
DecodedSixels decode_sixels(const std::string& s) {
    DecodedSixels d;
    std::size_t i = s.find('q');
    EXPECT_EQ(s.compare(0, 2, "\x1bP"), 0);
    EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
    const auto number = [&] {
        int n = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
        return n;
    };
    int x = 0, band = 0, colour = 0;
    for (++i; i + 2 < s.size();) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            number(), ++i, number(), ++i;
            d.w = number(), ++i, d.h = number();
            d.pixels.assign(std::size_t(d.w) * std::size_t(d.h), -1);
        } else if (c == '#') {
            ++i;
            colour = number();
            if (s[i] == ';') {
                std::array<int, 3> rgb{};
                ++i, number(), ++i;  // 2: RGB
                rgb[0] = number(), ++i, rgb[1] = number(), ++i, rgb[2] = number();
                d.colours[colour] = rgb;
            }
        } else if (c == '$' || c == '-') {
            x = 0;
            band += c == '-';
            ++i;
        } else {
            int count = 1;
            if (c == '!') ++i, count = number();
            const int bits = s[i++] - 63;
            for (int k = 0; k < count; ++k, ++x)
                for (int r = 0; r < 6; ++r)
                    if (bits >> r & 1) {
                        const int y = band * 6 + r;
                        EXPECT_TRUE(x < d.w && y < d.h) << x << "," << y;
                        if (x < d.w && y < d.h) d.pixels[std::size_t(y) * std::size_t(d.w) + std::size_t(x)] = colour;
                    }
        }
    }
    return d;
}

TEST(Sixels, EveryPixelIsItsOwnPaletteEntryAndNothingElseIsDrawn) {
    std::uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) rgb[i] = std::uint8_t(i * 37 % 256);
    // Sizes across band edges, runs long and short, pixels left alone.
    for (auto [w, h] : {std::pair{1, 1}, {7, 6}, {33, 13}, {300, 20}}) {
        std::vector<std::uint16_t> pixels(std::size_t(w) * std::size_t(h) + 5);
        std::uint32_t seed = std::uint32_t(w * 131 + h);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const int r = int(seed >> 16) % 10;
            pixels[i] = r < 2   ? SixelWriter::NONE
                        : r < 6 ? std::uint16_t(i / 50 % 256)
                                : std::uint16_t(seed >> 8 & 255);
        }
        SixelWriter writer;
        std::string out;
        writer.write(pixels.data() + 5, w, h, w, rgb, out);
        DecodedSixels d = decode_sixels(out);
        ASSERT_EQ(d.w, w);
        ASSERT_EQ(d.h, h);
        for (int i = 0; i < w * h; ++i) {
            const std::uint16_t want = pixels[std::size_t(i) + 5];
            ASSERT_EQ(d.pixels[std::size_t(i)], want == SixelWriter::NONE ? -1 : int(want))
                << w << "x" << h << " @" << i;
            if (want == SixelWriter::NONE) continue;
            ASSERT_TRUE(d.colours.count(want));
            for (int c = 0; c < 3; ++c) EXPECT_EQ(d.colours[want][c], (rgb[3 * want + c] * 100 + 127) / 255);
        }
    }
}

TEST(TerminalPixels, IndexedSixelsShowThePicturesOwnColoursInWholeBlocks) {
    std::vector<std::uint8_t> index(64000), palette(768);
    for (int i = 0; i < 64000; ++i) index[std::size_t(i)] = std::uint8_t(i % 320 / 2 + i / 320);
    for (int i = 0; i < 768; ++i) palette[std::size_t(i)] = std::uint8_t(i % 256);
    std::vector<std::uint32_t> rgb(64000);
    for (int i = 0; i < 64000; ++i) {
        const std::uint8_t* c = &palette[std::size_t(index[std::size_t(i)]) * 3];
        rgb[std::size_t(i)] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    TerminalPicture picture(PixelProtocol::Sixels, true, 256);
    // 64 x 20 cells of 10 x 20: 640 x 400 pixels, the picture 533 x 400 at 53, 0.
    const std::string whole = picture.draw(rgb.data(), 0, 0, 64, 20, 10, 20, index.data(), palette.data());
    ASSERT_EQ(whole.find("\x1b[1;1H\x1bP"), 0u);
    DecodedSixels d = decode_sixels(whole.substr(6, whole.size() - 6 - 4));
    ASSERT_EQ(d.w, 640);
    ASSERT_EQ(d.h, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const int got = d.pixels[std::size_t(y) * 640 + std::size_t(x)];
            if (x < 53 || x >= 53 + 533) {
                ASSERT_EQ(got, -1) << x << "," << y;  // around the picture: the screen as it is
                continue;
            }
            const int px = (2 * (x - 53) + 1) * 320 / (2 * 533), py = (2 * y + 1) * 200 / (2 * 400);
            ASSERT_EQ(got, index[std::size_t(py) * 320 + std::size_t(px)]) << x << "," << y;
        }
    // A changed pixel: only its cells are sent again (its block, x 319-320, spans two).
    index[100 * 320 + 160] ^= 0x55;
    const std::uint8_t* c = &palette[std::size_t(index[100 * 320 + 160]) * 3];
    rgb[100 * 320 + 160] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    const std::string part = picture.draw(rgb.data(), 0, 0, 64, 20, 10, 20, index.data(), palette.data());
    EXPECT_EQ(part.find("\x1b[11;32H\x1bP9;1q\"1;1;20;20"), 0u) << part.substr(0, 30);
}

}  // namespace

TEST(PcKeys, TheKeypadTypesAsOnAPcWithNumLockOn) {
    // clang-format off
    struct Case { int usage; bool shift; std::uint8_t scan, ch; } cases[] = {
        {89, false, 0x4F, '1'}, {93, false, 0x4C, '5'}, {98, false, 0x52, '0'}, {99, false, 0x53, '.'},
        {84, false, 0x35, '/'}, {85, false, 0x37, '*'}, {86, false, 0x4A, '-'}, {87, false, 0x4E, '+'},
        {88, false, 0x1C, 13},
        {89, true, 0x4F, 0},    {96, true, 0x48, 0},  // with Shift: End, Up
    };
    // clang-format on
    for (auto& c : cases) {
        auto k = pc_key_for_usage(c.usage, c.shift, false);
        ASSERT_TRUE(k) << c.usage;
        EXPECT_EQ(c.scan, k->scan) << c.usage;
        EXPECT_EQ(c.ch, k->ch) << c.usage;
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
    // A grey picture at 1600 x 1200: the same light every 6 rows, darker in
    // the last third of each row; bright grey fills the gap more than dark.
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
        EXPECT_NE(at(0, 1), at(1, 1));  // the grille: red lit in column 0, green in column 1
        EXPECT_EQ(at(0, 1), at(3, 1));
    }
}
