#include "kernels/saturate.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "kernels/vector_paths.h"

namespace {

// Each path returns how many bytes it did; the rest go one by one. AVX-512
// does them all, the last ones masked (a fade's 768 bytes are twelve steps).
#ifdef __SSE2__
__attribute__((target("avx512f,avx512bw"))) std::size_t decrement_avx512(std::uint8_t* b, std::size_t n) {
    const __m512i one = _mm512_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(b + i, _mm512_subs_epu8(_mm512_loadu_si512(b + i), one));
    if (i < n) {
        const __mmask64 tail = (~0ull) >> (64 - (n - i));
        _mm512_mask_storeu_epi8(b + i, tail, _mm512_subs_epu8(_mm512_maskz_loadu_epi8(tail, b + i), one));
    }
    return n;
}

__attribute__((target("avx2"))) std::size_t decrement_avx2(std::uint8_t* b, std::size_t n) {
    const __m256i one = _mm256_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(b + i);
        _mm256_storeu_si256(at, _mm256_subs_epu8(_mm256_loadu_si256(at), one));
    }
    return i;
}

std::size_t decrement_sse2(std::uint8_t* b, std::size_t n) {
    const __m128i one = _mm_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(b + i);
        _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), one));
    }
    return i;
}
#endif

}  // namespace

void decrement_to_zero(std::uint8_t* b, std::size_t n) {
    std::size_t i = 0;  // the bytes done on vectors
#ifdef __SSE2__
    switch (vector_path()) {
    case VectorPath::Avx512: i = decrement_avx512(b, n); break;
    case VectorPath::Avx2: i = decrement_avx2(b, n); break;
    case VectorPath::Sse2: i = decrement_sse2(b, n); break;
    case VectorPath::Portable: break;
    }
#endif
    for (; i < n; ++i) b[i] = std::uint8_t(b[i] - (b[i] != 0));
}
