// The fire: heat values in virtualscreen that double as palette indices. Two
// seed rows live in the window's tail, at offsets 64000-64639.
#include "engine/engine.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif
#include "kernels/vector_paths.h"
#include "pc/pc.h"

PAL firepal[256] = {};

void generate_fire_palette(PAL* pal) {
    pal[0] = {0, 0, 0};
    for (int n = 1; n <= 127; ++n) pal[n] = {std::int8_t(n / 2), 0, 0};
    for (int n = 128; n <= 191; ++n) pal[n] = {63, std::int8_t(n - 128), 0};
    for (int n = 192; n <= 254; ++n) pal[n] = {63, 63, std::int8_t(n - 192)};
    pal[255] = {63, 63, 63};
}

void update_last_lines() {
    byte* f = virtualscreen;
    for (int x = 0; x < X_SIZE; ++x) {
        f[std::uint16_t(SCREEN_SIZE + x)] = byte(pc_rand() % 256);
        f[std::uint16_t(SCREEN_SIZE + X_SIZE + x)] = byte(pc_rand() % 100 + 1);
    }
}

namespace {

// One heat value from the four it is the mean of.
inline byte next_heat(unsigned sum, std::int8_t heat, std::int8_t cool, std::uint8_t max) {
    byte v = byte(sum >> 2);
    if (v > 0 && v < max) v = byte(v - cool);
    else if (v < 220) v = byte(v + heat);
    return v;
}

#ifdef __SSE2__
// 16 values at a time, from x = 0 while no position wraps; returns where it
// stopped. Each value is worked out from bytes above it or to its right, all
// loaded before its 16 are stored, and no later step reads a byte an earlier
// one stored: the result is the in-place sweep's. The wider paths below are
// the same, 32 and 64 at a time.
std::uint32_t fire_sse2(byte* f, std::uint32_t n, std::uint32_t row, std::int8_t heat, std::int8_t cool,
                        std::uint8_t max) {
    if (row < 1 || n + row + 1 > 65536u) return 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i below_max = _mm_set1_epi8(char(max ? max - 1 : 0)), below_220 = _mm_set1_epi8(char(219));
    const __m128i cooling = _mm_set1_epi8(char(cool)), heating = _mm_set1_epi8(char(heat));
    std::uint32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        auto load = [&](std::uint32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + at)); };
        __m128i a = load(x + 1), b = load(x + row - 1), c = load(x + row), d = load(x + row + 1);
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
        __m128i v = _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
        // v > 0 and v < max: cooled; else v < 220: heated; else as it is.
        __m128i cool_here = _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(_mm_min_epu8(v, below_max), v));
        if (max == 0) cool_here = zero;
        __m128i heat_here = _mm_andnot_si128(cool_here, _mm_cmpeq_epi8(_mm_min_epu8(v, below_220), v));
        __m128i r = _mm_or_si128(_mm_and_si128(cool_here, _mm_sub_epi8(v, cooling)), _mm_andnot_si128(cool_here, v));
        r = _mm_or_si128(_mm_and_si128(heat_here, _mm_add_epi8(v, heating)), _mm_andnot_si128(heat_here, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + x), r);
    }
    return x;
}

__attribute__((target("avx2"))) std::uint32_t fire_avx2(byte* f, std::uint32_t n, std::uint32_t row, std::int8_t heat,
                                                        std::int8_t cool, std::uint8_t max) {
    if (row < 1 || n + row + 1 > 65536u) return 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i below_max = _mm256_set1_epi8(char(max ? max - 1 : 0)), below_220 = _mm256_set1_epi8(char(219));
    const __m256i cooling = _mm256_set1_epi8(char(cool)), heating = _mm256_set1_epi8(char(heat));
    std::uint32_t x = 0;
    for (; x + 32 <= n; x += 32) {
        // (No lambda: it would not share the function's target.)
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + 1));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + row - 1));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + row));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x + row + 1));
        // Unpacking and packing both work within 128-bit lanes: the order comes back.
        __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                      _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
        __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                                      _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
        __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
        __m256i cool_here =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(_mm256_min_epu8(v, below_max), v));
        if (max == 0) cool_here = zero;
        __m256i heat_here = _mm256_andnot_si256(cool_here, _mm256_cmpeq_epi8(_mm256_min_epu8(v, below_220), v));
        __m256i r = _mm256_blendv_epi8(v, _mm256_sub_epi8(v, cooling), cool_here);
        r = _mm256_blendv_epi8(r, _mm256_add_epi8(v, heating), heat_here);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(f + x), r);
    }
    return x;
}

