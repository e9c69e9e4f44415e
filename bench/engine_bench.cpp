// Speed of the whole-screen operations and the blits, against a plain byte
// loop doing the same work.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "pc/testing.h"

namespace {

// Resets the machine and builds the screens on the first call only; later calls return at once, so
// the benchmarks share one source picture in virtualscreen and use tempscreen as destination,
// whichever runs first.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    pc_test::reset();
    create_screen(2);
    // Every seventh byte is 0, the colour the transparent copies skip, so they meet a regular mix
    // of kept and skipped pixels.
    for (int i = 0; i < 65536; ++i) virtualscreen[i] = std::uint8_t(i % 7);
}

void BM_clrscreen(benchmark::State& s) {
    setup();
    for (auto _ : s) {
        clrscreen(tempscreen);
        // Makes the stores count as observed, so the compiler can't drop or merge the repeated
        // work.
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(std::int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_clrscreen);

void BM_copyscr(benchmark::State& s) {
    setup();
    for (auto _ : s) {
        copyscr(tempscreen, virtualscreen);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(std::int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_copyscr);

void BM_copyimm_band(benchmark::State& s) {
    setup();
    for (auto _ : s) {
        // Rows 58 to 199, since 58 + 142 = 200.
        copyimm(tempscreen, virtualscreen, 320, 142, 0, 58, 0, 58);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(std::int64_t(s.iterations()) * 320 * 142);
}
BENCHMARK(BM_copyimm_band);

void BM_copyimmtrasp_band(benchmark::State& s) {
    setup();
    for (auto _ : s) {
        copyimmtrasp(tempscreen, virtualscreen, 320, 142, 0, 58, 0, 58, 0);
        benchmark::ClobberMemory();
    }
    // Counts skipped pixels too, which keeps the rate comparable with the opaque copies.
    s.SetBytesProcessed(std::int64_t(s.iterations()) * 320 * 142);
}
BENCHMARK(BM_copyimmtrasp_band);

void BM_copyimmtrasp_ball(benchmark::State& s) {
    setup();
    for (auto _ : s) {
        copyimmtrasp(tempscreen, virtualscreen, 33, 33, 34, 0, 150, 80, 0);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(std::int64_t(s.iterations()) * 33 * 33);
}
BENCHMARK(BM_copyimmtrasp_ball);

// The plain byte loop the blits must not be slower than.
void BM_byte_loop_band(benchmark::State& s) {
    setup();
    for (auto _ : s) {
        // 16-bit offsets suffice: 18560 + 45440 = 64000, so neither wraps.
        std::uint16_t src = 58 * 320, dst = 58 * 320;
        for (int i = 0; i < 320 * 142; ++i) tempscreen[dst++] = virtualscreen[src++];
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(std::int64_t(s.iterations()) * 320 * 142);
}
BENCHMARK(BM_byte_loop_band);

}  // namespace
