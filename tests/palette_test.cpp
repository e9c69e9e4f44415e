// Palette entries through the DAC ports, in their fixed order.
#include <cstring>
#include <string>
#include <vector>

#include "kernels/vector_paths.h"
#include "tests/run_program.h"
#include "tests/support.h"

namespace {

using P = std::pair<std::uint16_t, std::uint16_t>;
class Palette : public EngineTest {};

TEST_F(Palette, ChangeAndReadGoThroughMaskIndexAndData) {
    pc_test::trace(true);
    change_pal(-1, 1, 2, 3);  // -1 is entry 255
    std::int8_t r, g, b;
    read_pal(-1, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
    auto ev = pc_test::traced();
    using E = pc_test::Event;
    std::vector<E> want = {{E::Out, 0x3C6, 0xFF}, {E::Out, 0x3C8, 255},  {E::Out, 0x3C9, 1},   {E::Out, 0x3C9, 2},
                           {E::Out, 0x3C9, 3},    {E::Out, 0x3C6, 0xFF}, {E::Out, 0x3C7, 255}, {E::In, 0x3C9, 1},
                           {E::In, 0x3C9, 2},     {E::In, 0x3C9, 3}};
    EXPECT_EQ(ev, want);
}

TEST_F(Palette, SetPalDividesFileFormByFourEntryByEntry) {
    char buf[768] = {};
    const std::uint8_t comps[] = {255, 128, 3};
    std::memcpy(buf + 3 * 9, comps, 3);
    pc_test::trace(true);
    set_pal(buf);
    auto e = pc_test::dac(9);
    EXPECT_EQ((std::vector<int>{e.r, e.g, e.b}), (std::vector<int>{63, 32, 0}));
    auto o = outs(pc_test::traced());
    ASSERT_EQ(o.size(), 256u * 5);
    // Mask and index again before every entry.
    EXPECT_EQ(o[9 * 5 + 0], P(0x3C6, 0xFF));
    EXPECT_EQ(o[9 * 5 + 1], P(0x3C8, 9));
    EXPECT_EQ(o[9 * 5 + 2], P(0x3C9, 63));
    EXPECT_EQ(o[255 * 5 + 1], P(0x3C8, 255));
}

TEST_F(Palette, SetPaletteSendsComponentsUnchanged) {
    PAL pal[256] = {};
    pal[7] = {63, 0, 0};
    pal[200] = {1, 2, 3};
    set_palette(pal);
    std::int8_t r, g, b;
    read_pal(7, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{63, 0, 0}));
    read_pal(-56, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
}

// The state the PC is in: clock, retraces, DAC and its registers, and what
// the last retrace showed.
struct PcState {
    std::uint64_t now, frames;
    std::string registers;
    std::vector<int> dac;
    std::vector<std::uint8_t> shown;
    bool operator==(const PcState&) const = default;
};

PcState state() {
    PcState s{pc_test::now(), pc_test::frames(), pc_test::dac_registers(), {}, {}};
    for (int i = 0; i < 256; ++i) {
        auto e = pc_test::dac(i);
        s.dac.insert(s.dac.end(), {e.r, e.g, e.b});
    }
    if (s.frames) {
        const Frame& f = pc_test::last_frame();
        s.shown.assign(f.rgb.begin(), f.rgb.end());
        s.shown.push_back(std::uint8_t(f.number));
    }
    return s;
}

TEST_F(Palette, TheBulkPathEndsWhereTheCallsOneByOneEnd) {
    // A machine in mode 13h with a palette and the clock at `start`, then the
    // work done in bulk, or as the port calls it stands for, one by one.
    auto run = [](std::uint64_t start, int what, bool bulk) {
        pc_test::reset();
        pc_regs r{};
        r.ax = 0x13;
        int86(0x10, &r, &r);
        std::uint8_t rgb[768];
        for (int i = 0; i < 768; ++i) rgb[i] = std::uint8_t((i * 7 + what) % 64);
        for (int i = 0; i < 256; ++i)
            change_pal(std::int8_t(i), std::int8_t(rgb[3 * i]), std::int8_t(rgb[3 * i + 1]),
                       std::int8_t(rgb[3 * i + 2]));
        pc_test::advance_to(start);
        // 0: a palette written, 1: a step of a fade, 2: a few entries round
        // the end, 3: a fade's steps one after another, round the DAC, 4: a
        // whole fade to black (eighteen retraces within it), 5: the same
        // with tracing begun at a retrace in the middle.
        const std::uint8_t first = what == 2 ? 250 : what == 3 ? 5 : 0;
        const int count = what == 2 ? 17 : what == 3 ? 600 : what >= 4 ? 64 * 256 : 256;
        const std::uint64_t traced_from = pc_test::frames() + 9;
        if (what == 5)
            pc_test::on_retrace([traced_from](std::uint64_t frame) {
                if (frame == traced_from) pc_test::trace(true);
            });
        for (int i = 0; i < 768; ++i) rgb[i] = std::uint8_t(63 - i % 61);
        if (what == 1 || what >= 3) {
            if (bulk) pc_dac_fade_entries(first, count);
            else
                for (int k = 0; k < count; ++k) {
                    std::int8_t cr, cg, cb;
                    read_pal(std::int8_t(first + k), &cr, &cg, &cb);
                    change_pal(std::int8_t(first + k), std::int8_t(cr - (cr != 0)), std::int8_t(cg - (cg != 0)),
                               std::int8_t(cb - (cb != 0)));
                }
        } else if (bulk) {
            pc_dac_write_entries(first, rgb, count);
        } else {
            for (int k = 0; k < count; ++k)
                change_pal(std::int8_t(first + k), std::int8_t(rgb[3 * k]), std::int8_t(rgb[3 * k + 1]),
                           std::int8_t(rgb[3 * k + 2]));
        }
        const PcState after = state();
        const std::vector<pc_test::Event> traced = pc_test::traced();
        pc_test::on_retrace(nullptr);
        pc_test::trace(false);
        return std::pair(after, traced);
    };
    // Stopping points: the retrace falls due at every call of the run (and
    // before and after it), at three phases within a call's 40 dots.
    int points = 0;
    for (int what : {0, 1, 2, 3, 4, 5})
        for (int calls = -3; calls <= (what >= 4   ? 30
                                       : what == 3 ? 6003
                                       : what == 1 ? 2563
                                                   : 1283);
             calls += (what == 2   ? 1
                       : what >= 4 ? 11
                       : what == 3 ? 7
                                   : 3))
            for (std::uint64_t phase : {0u, 1u, 39u}) {
                const std::uint64_t start = 3 * pc_test::FRAME_DOTS - std::uint64_t(calls + 3) * pc_test::CALL_DOTS -
                                            phase + 3 * pc_test::CALL_DOTS;
                const auto bulk = run(start, what, true);
                ASSERT_EQ(bulk, run(start, what, false))
                    << "work " << what << ", the retrace " << calls << " calls in, phase " << phase;
                ASSERT_EQ(bulk.second.empty(), what != 5);
                ++points;
            }
    EXPECT_GT(points, 4000);
}

TEST_F(Palette, AFadesVisitsAreTheSameOnEveryVectorPath) {
    // Runs that end within the DAC, wrap round it, go round it once or many
    // times, and a whole fade to black.
    const std::pair<int, int> runs[] = {{0, 1},   {0, 256},   {250, 17},  {1, 255},
                                        {5, 600}, {200, 300}, {0, 16384}, {77, 9000}};
    std::vector<std::vector<int>> want;
    for (int path = 0; path <= int(best_vector_path()); ++path) {
        use_vector_path(VectorPath(path));
        for (std::size_t r = 0; r < std::size(runs); ++r) {
            for (int i = 0; i < 256; ++i)
                change_pal(std::int8_t(i), std::int8_t(i % 64), std::int8_t(63 - i % 50), std::int8_t(i / 4));
            pc_dac_fade_entries(std::uint8_t(runs[r].first), runs[r].second);
            std::vector<int> dac;
            for (int i = 0; i < 256; ++i)
                dac.insert(dac.end(), {pc_test::dac(i).r, pc_test::dac(i).g, pc_test::dac(i).b});
            if (path == 0) want.push_back(dac);
            EXPECT_EQ(dac, want[r]) << vector_path_name(VectorPath(path)) << ", " << runs[r].second << " from "
                                    << runs[r].first;
        }
    }
    use_vector_path(best_vector_path());
    say_vector_paths_checked("the DAC's fade");
}

// The same runs on the real clock and on the virtual one, in bulk and call
// by call: the DAC and its registers after each run are the same in all
// four, wherever the retraces fell (on the real clock, the bulk path takes
// the calls it can at once between the looks at the host's clock).
TEST(PaletteOnBothClocks, BulkAndCallsEndTheSame) {
    std::string first;
    for (const char* clock : {"virtual", "real"})
        for (const char* way : {"bulk", "calls"}) {
            ProgramRun r =
                run_program(PALETTE_PROBE, testing::TempDir(), {std::string("TREDICI_CLOCK=") + clock}, "", {way});
            ASSERT_EQ(r.status, 0) << clock << ", " << way << ": " << r.err;
            ASSERT_GT(r.out.size(), 3000u);
            if (first.empty()) first = r.out;
            EXPECT_TRUE(r.out == first) << clock << ", " << way << " ended otherwise than virtual, bulk";
        }
}

}  // namespace
