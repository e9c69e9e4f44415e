#include "davuz/davuz.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "engine/vector_paths.h"

PAL firepall[1536] = {};

void enerate_fire_palette(PAL* pal) {
    std::int8_t r = 0, g = 0, b = 0;
    int col = 0;
    auto up = [](std::int8_t& c) {
        if (c < 63) ++c;
    };
    auto down = [](std::int8_t& c) {
        if (c > 0) --c;
    };
    for (int segment = 1; segment <= 8; ++segment)
        for (int i = 0; i < 64; ++i) {
            pal[col++] = {r, g, b};
            bool even = i % 2 == 0;
            // clang-format off
            switch (segment) {
            case 1: up(r); up(g); up(b); break;                        // black to white
            case 2: down(b); break;                                    // to yellow
            case 3: down(r); down(g); if (even) up(b); break;          // to dark blue
            case 4: up(g); if (even) down(b); break;                   // to green
            case 5: if (even) up(r); down(g); break;                   // to dark red
            case 6: if (even) up(r); if (even) up(b); break;           // to purple
            case 7: if (even) up(b); if (even) up(g); down(r); break;  // to blue
            case 8: down(b); if (even) down(g); break;                 // to black
            }
            // clang-format on
        }
}

void rotpal(PAL* pal, std::int16_t first, std::int16_t last) {
    PAL kept = pal[first];
    for (int k = first; k < last; ++k) pal[k] = pal[k + 1];
    pal[last] = kept;
    set_palette(pal);
}

namespace {

// Each of the `n` bytes one less, down to 0: a saturating subtraction on the
// widest vectors the engine's vector path allows, the last bytes masked
// (AVX-512) or one by one.
#ifdef __SSE2__
__attribute__((target("avx512f,avx512bw"))) std::uint32_t fade_avx512(byte* p, std::uint32_t n) {
    const __m512i one = _mm512_set1_epi8(1);
    std::uint32_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(p + i, _mm512_subs_epu8(_mm512_loadu_si512(p + i), one));
    if (i < n) {
        const __mmask64 tail = (~0ull) >> (64 - (n - i));
        _mm512_mask_storeu_epi8(p + i, tail, _mm512_subs_epu8(_mm512_maskz_loadu_epi8(tail, p + i), one));
    }
    return n;
}

__attribute__((target("avx2"))) std::uint32_t fade_avx2(byte* p, std::uint32_t n) {
    const __m256i one = _mm256_set1_epi8(1);
    std::uint32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(at, _mm256_subs_epu8(_mm256_loadu_si256(at), one));
    }
    return i;
}

std::uint32_t fade_sse2(byte* p, std::uint32_t n) {
    const __m128i one = _mm_set1_epi8(1);
    std::uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), one));
    }
    return i;
}
#endif

void fade(byte* p, std::uint32_t n) {
    std::uint32_t i = 0;  // the bytes done on vectors
#ifdef __SSE2__
    switch (vector_path()) {
    case VectorPath::Avx512: i = fade_avx512(p, n); break;
    case VectorPath::Avx2: i = fade_avx2(p, n); break;
    case VectorPath::Sse2: i = fade_sse2(p, n); break;
    case VectorPath::Portable: break;
    }
#endif
    for (; i < n; ++i) p[i] = byte(p[i] - (p[i] != 0));
}

}  // namespace

void sfuma_davuz() {
    fade(physicalscreen, SCREEN_SIZE);
    rotpal(firepall, 1, 511);
}
