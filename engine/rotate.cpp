// Rotation and scaling of a full-screen picture with fixed-point tables
// (1024 is 1.0). Screen offsets are 16-bit and wrap, as everywhere.
#include <cassert>
#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "engine/engine.h"
#include "kernels/vector_paths.h"

std::int32_t cosTab[256] = {};
std::int32_t sinTab[256] = {};
std::int16_t yTab[200] = {};
std::int32_t scaleTab[1010] = {};

void InitTables() {
    for (int i = 0; i < 256; ++i) {
        double a = i * 0.02453125;  // 3.14 / 128: a little short of a full turn in 256 steps
        cosTab[i] = std::int32_t(std::cos(a) * 1024);
        sinTab[i] = std::int32_t(std::sin(a) * 1024);
    }
    // 320 x i in an int: from row 103 on it passes 32767 and reads negative,
    // which is why offsets are taken as unsigned 16-bit where they are used.
    for (int i = 0; i < 200; ++i) yTab[i] = std::int16_t(std::uint16_t(320 * i));
    float scale = 0.015625f;
    for (int i = 0; i < 1010; ++i) {
        scaleTab[i] = std::int32_t(scale * 1024);
        scale += 0.015625f;
    }
}

namespace {

// One row of the picture, the portable way: each sample exactly where the
// 16-bit arithmetic puts it.
void rotate_row(const byte* image, byte* screen, std::int32_t y, std::int32_t c, std::int32_t s, std::int32_t k,
                std::int32_t first) {
    const std::int16_t ys = std::int16_t((y * s) >> 10);
    const std::int16_t yc = std::int16_t((y * c) >> 10);
    const std::uint16_t row = std::uint16_t(yTab[y + 100]);
    for (std::int32_t x = first; x < 160; ++x) {
        const std::int16_t xT = std::int16_t(((((x * c) >> 10) - ys) * k) >> 10);
        const std::int16_t yT = std::int16_t(((((x * s) >> 10) + yc) * k) >> 10);
        if (xT > -160 && xT < 160 && yT > -100 && yT < 100) {
            std::uint16_t from = std::uint16_t(std::uint16_t(yTab[yT + 100]) + xT + 160);
            screen[std::uint16_t(row + x + 160)] = image[from];
        }
    }
}

#ifdef __SSE2__
// Each column's products with the cosine and the sine, the same for every
// row: worked out once a picture, they leave two multiplies a step.
struct ColumnProducts {
    alignas(64) std::int32_t xc[320];
    alignas(64) std::int32_t xs[320];
    ColumnProducts(std::int32_t c, std::int32_t s) {
        for (std::int32_t x = -160; x < 160; ++x) {
            xc[x + 160] = (x * c) >> 10;
            xs[x + 160] = (x * s) >> 10;
        }
    }
};

// Eight samples a step: the same products and the same 16-bit truncation in
// 32-bit lanes, a range mask, a gather of the word that ends at each sample
// (so nothing past the sample is read: a picture of 64000 bytes is enough),
// and only the lanes in range stored.
__attribute__((target("avx2"))) void rotate_avx2(const byte* image, byte* screen, std::int32_t c, std::int32_t s,
                                                 std::int32_t k) {
    const ColumnProducts columns(c, s);
    const __m256i kv = _mm256_set1_epi32(k);
    const __m256i lo_x = _mm256_set1_epi32(-160), hi_x = _mm256_set1_epi32(160);
    const __m256i lo_y = _mm256_set1_epi32(-100), hi_y = _mm256_set1_epi32(100);
    const __m256i w320 = _mm256_set1_epi32(320), off = _mm256_set1_epi32(100 * 320 + 160 - 3);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    // The top byte of each 32-bit lane, packed into the lane's first four bytes.
    const __m256i tops = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7, 11, 15,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const int* base = reinterpret_cast<const int*>(image);
    for (std::int32_t y = -100; y < 100; ++y) {
        const __m256i ys = _mm256_set1_epi32(std::int16_t((y * s) >> 10));
        const __m256i yc = _mm256_set1_epi32(std::int16_t((y * c) >> 10));
        byte* out = screen + std::uint16_t(yTab[y + 100]);
        for (std::int32_t x = -160; x < 160; x += 8) {
            const __m256i xc = _mm256_load_si256(reinterpret_cast<const __m256i*>(columns.xc + (x + 160)));
            const __m256i xs = _mm256_load_si256(reinterpret_cast<const __m256i*>(columns.xs + (x + 160)));
            __m256i xt = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(xc, ys), kv), 10);
            __m256i yt = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_add_epi32(xs, yc), kv), 10);
            xt = _mm256_srai_epi32(_mm256_slli_epi32(xt, 16), 16);  // as a 16-bit value
            yt = _mm256_srai_epi32(_mm256_slli_epi32(yt, 16), 16);
            const __m256i in =
                _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(xt, lo_x), _mm256_cmpgt_epi32(hi_x, xt)),
                                 _mm256_and_si256(_mm256_cmpgt_epi32(yt, lo_y), _mm256_cmpgt_epi32(hi_y, yt)));
            if (_mm256_testz_si256(in, in)) continue;
            // The sample's 16-bit position, less 3: the word read ends at the sample.
            const __m256i at =
                _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(yt, w320), _mm256_add_epi32(xt, off)), low16);
            const __m256i got = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, in, 1);
            const __m256i bytes = _mm256_shuffle_epi8(got, tops), keep = _mm256_shuffle_epi8(in, tops);
            const __m128i b8 = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
            const __m128i m8 = _mm_unpacklo_epi32(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
            byte* to = out + (x + 160);
            const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_blendv_epi8(old, b8, m8));
        }
    }
}

