#include "tools/fit_screen.h"

#include <algorithm>

namespace pictures {

namespace {

// Resamples n source samples to m by area: destination i covers the source
// span [i*n, (i+1)*n) in units of 1/m of a source sample, so every overlap
// is a whole number and the weights of one destination sample sum to n.
struct Span {
    int first;
    std::vector<std::uint32_t> weights;
};

std::vector<Span> spans(int n, int m) {
    std::vector<Span> out(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        std::int64_t lo = std::int64_t(i) * n, hi = std::int64_t(i + 1) * n;
        int j0 = int(lo / m), j1 = int((hi + m - 1) / m);
        out[std::size_t(i)].first = j0;
        for (int j = j0; j < j1; ++j) {
            std::int64_t a = std::max(lo, std::int64_t(j) * m), b = std::min(hi, std::int64_t(j + 1) * m);
            out[std::size_t(i)].weights.push_back(std::uint32_t(b - a));
        }
    }
    return out;
}

}  // namespace

RgbPicture fit_screen(const RgbPicture& in) {
    RgbPicture out;
    out.width = 320;
    out.height = 200;
    out.rgb.assign(std::size_t(320) * 200 * 3, 0);
    if (in.width <= 0 || in.height <= 0) return out;
    const std::int64_t W = in.width, H = in.height;
    // The screen is 4:3 as seen: 320 pixels across 4 units, 200 down 3.
    int pw, ph;
    if (W * 10 == H * 16) {
        // Already the screen's shape (320 x 200, or a screenshot of it at
        // square pixels): the whole screen.
        pw = 320;
        ph = 200;
    } else if (W * 3 >= H * 4) {
        pw = 320;
        ph = int(std::clamp<std::int64_t>((800 * H + 3 * W / 2) / (3 * W), 1, 200));
    } else {
        ph = 200;
        pw = int(std::clamp<std::int64_t>((240 * W + H / 2) / H, 1, 320));
    }
    const auto across = spans(in.width, pw), down = spans(in.height, ph);
    // Across first, each value kept with 8 bits more than a byte.
    std::vector<std::uint32_t> rows(std::size_t(in.height) * std::size_t(pw) * 3);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* src = &in.rgb[std::size_t(y) * std::size_t(in.width) * 3];
        for (int x = 0; x < pw; ++x) {
            const Span& s = across[std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                std::uint64_t sum = 0;
                for (std::size_t k = 0; k < s.weights.size(); ++k)
                    sum += std::uint64_t(s.weights[k]) * src[(std::size_t(s.first) + k) * 3 + std::size_t(c)];
                rows[(std::size_t(y) * std::size_t(pw) + std::size_t(x)) * 3 + std::size_t(c)] =
                    std::uint32_t((sum * 256 + std::uint64_t(W) / 2) / std::uint64_t(W));
            }
        }
    }
    const int left = (320 - pw) / 2, top = (200 - ph) / 2;
    for (int y = 0; y < ph; ++y) {
        const Span& s = down[std::size_t(y)];
        for (int x = 0; x < pw; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint64_t sum = 0;
                for (std::size_t k = 0; k < s.weights.size(); ++k)
                    sum += std::uint64_t(s.weights[k]) *
                           rows[((std::size_t(s.first) + k) * std::size_t(pw) + std::size_t(x)) * 3 + std::size_t(c)];
                const std::uint64_t d = std::uint64_t(H) * 256;
                out.rgb[(std::size_t(top + y) * 320 + std::size_t(left + x)) * 3 + std::size_t(c)] =
                    std::uint8_t((sum + d / 2) / d);
            }
    }
    return out;
}

}  // namespace pictures
