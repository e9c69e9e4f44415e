#include "kernels/saturate.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "kernels/vector_paths.h"

namespace {

// The entry each of the DAC's bytes belongs to, less 128: as a signed
// byte, an entry's distance from another compares with one signed compare.
struct EntryOf {
    alignas(64) std::uint8_t of[768];
    constexpr EntryOf() : of() {
        for (int i = 0; i < 768; ++i) of[i] = std::uint8_t(i / 3 ^ 0x80);
    }
};
constexpr EntryOf ENTRY_OF;

// Each path returns how many bytes it did; the rest go one by one. AVX-512
// does them all, the last ones masked (a fade's 768 bytes are twelve steps).
#ifdef __SSE2__
__attribute__((target("avx512f,avx512bw"))) std::size_t subtract_avx512(std::uint8_t* b, std::size_t n,
                                                                        std::uint8_t k) {
    const __m512i by = _mm512_set1_epi8(char(k));
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(b + i, _mm512_subs_epu8(_mm512_loadu_si512(b + i), by));
    if (i < n) {
        const __mmask64 tail = (~0ull) >> (64 - (n - i));
        _mm512_mask_storeu_epi8(b + i, tail, _mm512_subs_epu8(_mm512_maskz_loadu_epi8(tail, b + i), by));
    }
    return n;
}

// At the start of a cache line: where the build put the loop across two,
// the trail's fade of the screen took 1.6 times as long.
__attribute__((target("avx2"), aligned(64))) std::size_t subtract_avx2(std::uint8_t* b, std::size_t n, std::uint8_t k) {
    const __m256i by = _mm256_set1_epi8(char(k));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(b + i);
        _mm256_storeu_si256(at, _mm256_subs_epu8(_mm256_loadu_si256(at), by));
    }
    return i;
}

std::size_t subtract_sse2(std::uint8_t* b, std::size_t n, std::uint8_t k) {
    const __m128i by = _mm_set1_epi8(char(k));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(b + i);
        _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), by));
    }
    return i;
}

// The visits of each byte's entry: `base`, plus one where the entry lies
// within `rest` of `first` (its distance from it, in bytes' wrapping
// arithmetic, below `rest`; both less 128, a signed compare).
__attribute__((target("avx2"))) void visits_avx2(std::uint8_t* dac, std::uint8_t first, std::uint8_t base, int rest) {
    const __m256i from = _mm256_set1_epi8(char(first)), below = _mm256_set1_epi8(char(rest ^ 0x80)),
                  k = _mm256_set1_epi8(char(base));
    // Unrolled: as a loop its speed depended on where the build put it.
#pragma GCC unroll 24
    for (int i = 0; i < 768; i += 32) {
        const __m256i d = _mm256_sub_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(ENTRY_OF.of + i)), from);
        __m256i by = k;
        // The comparison's all-ones bytes are -1: subtracted, one more visit.
        if (rest > 0) by = _mm256_sub_epi8(by, _mm256_cmpgt_epi8(below, d));
        auto* at = reinterpret_cast<__m256i*>(dac + i);
        _mm256_storeu_si256(at, _mm256_subs_epu8(_mm256_loadu_si256(at), by));
    }
}

void visits_sse2(std::uint8_t* dac, std::uint8_t first, std::uint8_t base, int rest) {
    const __m128i from = _mm_set1_epi8(char(first)), below = _mm_set1_epi8(char(rest ^ 0x80)),
                  k = _mm_set1_epi8(char(base));
    for (int i = 0; i < 768; i += 16) {
        const __m128i d = _mm_sub_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(ENTRY_OF.of + i)), from);
        __m128i by = k;
        if (rest > 0) by = _mm_sub_epi8(by, _mm_cmpgt_epi8(below, d));
        auto* at = reinterpret_cast<__m128i*>(dac + i);
        _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), by));
    }
}
#endif

}  // namespace

void subtract_to_zero(std::uint8_t* b, std::size_t n, std::uint8_t k) {
    std::size_t i = 0;  // the bytes done on vectors
#ifdef __SSE2__
    switch (vector_path()) {
    case VectorPath::Avx512: i = subtract_avx512(b, n, k); break;
    case VectorPath::Avx2: i = subtract_avx2(b, n, k); break;
    case VectorPath::Sse2: i = subtract_sse2(b, n, k); break;
    case VectorPath::Portable: break;
    }
#endif
    for (; i < n; ++i) b[i] = std::uint8_t(b[i] > k ? b[i] - k : 0);
}

void subtract_visits(std::uint8_t* dac, std::uint8_t first, int rounds, int rest) {
    // Components are 6-bit: 64 visits leave 0, and the sums stay within a byte.
    const std::uint8_t base = std::uint8_t(rounds < 64 ? rounds : 64);
#ifdef __SSE2__
    switch (vector_path()) {
    case VectorPath::Avx512:  // at 768 bytes, 256-bit steps do as well
    case VectorPath::Avx2: return visits_avx2(dac, first, base, rest);
    case VectorPath::Sse2: return visits_sse2(dac, first, base, rest);
    case VectorPath::Portable: break;
    }
#endif
    for (int i = 0; i < 768; ++i) {
        const int k = base + (std::uint8_t((ENTRY_OF.of[i] ^ 0x80) - first) < rest ? 1 : 0);
        dac[i] = std::uint8_t(dac[i] > k ? dac[i] - k : 0);
    }
}
