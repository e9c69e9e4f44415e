// The whole-screen operations and the blits, each beside the plain memset or
// memcpy of the same bytes (benchmarks named ..._reference); the transparent
// copies beside a blend that reads the destination too, as they must.
#include <benchmark/benchmark.h>
#include <immintrin.h>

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

// (Each at the start of a cache line, as its time moved with where a build
// put its loop.)
// `h` rows of `w` bytes (320 apart) from `from` over `to`, but for those of
// colour 0, by hand on the widest vectors: AVX-512, 64 a step, the source and
// a masked store of the bytes that are not 0 (the destination is not even
// read), a row's last bytes masked; AVX2, 32 a step, the source, the
// destination, a compare and a blend, the last ones one by one.
__attribute__((target("avx512f,avx512bw,avx512vl"), aligned(64))) void blend_reference_avx512(std::uint8_t* to,
                                                                                              const std::uint8_t* from,
                                                                                              int w, int h,
                                                                                              int stride) {
    const __mmask64 tail = w % 64 ? (~0ull) >> (64 - w % 64) : 0;
    for (int row = 0; row < h; ++row, to += stride, from += stride) {
        int i = 0;
        for (; i + 64 <= w; i += 64) {
            const __m512i f = _mm512_loadu_si512(from + i);
            _mm512_mask_storeu_epi8(to + i, _mm512_test_epi8_mask(f, f), f);
        }
        if (tail) {
            const __m512i f = _mm512_maskz_loadu_epi8(tail, from + i);
            _mm512_mask_storeu_epi8(to + i, _mm512_test_epi8_mask(f, f), f);
        }
    }
}

__attribute__((target("avx2"), aligned(64))) void blend_reference_avx2(std::uint8_t* to, const std::uint8_t* from,
                                                                       int w, int h, int stride) {
    const __m256i see_through = _mm256_setzero_si256();
    for (int row = 0; row < h; ++row, to += stride, from += stride) {
        int i = 0;
        for (; i + 32 <= w; i += 32) {
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                                _mm256_blendv_epi8(f, t, _mm256_cmpeq_epi8(f, see_through)));
        }
        for (; i < w; ++i)
            if (from[i] != 0) to[i] = from[i];
    }
}

const bool wide_blend = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");

void blend_reference(std::uint8_t* to, const std::uint8_t* from, int w, int h, int stride = 320) {
    if (wide_blend) blend_reference_avx512(to, from, w, h, stride);
    else blend_reference_avx2(to, from, w, h, stride);
}

// The reference's picture against copyimmtrasp's, once, on a destination of noise.
bool blend_matches(int w, int h, int x, int y, int xdest, int ydest) {
    std::vector<std::uint8_t> want(65536), got(65536);
    std::mt19937 random(5);
    for (auto& b : want) b = std::uint8_t(random());
    got = want;
    copyimmtrasp(want.data(), virtualscreen, std::int16_t(w), std::int16_t(h), std::int16_t(x), std::int16_t(y),
                 std::int16_t(xdest), std::int16_t(ydest), 0);
    blend_reference(got.data() + ydest * 320 + xdest, virtualscreen + y * 320 + x, w, h);
    return want == got;
}

void BM_copyimmtrasp_band_reference(benchmark::State& s) {
    half_transparent();
    if (!__builtin_cpu_supports("avx2")) return s.SkipWithError("no AVX2 on this CPU");
    if (!blend_matches(320, 142, 0, 58, 0, 58)) return s.SkipWithError("the reference differs");
    for (auto _ : s) {
        blend_reference(tempscreen + 58 * 320, virtualscreen + 58 * 320, 320 * 142, 1);  // the rows lie end to end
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
    if (!__builtin_cpu_supports("avx2")) return s.SkipWithError("no AVX2 on this CPU");
    if (!blend_matches(33, 33, 34, 0, 150, 80)) return s.SkipWithError("the reference differs");
    for (auto _ : s) {
        blend_reference(tempscreen + 80 * 320 + 150, virtualscreen + 34, 33, 33);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copyimmtrasp_sprite_reference);

}  // namespace
