// The whole-screen operations and the blits, each beside the plain memset or
// memcpy of the same bytes (benchmarks named ..._reference).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "engine/engine.h"

namespace {

void BM_clrscreen(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        clrscreen(tempscreen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_clrscreen);

void BM_clrscreen_reference(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        std::memset(tempscreen, 0, 64000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_clrscreen_reference);

void BM_copyscr(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        copyscr(tempscreen, virtualscreen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyscr);

void BM_copyscr_reference(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        std::memcpy(tempscreen, virtualscreen, 64000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyscr_reference);

// razir's background band: 320 x 142 from row 58.
void BM_copyimm_band(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        copyimm(tempscreen, virtualscreen, 320, 142, 0, 58, 0, 58);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimm_band);

void BM_copyimm_band_reference(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        std::memcpy(tempscreen + 58 * 320, virtualscreen + 58 * 320, 320 * 142);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimm_band_reference);

// Half of the source is the transparent colour, at random.
void half_transparent() {
    bench::screens();
    std::mt19937 random(7);
    for (int i = 0; i < 65536; ++i) virtualscreen[i] = random() % 2 ? std::uint8_t(1 + random() % 255) : 0;
}

void BM_copyimmtrasp_band(benchmark::State& s) {
    half_transparent();
    for (auto _ : s) {
        copyimmtrasp(tempscreen, virtualscreen, 320, 142, 0, 58, 0, 58, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimmtrasp_band);

void BM_copyimmtrasp_band_reference(benchmark::State& s) {
    half_transparent();
    for (auto _ : s) {
        std::memcpy(tempscreen + 58 * 320, virtualscreen + 58 * 320, 320 * 142);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimmtrasp_band_reference);

// A ball: 33 x 33 from the sprite sheet onto the screen.
void BM_copyimmtrasp_sprite(benchmark::State& s) {
    half_transparent();
    for (auto _ : s) {
        copyimmtrasp(tempscreen, virtualscreen, 33, 33, 34, 0, 150, 80, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimmtrasp_sprite);

void BM_copyimmtrasp_sprite_reference(benchmark::State& s) {
    half_transparent();
    for (auto _ : s) {
        for (int row = 0; row < 33; ++row)
            std::memcpy(tempscreen + (80 + row) * 320 + 150, virtualscreen + row * 320 + 34, 33);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimmtrasp_sprite_reference);

}  // namespace
