// The effects: fire, rotation, davuz's fading trail and the palette fade,
// each beside the same work done the plain way (..._reference): a
// vectorised loop out of place, tables stepped along the row, an array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "davuz/davuz.h"
#include "engine/engine.h"

namespace {

void fire_screens() {
    bench::screens();
    std::mt19937 random(3);
    for (int i = 0; i < 65536; ++i) virtualscreen[i] = std::uint8_t(random());
}

void BM_move_firebasso(benchmark::State& s) {
    fire_screens();
    for (auto _ : s) {
        move_firebasso();
        benchmark::ClobberMemory();
    }
    s.counters["ns_per_pixel"] =
        benchmark::Counter(64000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_move_firebasso);

void BM_move_firealto(benchmark::State& s) {
    fire_screens();
    for (auto _ : s) {
        move_firealto();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_move_firealto);

// The same stencil from one buffer into another.
void BM_move_firebasso_reference(benchmark::State& s) {
    fire_screens();
    std::vector<std::uint8_t> out(64000);
    const std::uint8_t* __restrict f = virtualscreen;
    std::uint8_t* __restrict o = out.data();
    for (auto _ : s) {
        for (int x = 0; x < 64000; ++x) {
            unsigned sum = f[x + 1] + f[x + 319] + f[x + 320] + f[x + 321];
            std::uint8_t v = std::uint8_t(sum >> 2);
            o[x] = v > 0 && v < 128 ? std::uint8_t(v - 1) : v < 220 ? std::uint8_t(v + 1) : v;
        }
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_move_firebasso_reference);

void BM_RotateFullScreenImage(benchmark::State& s) {
    fire_screens();
    InitTables();
    for (auto _ : s) {
        RotateFullScreenImage(virtualscreen, tempscreen, 40, 63);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotateFullScreenImage);

// The sample position stepped along each row in fixed point.
void BM_RotateFullScreenImage_reference(benchmark::State& s) {
    fire_screens();
    InitTables();
    const std::int32_t c = cosTab[215], sn = sinTab[215], k = scaleTab[63];
    const std::int32_t du = c * k >> 10, dv = sn * k >> 10;
    for (auto _ : s) {
        for (int y = -100; y < 100; ++y) {
            std::int32_t u = -160 * du - (y * sn >> 10) * k, v = -160 * dv + (y * c >> 10) * k;
            std::uint8_t* row = tempscreen + (y + 100) * 320;
            for (int x = 0; x < 320; ++x, u += du, v += dv) {
                int xt = u >> 10, yt = v >> 10;
                if (unsigned(xt + 159) < 319u && unsigned(yt + 99) < 199u)
                    row[x] = virtualscreen[(yt + 100) * 320 + xt + 160];
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotateFullScreenImage_reference);

void BM_sfuma_davuz(benchmark::State& s) {
    fire_screens();
    enerate_fire_palette(firepall);
    for (auto _ : s) {
        sfuma_davuz();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_sfuma_davuz);

void BM_sfuma_davuz_reference(benchmark::State& s) {
    fire_screens();
    std::uint8_t* __restrict p = tempscreen;
    for (auto _ : s) {
        for (int i = 0; i < 64000; ++i) p[i] = std::uint8_t(p[i] - (p[i] != 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_sfuma_davuz_reference);

void BM_fade_out(benchmark::State& s) {
    bench::screens();
    std::vector<char> pal(768);
    for (auto _ : s) {
        for (int i = 0; i < 768; ++i) pal[std::size_t(i)] = char(i % 256);
        set_pal(pal.data());
        fade_out(0);
    }
}
BENCHMARK(BM_fade_out);

void BM_fade_out_reference(benchmark::State& s) {
    std::vector<std::int8_t> pal(768);
    for (auto _ : s) {
        for (int i = 0; i < 768; ++i) pal[std::size_t(i)] = std::int8_t(i % 64);
        for (int volte = 0; volte < 64; ++volte)
            for (auto& c : pal)
                if (c != 0) --c;
        benchmark::DoNotOptimize(pal.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_fade_out_reference);

}  // namespace