__attribute__((target("avx512f,avx512bw"))) std::uint32_t fire_avx512(byte* f, std::uint32_t n, std::uint32_t row,
                                                                      std::int8_t heat, std::int8_t cool,
                                                                      std::uint8_t max) {
    if (row < 1 || n + row + 1 > 65536u) return 0;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi8(char(max)), hot = _mm512_set1_epi8(char(220));
    const __m512i cooling = _mm512_set1_epi8(char(cool)), heating = _mm512_set1_epi8(char(heat));
    std::uint32_t x = 0;
    for (; x + 64 <= n; x += 64) {
        __m512i a = _mm512_loadu_si512(f + x + 1), b = _mm512_loadu_si512(f + x + row - 1);
        __m512i c = _mm512_loadu_si512(f + x + row), d = _mm512_loadu_si512(f + x + row + 1);
        __m512i lo = _mm512_add_epi16(_mm512_add_epi16(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero)),
                                      _mm512_add_epi16(_mm512_unpacklo_epi8(c, zero), _mm512_unpacklo_epi8(d, zero)));
        __m512i hi = _mm512_add_epi16(_mm512_add_epi16(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero)),
                                      _mm512_add_epi16(_mm512_unpackhi_epi8(c, zero), _mm512_unpackhi_epi8(d, zero)));
        __m512i v = _mm512_packus_epi16(_mm512_srli_epi16(lo, 2), _mm512_srli_epi16(hi, 2));
        // v > 0 and v < max: cooled; else v < 220: heated; else as it is.
        const __mmask64 cool_here = _mm512_test_epi8_mask(v, v) & _mm512_cmplt_epu8_mask(v, top);
        const __mmask64 heat_here = ~cool_here & _mm512_cmplt_epu8_mask(v, hot);
        __m512i r = _mm512_mask_sub_epi8(v, cool_here, v, cooling);
        r = _mm512_mask_add_epi8(r, heat_here, v, heating);
        _mm512_storeu_si512(f + x, r);
    }
    return x;
}
#endif

// Every byte a pass reads lies above the one it writes, so the sweep works
// in place in increasing order.
template <bool High>
void fire_pass() {
    byte* f = virtualscreen;
    const std::uint16_t row = std::uint16_t(X_SIZE);
    const std::int8_t heat = FIRE_HEIGHT;
    const std::int8_t cool = High ? std::int8_t(FIRE_HEIGHT >> 2) : FIRE_HEIGHT;
    const std::uint8_t max = MAX_HEIGHT;
    const std::uint16_t n = SCREEN_SIZE;
    std::uint32_t start = 0;
#ifdef __SSE2__
    switch (vector_path()) {
    case VectorPath::Avx512: start = fire_avx512(f, n, row, heat, cool, max); break;
    case VectorPath::Avx2: start = fire_avx2(f, n, row, heat, cool, max); break;
    case VectorPath::Sse2: start = fire_sse2(f, n, row, heat, cool, max); break;
    case VectorPath::Portable: break;
    }
#endif
    for (std::uint16_t x = std::uint16_t(start); x < n; ++x) {
        std::uint16_t sum = std::uint16_t(f[std::uint16_t(x + 1)] + f[std::uint16_t(x + row - 1)] +
                                          f[std::uint16_t(x + row)] + f[std::uint16_t(x + row + 1)]);
        f[x] = next_heat(sum, heat, cool, max);
    }
}

}  // namespace

void move_firebasso() { fire_pass<false>(); }
void move_firealto() { fire_pass<true>(); }