// Sixteen a step, with the mask registers: a masked gather and a masked store.
// (GCC 12's own AVX-512 header warns of its undefined-register idiom.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw,avx512vl"))) void rotate_avx512(const byte* image, byte* screen, std::int32_t c,
                                                                        std::int32_t s, std::int32_t k) {
    const ColumnProducts columns(c, s);
    const __m512i kv = _mm512_set1_epi32(k);
    const __m512i lo_x = _mm512_set1_epi32(-160), hi_x = _mm512_set1_epi32(160);
    const __m512i lo_y = _mm512_set1_epi32(-100), hi_y = _mm512_set1_epi32(100);
    const __m512i w320 = _mm512_set1_epi32(320), off = _mm512_set1_epi32(100 * 320 + 160 - 3);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    for (std::int32_t y = -100; y < 100; ++y) {
        const __m512i ys = _mm512_set1_epi32(std::int16_t((y * s) >> 10));
        const __m512i yc = _mm512_set1_epi32(std::int16_t((y * c) >> 10));
        byte* out = screen + std::uint16_t(yTab[y + 100]);
        for (std::int32_t x = -160; x < 160; x += 16) {
            const __m512i xc = _mm512_load_si512(columns.xc + (x + 160));
            const __m512i xs = _mm512_load_si512(columns.xs + (x + 160));
            __m512i xt = _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(xc, ys), kv), 10);
            __m512i yt = _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_add_epi32(xs, yc), kv), 10);
            xt = _mm512_srai_epi32(_mm512_slli_epi32(xt, 16), 16);
            yt = _mm512_srai_epi32(_mm512_slli_epi32(yt, 16), 16);
            const __mmask16 in = _mm512_cmpgt_epi32_mask(xt, lo_x) & _mm512_cmpgt_epi32_mask(hi_x, xt) &
                                 _mm512_cmpgt_epi32_mask(yt, lo_y) & _mm512_cmpgt_epi32_mask(hi_y, yt);
            if (!in) continue;
            const __m512i at =
                _mm512_and_si512(_mm512_add_epi32(_mm512_mullo_epi32(yt, w320), _mm512_add_epi32(xt, off)), low16);
            const __m512i got = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, at, image, 1);
            _mm_mask_storeu_epi8(out + (x + 160), in, _mm512_cvtepi32_epi8(_mm512_srli_epi32(got, 24)));
        }
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

void RotateFullScreenImage(const byte* image, byte* screen, std::int16_t angle, std::int16_t scale) {
    // The caller keeps to the tables; outside them the angle goes round the
    // circle and the scale stops at its ends, rather than reading past them.
    assert(angle >= 0 && angle <= 255 && "RotateFullScreenImage: angle outside 0-255");
    assert(scale >= 0 && scale <= 1009 && "RotateFullScreenImage: scale outside 0-1009");
    const int turn = 255 - (angle & 255);
    const int step = scale < 0 ? 0 : scale > 1009 ? 1009 : scale;
    const std::int32_t c = cosTab[turn], s = sinTab[turn];
    const std::int32_t k = scaleTab[step];
#ifdef __SSE2__
    // The wide paths take all of a row's samples before storing any: only for
    // a picture and a screen that do not share bytes (the portable sweep may
    // read what it has just written).
    const auto a = reinterpret_cast<std::uintptr_t>(image), b = reinterpret_cast<std::uintptr_t>(screen);
    const bool apart = a + 65536 <= b || b + 65536 <= a;
    if (apart && vector_path() == VectorPath::Avx512) return rotate_avx512(image, screen, c, s, k);
    if (apart && vector_path() == VectorPath::Avx2) return rotate_avx2(image, screen, c, s, k);
#endif
    for (std::int32_t y = -100; y < 100; ++y) rotate_row(image, screen, y, c, s, k, -160);
}
