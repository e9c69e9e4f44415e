/*
 * Scales in two passes: resize works out the taps for columns and rows, then scale blends each
 * source row across into across_ and blends pairs of those rows down into the destination. resize
 * must come before scale, which draws nothing while either side is 0.
 */
#include "pc/display/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t wb) {
    if (wb == 0) return a;
    const std::uint32_t wa = 256 - wb;
    // Red and blue share one multiply: they lie 16 bits apart, so each has 8 spare bits above it
    // for a weight of up to 256. The top byte is lost here; scale sets it.
    std::uint32_t rb = (((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 8) & 0xFF00FFu;
    std::uint32_t g = (((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb) >> 8) & 0x00FF00u;
    return rb | g;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int source, int dest) {
    const int k = std::max(1, dest / source);  // the whole-multiple step
    const int m = source * k;                  // its size
    std::vector<Tap> t(std::size_t(std::max(dest, 0)));
    for (int i = 0; i < dest; ++i) {
        // The linear step samples the blocks at the pixel's centre.
        double u = (i + 0.5) * m / dest - 0.5;
        u = std::clamp(u, 0.0, double(m - 1));
        int i0 = int(std::floor(u));
        int i1 = std::min(i0 + 1, m - 1);
        auto a = std::uint16_t(i0 / k), b = std::uint16_t(i1 / k);
        // From 320 to 800, k is 2 and m is 640: pixel 2 samples at 1.5, so source pixels 0 and 1
        // mix with weight 128.
        auto wb = std::uint16_t(std::lround((u - i0) * 256));
        // Within one block both samples are the same source pixel, so it is copied unblended and
        // stays sharp.
        if (a == b || wb == 0) t[std::size_t(i)] = {a, a, 0};
        else t[std::size_t(i)] = {a, b, std::min<std::uint16_t>(wb, 256)};
    }
    return t;
}

void SharpScaler::resize(int w, int h) {
    if (w == w_ && h == h_) return;
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    cols_ = taps(320, w_);
    rows_ = taps(200, h_);
    across_.assign(std::size_t(200) * std::size_t(w_), 0);
}

void SharpScaler::scale(const std::uint32_t* src, std::uint32_t* dst, int pitch) {
    if (w_ == 0 || h_ == 0) return;
    for (int y = 0; y < 200; ++y) {
        const std::uint32_t* s = src + std::size_t(y) * 320;
        std::uint32_t* d = &across_[std::size_t(y) * std::size_t(w_)];
        for (int x = 0; x < w_; ++x) {
            const Tap& t = cols_[std::size_t(x)];
            d[x] = blend(s[t.a], s[t.b], t.wb);
        }
    }
    for (int y = 0; y < h_; ++y) {
        const Tap& t = rows_[std::size_t(y)];
        const std::uint32_t* a = &across_[std::size_t(t.a) * std::size_t(w_)];
        const std::uint32_t* b = &across_[std::size_t(t.b) * std::size_t(w_)];
        std::uint32_t* d = dst + std::size_t(y) * std::size_t(pitch);
        if (t.wb == 0) {
            for (int x = 0; x < w_; ++x) d[x] = 0xFF000000u | a[x];
        } else {
            for (int x = 0; x < w_; ++x) d[x] = 0xFF000000u | blend(a[x], b[x], t.wb);
        }
    }
}
