// Rectangle blits between screens. Positions are 16-bit offsets that wrap
// within the 64 KiB window; each row is copied left to right in rising
// addresses, so an overlapping copy inside one buffer repeats bytes exactly
// as a byte-at-a-time forward copy does.
#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "engine/engine.h"
#include "kernels/vector_paths.h"

namespace {

// Forward copy of n bytes; memmove gives the same result unless the
// destination starts inside the source run.
inline void forward_copy(byte* d, const byte* s, std::uint32_t n) {
    if (d > s && d < s + n) {
        for (std::uint32_t i = 0; i < n; ++i) d[i] = s[i];
    } else {
        std::memmove(d, s, n);
    }
}

#ifdef __SSE2__
// Rows of a transparent copy whose source and destination are apart: 32
// bytes at a time where the processor has AVX2 (asked once), else 16, and
// the rest of each row a byte at a time.
__attribute__((target("avx2"))) inline __m256i skipping32(const byte* d, const byte* s, __m256i pattern) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    __m256i keep = _mm256_cmpeq_epi8(sv, pattern);  // where the destination stays
    return _mm256_blendv_epi8(sv, dv, keep);
}

// A row's vectors, then (where `Half`) one of 16 bytes, then the rest a byte
// at a time: stores that never overlap, so a later load of these bytes is
// never held up. The width picks the loop: one without the half step is
// shorter per row (the sprites' 33 bytes: a tenth), one with it does 16
// of up to 31 last bytes at once.
template <bool Half>
__attribute__((target("avx2"), noinline)) void rows_skipping_avx2(byte* d, const byte* s, int w, int h, byte skip) {
    const __m256i pattern = _mm256_set1_epi8(char(skip));
    for (int row = 0; row < h; ++row, d += 320, s += 320) {
        int i = 0;
        for (; i + 32 <= w; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), skipping32(d + i, s + i, pattern));
        if (Half) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i keep = _mm_cmpeq_epi8(sv, _mm256_castsi256_si128(pattern));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_blendv_epi8(sv, dv, keep));
            i += 16;
        }
        for (; i < w; ++i)
            if (s[i] != skip) d[i] = s[i];
    }
}

[[gnu::noinline]] void rows_skipping_sse2(byte* d, const byte* s, std::uint32_t w, std::uint32_t h, byte skip) {
    const __m128i pattern = _mm_set1_epi8(char(skip));
    auto at = [&](const byte* dd, const byte* ss) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ss));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dd));
        __m128i keep = _mm_cmpeq_epi8(sv, pattern);
        return _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
    };
    for (std::uint32_t row = 0; row < h; ++row, d += 320, s += 320) {
        std::uint32_t i = 0;
        for (; i + 16 <= w; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), at(d + i, s + i));
        for (; i < w; ++i)
            if (s[i] != skip) d[i] = s[i];
    }
}

// 64 bytes a step with the mask registers: the source's bytes that are not
// `skip` stored, the others never written (nor read); a row's last bytes by
// a masked load and store, which touch nothing outside the mask.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void rows_skipping_avx512(byte* d, const byte* s, std::uint32_t w,
                                                                               std::uint32_t h, byte skip) {
    const __m512i pattern = _mm512_set1_epi8(char(skip));
    const __mmask64 tail = w % 64 ? (~0ull) >> (64 - w % 64) : 0;
    for (std::uint32_t row = 0; row < h; ++row, d += 320, s += 320) {
        std::uint32_t i = 0;
        for (; i + 64 <= w; i += 64) {
            const __m512i sv = _mm512_loadu_si512(s + i);
            _mm512_mask_storeu_epi8(d + i, _mm512_cmpneq_epi8_mask(sv, pattern), sv);
        }
        if (tail) {
            const __m512i sv = _mm512_maskz_loadu_epi8(tail, s + i);
            _mm512_mask_storeu_epi8(d + i, tail & _mm512_cmpneq_epi8_mask(sv, pattern), sv);
        }
    }
}
#endif

inline void forward_copy_skipping(byte* d, const byte* s, std::uint32_t n, byte skip) {
    std::uint32_t i = 0;
    if (d + n <= s || s + n <= d) {
        // Apart: eight bytes at a time, each source byte kept where it is not `skip`.
        constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const std::uint64_t pattern = ones * skip;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t sv, dv;
            std::memcpy(&sv, s + i, 8);
            std::memcpy(&dv, d + i, 8);
            std::uint64_t x = sv ^ pattern;                                 // 0 where the byte is `skip`
            std::uint64_t nonzero = (((x & ~highs) + ~highs) | x) & highs;  // high bit of each byte != 0
            std::uint64_t keep = (nonzero >> 7) * 0xFF;
            dv = (sv & keep) | (dv & ~keep);
            std::memcpy(d + i, &dv, 8);
        }
    }
    for (; i < n; ++i) {
        byte v = s[i];
        if (v != skip) d[i] = v;
    }
}

