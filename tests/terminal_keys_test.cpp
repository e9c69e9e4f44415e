// A terminal's input as PC keys, the terminal's answers never among them,
// and the keypad as a PC types it.
#include <cstdint>
#include <string>
#include <vector>

#include "pc/display/keys.h"
#include "pc/display/terminal/terminal_keys.h"
#include "tests/support.h"

namespace {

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

}  // namespace
