// The effects: fire, rotation, davuz's fading trail and the palette fade,
// each beside the same work done the plain way (..._reference): a
// vectorised loop out of place, tables stepped along the row, an array.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <immintrin.h>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "davuz/davuz.h"
#include "engine/engine.h"
#include "kernels/vector_paths.h"
#include "pc/testing.h"

namespace {

void fire_screens() {
    bench::screens();
    std::mt19937 random(3);
    for (int i = 0; i < 65536; ++i) virtualscreen[i] = std::uint8_t(random());
}

// Each path the CPU has, by its number (0 portable, 1 SSE2, 2 AVX2, 3 AVX-512).
void each_path(benchmark::internal::Benchmark* b) {
    for (int p = 0; p <= int(best_vector_path()); ++p) b->Arg(p);
}

bool on_path(benchmark::State& s) {
    const auto p = VectorPath(s.range(0));
    use_vector_path(p);
    s.SetLabel(vector_path_name(p));
    return vector_path() == p;
}

void BM_move_firebasso(benchmark::State& s) {
    fire_screens();
    if (!on_path(s)) return s.SkipWithError("not on this CPU");
    for (auto _ : s) {
        move_firebasso();
        benchmark::ClobberMemory();
    }
    use_vector_path(best_vector_path());
    s.counters["ns_per_pixel"] =
        benchmark::Counter(64000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_move_firebasso)->Apply(each_path);

void BM_move_firealto(benchmark::State& s) {
    fire_screens();
    if (!on_path(s)) return s.SkipWithError("not on this CPU");
    for (auto _ : s) {
        move_firealto();
        benchmark::ClobberMemory();
    }
    use_vector_path(best_vector_path());
}
BENCHMARK(BM_move_firealto)->Apply(each_path);

// The same stencil from one buffer into another, written for the widest
// vectors by hand (the compiler's own loop was 7x slower than this), on two
// pictures in turn so that nothing is learnt from one; checked against the
// project's pass once, byte for byte.
__attribute__((target("avx2"), aligned(64))) void fire_reference_avx2(const std::uint8_t* f, std::uint8_t* o) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
    const __m256i top = _mm256_set1_epi8(127), hot = _mm256_set1_epi8(char(219));
    for (int x = 0; x < 64000; x += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + 1));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + 319));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + 320));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + 321));
        __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                      _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
        __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                                      _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
        __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
        __m256i cool = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v));
        __m256i heat = _mm256_andnot_si256(cool, _mm256_cmpeq_epi8(_mm256_min_epu8(v, hot), v));
        v = _mm256_sub_epi8(v, _mm256_and_si256(cool, one));
        v = _mm256_add_epi8(v, _mm256_and_si256(heat, one));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), v);
    }
}

// The same on AVX-512, 64 bytes a step, the compares as mask registers.
__attribute__((target("avx512f,avx512bw"), aligned(64))) void fire_reference_avx512(const std::uint8_t* f,
                                                                                    std::uint8_t* o) {
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi8(1);
    const __m512i top = _mm512_set1_epi8(127), hot = _mm512_set1_epi8(char(219));
    for (int x = 0; x < 64000; x += 64) {
        __m512i a = _mm512_loadu_si512(f + x + 1), b = _mm512_loadu_si512(f + x + 319);
        __m512i c = _mm512_loadu_si512(f + x + 320), d = _mm512_loadu_si512(f + x + 321);
        __m512i lo = _mm512_add_epi16(_mm512_add_epi16(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero)),
                                      _mm512_add_epi16(_mm512_unpacklo_epi8(c, zero), _mm512_unpacklo_epi8(d, zero)));
        __m512i hi = _mm512_add_epi16(_mm512_add_epi16(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero)),
                                      _mm512_add_epi16(_mm512_unpackhi_epi8(c, zero), _mm512_unpackhi_epi8(d, zero)));
        __m512i v = _mm512_packus_epi16(_mm512_srli_epi16(lo, 2), _mm512_srli_epi16(hi, 2));
        const __mmask64 cool = _mm512_test_epi8_mask(v, v) & _mm512_cmple_epu8_mask(v, top);
        const __mmask64 heat = ~cool & _mm512_cmple_epu8_mask(v, hot);
        v = _mm512_mask_sub_epi8(v, cool, v, one);
        v = _mm512_mask_add_epi8(v, heat, v, one);
        _mm512_storeu_si512(o + x, v);
    }
}