// Out of line, as the vector paths are: the common case's checks before
// them then need few registers.
[[gnu::noinline]] void rows_skipping(byte* to, const byte* from, std::uint32_t w, std::uint32_t h, byte skip) {
    for (std::uint32_t row = 0; row < h; ++row)
        forward_copy_skipping(to + std::size_t(row) * 320, from + std::size_t(row) * 320, w, skip);
}

// The common case, done row by row without looking at each row's ends: no
// position wraps and the rectangles' bytes do not meet.
template <bool Transparent>
bool fast_blit(byte* dest, const byte* src, std::uint32_t w, std::uint32_t h, std::uint16_t s, std::uint16_t d,
               byte skip) {
    const std::uint32_t span = (h - 1) * 320 + w;
    if (s + span > 65536u || d + span > 65536u) return false;
    byte* to = dest + d;
    const byte* from = src + s;
    if (!(to + span <= from || from + span <= to)) return false;
    if (!Transparent) {
        if (w == 320) std::memcpy(to, from, span);
        else
            for (std::uint32_t row = 0; row < h; ++row)
                std::memcpy(to + std::size_t(row) * 320, from + std::size_t(row) * 320, w);
        return true;
    }
#ifdef __SSE2__
    switch (vector_path()) {
    case VectorPath::Avx512:
        if (w >= 16) return rows_skipping_avx512(to, from, w, h, skip), true;
        [[fallthrough]];
    case VectorPath::Avx2:
        if (w >= 32) {
            if (w % 32 >= 16) rows_skipping_avx2<true>(to, from, int(w), int(h), skip);
            else rows_skipping_avx2<false>(to, from, int(w), int(h), skip);
            return true;
        }
        [[fallthrough]];
    case VectorPath::Sse2:
        if (w >= 16) return rows_skipping_sse2(to, from, w, h, skip), true;
        break;
    case VectorPath::Portable: break;
    }
#endif
    rows_skipping(to, from, w, h, skip);
    return true;
}

// The general case: stretches up to where a position wraps or the row ends.
// Out of line, so that the common case above is not weighed down by it.
template <bool Transparent>
[[gnu::noinline]] void blit_wrapping(byte* dest, const byte* src, std::uint32_t remaining, std::uint16_t s,
                                     std::uint16_t d, byte skip) {
    std::uint16_t pw = 0;
    while (remaining > 0) {
        if (pw == width) {
            pw = 0;
            s = std::uint16_t(s + 320 - width);
            d = std::uint16_t(d + 320 - width);
        }
        // The longest stretch in which neither position wraps and the row goes on.
        std::uint32_t run = std::min<std::uint32_t>({remaining, std::uint32_t(width - pw), 65536u - s, 65536u - d});
        if (Transparent) forward_copy_skipping(dest + d, src + s, run, skip);
        else forward_copy(dest + d, src + s, run);
        pw = std::uint16_t(pw + run);
        s = std::uint16_t(s + run);
        d = std::uint16_t(d + run);
        remaining -= run;
    }
}

template <bool Transparent>
void blit(byte* dest, const byte* src, std::int16_t w, std::int16_t h, std::int16_t x, std::int16_t y,
          std::int16_t xdest, std::int16_t ydest, byte skip) {
    width = std::uint16_t(w);
    height = std::uint16_t(h);
    const std::uint16_t s = std::uint16_t(y * 320 + x);
    const std::uint16_t d = std::uint16_t(ydest * 320 + xdest);
    // The product in 16 bits, as the machine formed it (never a signed
    // overflow); the common case is the one where it did not wrap, nor is 0.
    const std::uint32_t area = std::uint32_t(width) * std::uint32_t(height);
    if (area - 1 < 0xFFFFu && fast_blit<Transparent>(dest, src, width, height, s, d, skip)) return;
    blit_wrapping<Transparent>(dest, src, std::uint16_t(area), s, d, skip);
}

}  // namespace

void copyimm(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x, std::int16_t y,
             std::int16_t xdest, std::int16_t ydest) {
    blit<false>(destscreen, srcscreen, w, h, x, y, xdest, ydest, 0);
}

void copyimmtrasp(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x,
                  std::int16_t y, std::int16_t xdest, std::int16_t ydest, std::int8_t coltrasp) {
    blit<true>(destscreen, srcscreen, w, h, x, y, xdest, ydest, byte(coltrasp));
}
