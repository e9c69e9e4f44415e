// Screens, mode, pixels, clear and copy, the retrace wait and the outline.
#include <algorithm>
#include <cstring>
#include <set>

#include <vector>

#include "tests/support.h"

namespace {

class Display : public EngineTest {};

TEST_F(Display, CreateScreenAllocatesByCount) {
    // clang-format off
    struct Case { std::int16_t n; bool virt, temp; } cases[] = {
        {0, false, false}, {3, false, false}, {-1, false, false}, {1, true, false}, {2, true, true}};
    for (auto c : cases) {
        pc_test::reset();
        reset_engine_globals();
        EXPECT_EQ(create_screen(c.n), 0) << c.n;
        EXPECT_EQ(physicalscreen, pc_video_memory());
        EXPECT_EQ(virtualscreen != nullptr, c.virt) << c.n;
        EXPECT_EQ(tempscreen != nullptr, c.temp) << c.n;
    }
    // clang-format on
}

TEST_F(Display, CreateScreenFailsWhereTheHeapEnds) {
    // Room for one window only: virtualscreen stays, tempscreen is null.
    pc_test::set_heap_budget(65536 + 100);
    EXPECT_EQ(create_screen(2), 1);
    EXPECT_NE(virtualscreen, nullptr);
    EXPECT_EQ(tempscreen, nullptr);

    pc_test::reset();
    reset_engine_globals();
    pc_test::set_heap_budget(1000);
    EXPECT_EQ(create_screen(1), 1);
    EXPECT_EQ(virtualscreen, nullptr);
    EXPECT_EQ(pc_test::mode(), 3);  // nothing touched the display
}

TEST_F(Display, ScreenSizeIsSetBeforeMain) { EXPECT_EQ(SCREEN_SIZE, 64000); }

TEST_F(Display, PixelsByCoordinatesAndOffset) {
    screens();
    putpixel(320, 0, 9, virtualscreen);  // first pixel of row 1
    EXPECT_EQ(virtualscreen[320], 9);
    putpixel(5, 204, 3, virtualscreen);  // 65285: inside the window's tail
    EXPECT_EQ(virtualscreen[65285], 3);
    putoffpixel(65535, -1, virtualscreen);
    EXPECT_EQ(virtualscreen[65535], 255);

    putpixel(10, 20, 44, virtualscreen);
    EXPECT_EQ(read_pixel(10, 20), 0);  // reads the display, not the buffer
    putpixel(10, 20, 44, physicalscreen);
    EXPECT_EQ(read_pixel(10, 20), 44);
    EXPECT_EQ(readoff_pixel(20 * 320 + 10), 44);
    putpixel(1, 1, -56, physicalscreen);
    EXPECT_EQ(read_pixel(1, 1), -56);
}

TEST_F(Display, ClearAndCopyMoveTheShownBytesOnly) {
    screens();
    std::memset(virtualscreen, 7, 65536);
    clrscreen(virtualscreen);
    EXPECT_TRUE(std::all_of(virtualscreen, virtualscreen + 64000, [](byte b) { return b == 0; }));
    EXPECT_EQ(virtualscreen[64000], 7);
    for (int i = 0; i < 64000; ++i) tempscreen[i] = byte(i * 7);
    copyscr(physicalscreen, tempscreen);
    EXPECT_EQ(std::memcmp(physicalscreen, tempscreen, 64000), 0);
    EXPECT_EQ(physicalscreen[64000], 0);
}

TEST_F(Display, WaitRetraceReturnsJustAfterARetraceEnds) {
    const std::uint64_t P = pc_test::FRAME_DOTS, R = pc_test::RETRACE_DOTS;
    wait_retrace();
    EXPECT_EQ(pc_test::frames(), 1u);
    std::uint64_t t = pc_test::now();
    EXPECT_GE(t, P + R);
    EXPECT_LT(t, P + R + 4 * pc_test::CALL_DOTS);

    // Entered during a retrace: returns when that one ends, not the next.
    pc_test::advance_to(5 * P + 100);
    wait_retrace();
    EXPECT_EQ(pc_test::frames(), 5u);
    EXPECT_LT(pc_test::now(), 5 * P + R + 4 * pc_test::CALL_DOTS);

    // The same after the program has read the status itself, once or more.
    for (int own_reads : {1, 2, 5, 8}) {
        std::uint64_t frame = 10 + own_reads;
        pc_test::advance_to(frame * P + 100);
        for (int i = 0; i < own_reads; ++i) EXPECT_EQ(inp(0x3DA) & 8, 8);
        wait_retrace();
        EXPECT_EQ(pc_test::frames(), frame) << own_reads;
        EXPECT_GE(pc_test::now(), frame * P + R) << own_reads;
        EXPECT_LT(pc_test::now(), frame * P + R + 4 * pc_test::CALL_DOTS) << own_reads;
    }
    // And from the middle of the picture after an own read: the next retrace.
    pc_test::advance_to(20 * P + 5000);
    EXPECT_EQ(inp(0x3DA) & 8, 0);
    wait_retrace();
    EXPECT_EQ(pc_test::frames(), 21u);
    EXPECT_LT(pc_test::now(), 21 * P + R + 4 * pc_test::CALL_DOTS);
}

// Loops a program may write over the status register.
enum class Loop { FixedCount, UntilSet, UntilClear, SetThenClear, FixedCountWritingBetween, UntilSetWritingBetween };

template <class M>
void run_loop(M& m, Loop loop, int count) {
    // clang-format off
    switch (loop) {
    case Loop::FixedCount: for (int i = 0; i < count; ++i) m.read(); break;
    case Loop::UntilSet: while (!m.read()) {} break;
    case Loop::UntilClear: while (m.read()) {} break;
    case Loop::SetThenClear: while (!m.read()) {} while (m.read()) {} break;
    case Loop::FixedCountWritingBetween: for (int i = 0; i < count; ++i) m.read(), m.other(); break;
    case Loop::UntilSetWritingBetween: while (!m.read()) m.other(); break;
    }
    // clang-format on
}

TEST_F(Display, StatusReadsCostTheirDotsWhateverTheLoopAroundThem) {
    // The program's own loops, then the engine's wait, from several points
    // of a refresh period, against a PC where every call costs its dots and
    // a read sees the bit as it is at that moment.
    const std::uint64_t P = pc_test::FRAME_DOTS, R = pc_test::RETRACE_DOTS, C = pc_test::CALL_DOTS;
    struct Exact {
        std::uint64_t t;
        bool read() { return t += C, t % P < R; }
        void other() { t += C; }
    };
    struct Pc {
        bool read() { return (inp(0x3DA) & 8) != 0; }
        void other() { outp(0x3C8, 0); }
    };
    // clang-format off
    const struct { Loop loop; int count; } loops[] = {
        {Loop::FixedCount, 1},   {Loop::FixedCount, 9},  {Loop::FixedCount, 20},
        {Loop::FixedCount, 38},  {Loop::FixedCount, 39}, {Loop::FixedCount, 41},
        {Loop::FixedCount, 500}, {Loop::UntilSet, 0},    {Loop::UntilClear, 0},
        {Loop::SetThenClear, 0}, {Loop::FixedCountWritingBetween, 30}, {Loop::UntilSetWritingBetween, 0},
    };
    // clang-format on
    std::uint64_t frame = 5;
    for (auto [loop, count] : loops) {
        for (std::uint64_t into : {std::uint64_t(0), std::uint64_t(100), R - 80, R, R + 40, P / 2, P - 200}) {
            pc_test::advance_to(frame * P + into);
            Exact want{pc_test::now()};
            Pc pc;
            run_loop(want, loop, count);
            run_loop(want, Loop::SetThenClear, 0);  // what the engine's wait does
            run_loop(pc, loop, count);
            wait_retrace();
            EXPECT_EQ(pc_test::now(), want.t) << "loop " << int(loop) << " of " << count << ", from dot " << into;
            EXPECT_EQ(pc_test::frames(), want.t / P)
                << "loop " << int(loop) << " of " << count << ", from dot " << into;
            frame = want.t / P + 2;
        }
    }
}

TEST_F(Display, CopyscrOverlappingByLessThanAUnitRepeatsWholeUnits) {
    // Destination 1 to 3 bytes above the source in one buffer: each
    // four-byte unit is read whole, then written, from the lowest address up.
    screens();
    for (int shift = 1; shift <= 3; ++shift) {
        for (int i = 0; i < 65536; ++i) virtualscreen[i] = byte(i * 13 + 1);
        std::vector<byte> model(virtualscreen, virtualscreen + 65536);
        for (int i = 0; i < 64000; i += 4) {
            byte unit[4];
            std::memcpy(unit, &model[std::size_t(i)], 4);
            std::memcpy(&model[std::size_t(i + shift)], unit, 4);
        }
        copyscr(virtualscreen + shift, virtualscreen);
        EXPECT_EQ(std::memcmp(virtualscreen, model.data(), 65536), 0) << shift;
    }
}

TEST_F(Display, WaitRetraceReadsOnlyTheStatusPort) {
    pc_test::trace(true);
    wait_retrace();
    auto ev = pc_test::traced();
    ASSERT_FALSE(ev.empty());
    for (auto& e : ev) {
        EXPECT_EQ(e.kind, pc_test::Event::In);
        EXPECT_EQ(e.port, 0x3DA);
    }
    EXPECT_EQ(ev.back().value & 8, 0);
    // The reads that would find the bit unchanged cost no work.
    EXPECT_LE(ev.size(), 4u);
}

TEST_F(Display, SetModesThroughTheBios) {
    pc_test::trace(true);
    set_vga_mode();
    set_text_mode();
    std::vector<pc_test::Event> want = {{pc_test::Event::Int, 0x10, 0x0013}, {pc_test::Event::Int, 0x10, 0x0003}};
    EXPECT_EQ(pc_test::traced(), want);
}

// The outline's pixels, as a set of (x, y).
std::set<std::pair<int, int>> outline_of(const byte* s) {
    std::set<std::pair<int, int>> r;
    for (int i = 0; i < 64000; ++i)
        if (s[i]) r.insert({i % 320, i / 320});
    return r;
}

TEST_F(Display, RettangoloDrawsTheOutlineAndShowsIt) {
    screens();
    clrscreen(virtualscreen);
    rettangolo(10, 20, 10, 20, 5);
    EXPECT_EQ(outline_of(virtualscreen), (std::set<std::pair<int, int>>{{10, 20}}));
    EXPECT_EQ(physicalscreen[20 * 320 + 10], 5);

    clrscreen(virtualscreen);
    rettangolo(10, 20, 30, 40, 1);
    auto forward = outline_of(virtualscreen);
    EXPECT_EQ(forward.size(), std::size_t(2 * 21 + 2 * 19));
    EXPECT_FALSE(forward.count({20, 30}));  // the inside is left alone
    clrscreen(virtualscreen);
    rettangolo(30, 40, 10, 20, 1);
    EXPECT_EQ(outline_of(virtualscreen), forward);
    EXPECT_EQ(std::memcmp(physicalscreen, virtualscreen, 64000), 0);
}

}  // namespace