void fire_reference(const std::uint8_t* f, std::uint8_t* o) {
    static const bool wide = __builtin_cpu_supports("avx512bw");
    if (wide) fire_reference_avx512(f, o);
    else fire_reference_avx2(f, o);
}

void BM_move_firebasso_reference(benchmark::State& s) {
    fire_screens();
    std::vector<std::uint8_t> in[2] = {std::vector<std::uint8_t>(65536), std::vector<std::uint8_t>(65536)};
    std::mt19937 random(11);
    for (auto& v : in)
        for (auto& b : v) b = std::uint8_t(random());
    std::vector<std::uint8_t> out(64000 + 64);
    // The check: the reference computes what move_firebasso leaves (no row
    // of it reads a byte the pass has already changed, out of place).
    std::memcpy(virtualscreen, in[0].data(), 65536);
    fire_reference(in[0].data(), out.data());
    move_firebasso();
    if (std::memcmp(out.data(), virtualscreen, 64000) != 0) return s.SkipWithError("the reference differs");
    int turn = 0;
    for (auto _ : s) {
        fire_reference(in[turn ^= 1].data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_move_firebasso_reference);

void BM_RotateFullScreenImage(benchmark::State& s) {
    fire_screens();
    InitTables();
    if (!on_path(s)) return s.SkipWithError("not on this CPU");
    // Angles and scales varied, as a program turns and zooms.
    int i = 0;
    for (auto _ : s) {
        RotateFullScreenImage(virtualscreen, tempscreen, std::int16_t((i * 37) & 255),
                              std::int16_t(40 + (i * 13) % 60));
        ++i;
        benchmark::ClobberMemory();
    }
    use_vector_path(best_vector_path());
}
BENCHMARK(BM_RotateFullScreenImage)->Apply(each_path);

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

// The exact rotation, written for AVX-512 by hand another way: each column's
// products with the cosine and the sine worked out once a picture (they do
// not change from row to row), so a step of 16 samples has two multiplies
// left, not four; the same 16-bit truncation, range mask, gather of the word
// that ends at each sample and masked store.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw,avx512vl"))) void rotate_reference_avx512(const std::uint8_t* image,
                                                                                  std::uint8_t* screen, int angle,
                                                                                  int scale) {
    const int turn = 255 - (angle & 255);
    const std::int32_t c = cosTab[turn], sn = sinTab[turn], k = scaleTab[scale];
    alignas(64) std::int32_t xc[320], xs[320];
    for (int x = -160; x < 160; ++x) {
        xc[x + 160] = (x * c) >> 10;
        xs[x + 160] = (x * sn) >> 10;
    }
    const __m512i kv = _mm512_set1_epi32(k), w320 = _mm512_set1_epi32(320);
    const __m512i lo_x = _mm512_set1_epi32(-160), hi_x = _mm512_set1_epi32(160);
    const __m512i lo_y = _mm512_set1_epi32(-100), hi_y = _mm512_set1_epi32(100);
    const __m512i off = _mm512_set1_epi32(100 * 320 + 160 - 3), low16 = _mm512_set1_epi32(0xFFFF);
    for (int y = -100; y < 100; ++y) {
        const __m512i ys = _mm512_set1_epi32(std::int16_t((y * sn) >> 10));
        const __m512i yc = _mm512_set1_epi32(std::int16_t((y * c) >> 10));
        std::uint8_t* out = screen + std::uint16_t(yTab[y + 100]);
        for (int x = 0; x < 320; x += 16) {
            __m512i xt = _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(_mm512_load_si512(xc + x), ys), kv), 10);
            __m512i yt = _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_add_epi32(_mm512_load_si512(xs + x), yc), kv), 10);
            xt = _mm512_srai_epi32(_mm512_slli_epi32(xt, 16), 16);
            yt = _mm512_srai_epi32(_mm512_slli_epi32(yt, 16), 16);
            const __mmask16 in = _mm512_cmpgt_epi32_mask(xt, lo_x) & _mm512_cmpgt_epi32_mask(hi_x, xt) &
                                 _mm512_cmpgt_epi32_mask(yt, lo_y) & _mm512_cmpgt_epi32_mask(hi_y, yt);
            if (!in) continue;
            const __m512i at =
                _mm512_and_si512(_mm512_add_epi32(_mm512_mullo_epi32(yt, w320), _mm512_add_epi32(xt, off)), low16);
            const __m512i got = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, at, image, 1);
            _mm_mask_storeu_epi8(out + x, in, _mm512_cvtepi32_epi8(_mm512_srli_epi32(got, 24)));
        }
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Checked against the project's rotation for every angle and the scales the
// benchmark takes, then timed over the same angles and scales.
void BM_RotateFullScreenImage_reference_avx512(benchmark::State& s) {
    if (best_vector_path() < VectorPath::Avx512) return s.SkipWithError("no AVX-512 on this CPU");
    fire_screens();
    InitTables();
    std::vector<std::uint8_t> want(65536), got(65536);
    for (int angle = 0; angle < 256; ++angle)
        for (int scale = 40; scale < 100; scale += 13) {
            std::memset(want.data(), 0, 65536);
            std::memset(got.data(), 0, 65536);
            RotateFullScreenImage(virtualscreen, want.data(), std::int16_t(angle), std::int16_t(scale));
            rotate_reference_avx512(virtualscreen, got.data(), angle, scale);
            if (want != got) return s.SkipWithError("the reference differs");
        }
    int i = 0;
    for (auto _ : s) {
        rotate_reference_avx512(virtualscreen, tempscreen, (i * 37) & 255, 40 + (i * 13) % 60);
        ++i;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotateFullScreenImage_reference_avx512);

void BM_sfuma_davuz(benchmark::State& s) {
    fire_screens();
    enerate_fire_palette(firepall);
    for (auto _ : s) {
        sfuma_davuz();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_sfuma_davuz);

// (The references with a loop begin at a cache line: where a build put a
// loop across two lines, it took up to 1.6 times as long, the project's as
// well as theirs.)
// The trail without the PC: the fade of 64000 bytes by hand on the widest
// vectors (AVX-512, else AVX2), the ring of 511 entries turned by one, and
// the first 256 of them copied as the DAC would take them. Checked against
// sfuma_davuz once: the same screen, and the same colours in the DAC.
__attribute__((target("avx512f,avx512bw"), aligned(64))) void trail_fade_avx512(std::uint8_t* p) {
    const __m512i one = _mm512_set1_epi8(1);
    for (int i = 0; i < 64000; i += 64) _mm512_storeu_si512(p + i, _mm512_subs_epu8(_mm512_loadu_si512(p + i), one));
}
__attribute__((target("avx2"), aligned(64))) void trail_fade_avx2(std::uint8_t* p) {
    const __m256i one = _mm256_set1_epi8(1);
    for (int i = 0; i < 64000; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(at, _mm256_subs_epu8(_mm256_loadu_si256(at), one));
    }
}
void trail_reference(std::uint8_t* screen, PAL* ring, PAL* dac) {
    static const bool wide = __builtin_cpu_supports("avx512bw");
    if (wide) trail_fade_avx512(screen);
    else trail_fade_avx2(screen);
    const PAL kept = ring[1];
    std::memmove(ring + 1, ring + 2, 510 * sizeof(PAL));
    ring[511] = kept;
    std::memcpy(dac, ring, 256 * sizeof(PAL));
}

void BM_sfuma_davuz_reference(benchmark::State& s) {
    fire_screens();
    enerate_fire_palette(firepall);
    std::vector<PAL> ring(firepall, firepall + 1536), dac(256);
    std::memcpy(physicalscreen, virtualscreen, 65536);  // random bytes, to fade
    // Aligned as display memory is, so that no vector straddles two lines more than there.
    alignas(64) static std::uint8_t screen[65536];
    std::memcpy(screen, physicalscreen, 65536);
    trail_reference(screen, ring.data(), dac.data());
    sfuma_davuz();
    bool same = std::memcmp(screen, physicalscreen, 64000) == 0;
    for (int k = 0; k < 256; ++k) {
        const auto e = pc_test::dac(k);
        same = same && e.r == dac[std::size_t(k)].r && e.g == dac[std::size_t(k)].g && e.b == dac[std::size_t(k)].b;
    }
    if (!same) return s.SkipWithError("the reference differs");
    for (auto _ : s) {
        trail_reference(screen, ring.data(), dac.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_sfuma_davuz_reference);

// The palette each fade starts from, put back the same way in both: a copy
// of a ready one into the DAC or the array (a loop making it took a tenth
// of the fade, and set_pal's 1,280 port calls 80 ns).
struct FadeStart {
    alignas(64) std::uint8_t pal[768];
    FadeStart() {
        for (int i = 0; i < 768; ++i) pal[i] = std::uint8_t(i % 64);
    }
};
const FadeStart fade_start;

void BM_fade_out(benchmark::State& s) {
    bench::screens();
    for (auto _ : s) {
        pc_test::load_dac(fade_start.pal);
        fade_out(0);
    }
}
BENCHMARK(BM_fade_out);

// The fade's arithmetic on a 768-byte array, by hand on the widest vectors:
// 64 steps of a saturating decrement.
__attribute__((target("avx2"), aligned(64))) void fade_reference_avx2(std::uint8_t* pal) {
    const __m256i one = _mm256_set1_epi8(1);
    for (int volte = 0; volte < 64; ++volte)
#pragma GCC unroll 24
        for (int i = 0; i < 768; i += 32) {
            auto* at = reinterpret_cast<__m256i*>(pal + i);
            _mm256_storeu_si256(at, _mm256_subs_epu8(_mm256_loadu_si256(at), one));
            benchmark::ClobberMemory();  // each step stored, as a DAC's would be
        }
}

__attribute__((target("avx512f,avx512bw"), aligned(64))) void fade_reference_avx512(std::uint8_t* pal) {
    const __m512i one = _mm512_set1_epi8(1);
    for (int volte = 0; volte < 64; ++volte)
        for (int i = 0; i < 768; i += 64) {
            _mm512_storeu_si512(pal + i, _mm512_subs_epu8(_mm512_loadu_si512(pal + i), one));
            benchmark::ClobberMemory();
        }
}

void BM_fade_out_reference(benchmark::State& s) {
    // Aligned as the DAC is, so that no vector straddles two lines.
    alignas(64) static std::array<std::uint8_t, 768> pal;
    static const bool wide = __builtin_cpu_supports("avx512bw");
    // Both end black from the same start, byte for byte.
    bench::screens();
    pc_test::load_dac(fade_start.pal);
    fade_out(0);
    std::memcpy(pal.data(), fade_start.pal, 768);
    if (wide) fade_reference_avx512(pal.data());
    else fade_reference_avx2(pal.data());
    for (int k = 0; k < 256; ++k) {
        const auto e = pc_test::dac(k);
        if (e.r != pal[std::size_t(3 * k)] || e.g != pal[std::size_t(3 * k + 1)] || e.b != pal[std::size_t(3 * k + 2)])
            return s.SkipWithError("the reference differs");
    }
    for (auto _ : s) {
        std::memcpy(pal.data(), fade_start.pal, 768);
        if (wide) fade_reference_avx512(pal.data());
        else fade_reference_avx2(pal.data());
        benchmark::DoNotOptimize(pal.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_fade_out_reference);

}  // namespace
