#include "pc/display/crt_look.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The gap between two lines is a third of a row, centred where one row
// meets the next (half at the foot of a row, half at the head of the next, as the beam is
// brightest in the middle of its line); its light falls
// to 45 % for a dark colour, and bright colours fill much of it back (the
// bloom). The gain makes up for the light the lines and grille take.
constexpr double GAP = 1.0 / 3, DEPTH = 0.55, BLOOM = 0.6, GAIN = 1.18, GRILLE = 0.8;

}  // namespace

void CrtLook::resize(int w, int h, Layout layout) {
    const int bpp = layout == Layout::Xrgb32 ? 4 : 3;
    if (w == w_ && h == h_ && bytes_ == w * bpp) return;
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    bytes_ = w_ * bpp;
    const double k = h_ / 200.0;  // pixels a picture row
    active_ = k >= 2;
    rows_.assign(std::size_t(h_), Row{128, 0});
    mask_.assign(std::size_t(bytes_), 128);
    if (!active_) return;
    for (int y = 0; y < h_; ++y) {
        // How much of this pixel row lies in a gap, by area (a pixel row
        // may hold parts of two), so every picture row gets the same light
        // however the pixel rows fall on it.
        double in_gap = 0;
        for (int r = int(y / k) - 1; r <= int((y + 1) / k) + 1; ++r) {
            const double gap_start = (r + 1) * k - GAP * k / 2, gap_end = gap_start + GAP * k;
            in_gap += std::max(0.0, std::min(double(y + 1), gap_end) - std::max(double(y), gap_start));
        }
        in_gap = std::min(in_gap, 1.0);
        const double beam = GAIN * (1 - DEPTH * in_gap), bloom = GAIN * DEPTH * BLOOM * in_gap;
        rows_[std::size_t(y)] = {std::uint16_t(std::lround(beam * 128)), std::uint16_t(std::lround(bloom * 128))};
    }
    if (w_ < 3 * 320) return;  // no room for a grille
    // Column x lights red, green or blue in turn; the other two are dimmed,
    // and all three raised so that the grille takes no light on the whole.
    // It comes in by degrees from 3 pixels a column to 4.5, so that no size
    // is darker or lighter than the one beside it.
    const double strength = std::min(1.0, (w_ - 3 * 320) / (1.5 * 320));
    const double dim = 1 - (1 - GRILLE) * strength, raise = 3 / (1 + 2 * dim);
    const int red = layout == Layout::Xrgb32 ? 2 : 0, blue = layout == Layout::Xrgb32 ? 0 : 2;
    for (int x = 0; x < w_; ++x) {
        const int lit = x % 3 == 0 ? red : x % 3 == 1 ? 1 : blue;
        for (int c = 0; c < 3; ++c)
            mask_[std::size_t(x) * std::size_t(bpp) + std::size_t(c)] =
                std::uint16_t(std::lround((c == lit ? 1 : dim) * raise * 128));
    }
}

namespace {

// One byte: its own weight and its square's, 128 being 1. All in 16 bits:
// c * a <= 255 * 174 and square * b <= 254 * 57, their sum < 65536.
inline std::uint8_t lit(std::uint8_t c8, std::uint16_t mask, std::uint16_t beam, std::uint16_t bloom) {
    const std::uint16_t c = c8;
    const std::uint16_t a = std::uint16_t((mask * beam) >> 7), b = std::uint16_t((mask * bloom) >> 7);
    const std::uint16_t square = std::uint16_t((c * c) >> 8);
    const std::uint16_t v = std::uint16_t((c * a + square * b) >> 7);
    return std::uint8_t(v > 255 ? 255 : v);
}

#if defined(__SSE2__)
// Sixteen bytes at once, the same arithmetic in 16-bit lanes (SSE2 is in
// every x86-64); packus saturates to 255 as the portable code does.
inline __m128i lit16(__m128i c, __m128i mask, __m128i beam, __m128i bloom) {
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(mask, beam), 7);
    const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(mask, bloom), 7);
    const __m128i square = _mm_srli_epi16(_mm_mullo_epi16(c, c), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(square, b)), 7);
}
#endif

}  // namespace

void CrtLook::apply_portable(std::uint8_t* pixels, std::ptrdiff_t pitch) const {
    if (!active_) return;
    for (int y = 0; y < h_; ++y) {
        std::uint8_t* p = pixels + std::ptrdiff_t(y) * pitch;
        const Row r = rows_[std::size_t(y)];
        for (int i = 0; i < bytes_; ++i) p[i] = lit(p[i], mask_[std::size_t(i)], r.beam, r.bloom);
    }
}

void CrtLook::apply(std::uint8_t* pixels, std::ptrdiff_t pitch) const {
#if defined(__SSE2__)
    if (!active_) return;
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < h_; ++y) {
        std::uint8_t* p = pixels + std::ptrdiff_t(y) * pitch;
        const Row r = rows_[std::size_t(y)];
        const __m128i beam = _mm_set1_epi16(short(r.beam)), bloom = _mm_set1_epi16(short(r.bloom));
        int i = 0;
        for (; i + 16 <= bytes_; i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&mask_[std::size_t(i)]));
            const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&mask_[std::size_t(i) + 8]));
            const __m128i lo = lit16(_mm_unpacklo_epi8(c, zero), m0, beam, bloom);
            const __m128i hi = lit16(_mm_unpackhi_epi8(c, zero), m1, beam, bloom);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
        }
        for (; i < bytes_; ++i) p[i] = lit(p[i], mask_[std::size_t(i)], r.beam, r.bloom);
    }
#else
    apply_portable(pixels, pitch);
#endif
}

std::vector<std::uint8_t> crt_rgb(const Frame& frame, int width, int height) {
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* c = frame.colour(x * Frame::W / width, y * Frame::H / height);
            std::uint8_t* d = &out[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
        }
    CrtLook look;
    look.resize(width, height, CrtLook::Layout::Rgb24);
    look.apply(out.data(), std::ptrdiff_t(width) * 3);
    return out;
}
