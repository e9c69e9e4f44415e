/*
 * Reduces a truecolour picture to palette indices. quantise first counts distinct colours and
 * hands a picture of few to exact; otherwise it fills Moments with a histogram, makes it
 * cumulative, and splits the box of greatest spread again and again. The boxes' means become the
 * palette, and each pixel then searches that palette. volume, bottom and top all read the
 * cumulative tables, so they give right sums only after the accumulation in quantise is done.
 */
#include "tools/quantise.h"

#include <array>
#include <unordered_map>

namespace pictures {

namespace {

constexpr std::size_t SIDE = 33;  // 32 levels a component, and a zero plane for the sums

struct Moments {
    // Cumulative over [0, r] x [0, g] x [0, b]: count, component sums, sum of squares.
    std::vector<std::int64_t> w, r, g, b, sq;
    // The other tables take their size from w, which works because w is declared first and so is
    // built first.
    Moments() : w(SIDE * SIDE * SIDE), r(w.size()), g(w.size()), b(w.size()), sq(w.size()) {}
    static std::size_t at(int i, int j, int k) {
        return (std::size_t(i) * SIDE + std::size_t(j)) * SIDE + std::size_t(k);
    }
};

// The whole histogram is {0, 32, 0, 32, 0, 32}, levels 1 to 32 on each axis. Two boxes that share
// a cut have no cell in common: a cut at 10 leaves r1 = 10 in one and r0 = 10 in the other.
struct Box {
    int r0, r1, g0, g1, b0, b1;  // exclusive below, inclusive above
};

// Inclusion and exclusion over the eight corners: the sum up to the upper corner, less the slabs
// below each lower face, with what was taken away twice added back.
std::int64_t volume(const Box& c, const std::vector<std::int64_t>& m) {
    auto M = [&](int i, int j, int k) { return m[Moments::at(i, j, k)]; };
    return M(c.r1, c.g1, c.b1) - M(c.r1, c.g1, c.b0) - M(c.r1, c.g0, c.b1) + M(c.r1, c.g0, c.b0) - M(c.r0, c.g1, c.b1) +
           M(c.r0, c.g1, c.b0) + M(c.r0, c.g0, c.b1) - M(c.r0, c.g0, c.b0);
}

// The part of a volume below a cut along one axis (the box's own lower face
// moved to `pos`): Top gives the sums over the box up to `pos`.
std::int64_t bottom(const Box& c, int dir, const std::vector<std::int64_t>& m) {
    auto M = [&](int i, int j, int k) { return m[Moments::at(i, j, k)]; };
    switch (dir) {
    case 0: return -M(c.r0, c.g1, c.b1) + M(c.r0, c.g1, c.b0) + M(c.r0, c.g0, c.b1) - M(c.r0, c.g0, c.b0);
    case 1: return -M(c.r1, c.g0, c.b1) + M(c.r1, c.g0, c.b0) + M(c.r0, c.g0, c.b1) - M(c.r0, c.g0, c.b0);
    default: return -M(c.r1, c.g1, c.b0) + M(c.r1, c.g0, c.b0) + M(c.r0, c.g1, c.b0) - M(c.r0, c.g0, c.b0);
    }
}

// The four corners of volume that lie on the upper face, with that face moved to `pos`. With `pos`
// at the box's own upper face, top plus bottom is volume.
std::int64_t top(const Box& c, int dir, int pos, const std::vector<std::int64_t>& m) {
    auto M = [&](int i, int j, int k) { return m[Moments::at(i, j, k)]; };
    switch (dir) {
    case 0: return M(pos, c.g1, c.b1) - M(pos, c.g1, c.b0) - M(pos, c.g0, c.b1) + M(pos, c.g0, c.b0);
    case 1: return M(c.r1, pos, c.b1) - M(c.r1, pos, c.b0) - M(c.r0, pos, c.b1) + M(c.r0, pos, c.b0);
    default: return M(c.r1, c.g1, pos) - M(c.r1, c.g0, pos) - M(c.r0, c.g1, pos) + M(c.r0, c.g0, pos);
    }
}

// Squared distance of the pixels from their mean, summed: red values 10 and 20 give 500 - 30 * 30
// / 2 = 50, which is 5 squared twice. The box must hold a pixel, or this divides by zero; split
// makes only boxes that do.
double variance(const Box& c, const Moments& m) {
    double dr = double(volume(c, m.r)), dg = double(volume(c, m.g)), db = double(volume(c, m.b));
    return double(volume(c, m.sq)) - (dr * dr + dg * dg + db * db) / double(volume(c, m.w));
}

struct Sums {
    std::int64_t r, g, b, w;
};

// The cut along `dir` that leaves the two parts with the largest sum of
// squared means over counts (the least variance); -1 when none splits it.
double best_cut(const Box& c, int dir, int first, int last, int& cut, const Sums& whole, const Moments& m) {
    // The lower face does not move with the cut, so its share is worked out once, outside the
    // loop.
    Sums base{bottom(c, dir, m.r), bottom(c, dir, m.g), bottom(c, dir, m.b), bottom(c, dir, m.w)};
    double best = 0;
    cut = -1;
    for (int i = first; i < last; ++i) {
        Sums half{base.r + top(c, dir, i, m.r), base.g + top(c, dir, i, m.g), base.b + top(c, dir, i, m.b),
                  base.w + top(c, dir, i, m.w)};
        // A cut with no pixels on one side is no split, and its mean would divide by zero. The
        // same goes for the rest below.
        if (half.w == 0) continue;
        double t =
            (double(half.r) * double(half.r) + double(half.g) * double(half.g) + double(half.b) * double(half.b)) /
            double(half.w);
        Sums rest{whole.r - half.r, whole.g - half.g, whole.b - half.b, whole.w - half.w};
        if (rest.w == 0) continue;
        t += (double(rest.r) * double(rest.r) + double(rest.g) * double(rest.g) + double(rest.b) * double(rest.b)) /
             double(rest.w);
        if (t > best) {
            best = t;
            cut = i;
        }
    }
    return best;
}

bool split(Box& a, Box& b, const Moments& m) {
    Sums whole{volume(a, m.r), volume(a, m.g), volume(a, m.b), volume(a, m.w)};
    int cr, cg, cb;
    // Cuts run from one above the lower face to one below the upper, so both parts keep at least
    // one level: 0 to 32 tries 1 to 31. A box one level thick has no cut to try and gets -1.
    double mr = best_cut(a, 0, a.r0 + 1, a.r1, cr, whole, m);
    double mg = best_cut(a, 1, a.g0 + 1, a.g1, cg, whole, m);
    double mb = best_cut(a, 2, a.b0 + 1, a.b1, cb, whole, m);
    // Equal scores go to red, then green. A score of 0 goes with a cut of -1, so when the winning
    // axis has no cut, neither has any other.
    int dir = mr >= mg && mr >= mb ? 0 : mg >= mr && mg >= mb ? 1 : 2;
    // b starts as a copy and then each box gives up one side of the cut. On failure `a` is
    // unchanged and `b` is a plain copy, which quantise ignores because it does not raise its
    // count.
    b = a;
    if (dir == 0) {
        if (cr < 0) return false;
        b.r0 = a.r1 = cr;
    } else if (dir == 1) {
        if (cg < 0) return false;
        b.g0 = a.g1 = cg;
    } else {
        if (cb < 0) return false;
        b.b0 = a.b1 = cb;
    }
    return true;
}

// 8 bits as the DAC shows them: the 6-bit value nearest, and the byte whose
// top six bits are it (the engine keeps those).
std::uint8_t as_dac_shows(std::int64_t sum, std::int64_t count) {
    // Rounds twice, to the mean and then to six bits: a mean of 100 gives (6300 + 127) / 255 = 25,
    // and 25 comes back as 100 | 1 = 101. Repeating the top bits at the bottom makes 63 come back
    // as 255 and not 252.
    std::int64_t v = (sum + count / 2) / count;             // 0..255
    std::uint8_t six = std::uint8_t((v * 63 + 127) / 255);  // 0..63
    return std::uint8_t(six << 2 | six >> 4);
}

// Each colour carries its own index, so the map's order of iteration does not matter. Components
// are kept at 8 bits, without the rounding of as_dac_shows. Every colour of `in` must be in the
// map, or at() throws.
Picture exact(const RgbPicture& in, const std::unordered_map<std::uint32_t, std::uint8_t>& colours) {
    Picture p = blank(in.width, in.height);
    for (const auto& [c, n] : colours) {
        p.palette[std::size_t(n) * 3] = std::uint8_t(c >> 16);
        p.palette[std::size_t(n) * 3 + 1] = std::uint8_t(c >> 8);
        p.palette[std::size_t(n) * 3 + 2] = std::uint8_t(c);
    }
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const std::uint8_t* s = &in.rgb[3 * i];
        p.pixels[i] = colours.at(std::uint32_t(s[0] << 16 | s[1] << 8 | s[2]));
    }
    return p;
}

}  // namespace

Picture quantise(const RgbPicture& in) {
    const std::size_t n = std::size_t(in.width) * std::size_t(in.height);
    {
        std::unordered_map<std::uint32_t, std::uint8_t> colours;
        bool few = true;
        for (std::size_t i = 0; i < n && few; ++i) {
            const std::uint8_t* s = &in.rgb[3 * i];
            std::uint32_t c = std::uint32_t(s[0] << 16 | s[1] << 8 | s[2]);
            if (colours.count(c)) continue;
            // The 257th distinct colour ends the scan, so the index given to a new colour, the
            // count before it is added, stays within 0 to 255.
            if (colours.size() == 256) few = false;
            else colours.emplace(c, std::uint8_t(colours.size()));
        }
        if (few) return exact(in, colours);
    }
    Moments m;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* s = &in.rgb[3 * i];
        // The top five bits choose the cell, moved up by one to leave plane 0 empty: 200 goes to
        // 25 + 1 = 26. The sums below take all eight bits, so a box's mean is finer than its
        // cells.
        std::size_t a = Moments::at((s[0] >> 3) + 1, (s[1] >> 3) + 1, (s[2] >> 3) + 1);
        m.w[a] += 1;
        m.r[a] += s[0];
        m.g[a] += s[1];
        m.b[a] += s[2];
        m.sq[a] += std::int64_t(s[0]) * s[0] + std::int64_t(s[1]) * s[1] + std::int64_t(s[2]) * s[2];
    }
    // Cumulative sums, so that any box's sums are eight lookups.
    for (auto* v : {&m.w, &m.r, &m.g, &m.b, &m.sq}) {
        auto& t = *v;
        // Works in place because the indices rise: the seven neighbours read are already
        // cumulative. Starting at 1 keeps every index - 1 inside the table.
        for (int i = 1; i < int(SIDE); ++i)
            for (int j = 1; j < int(SIDE); ++j)
                for (int k = 1; k < int(SIDE); ++k)
                    t[Moments::at(i, j, k)] += t[Moments::at(i - 1, j, k)] + t[Moments::at(i, j - 1, k)] +
                                               t[Moments::at(i, j, k - 1)] - t[Moments::at(i - 1, j - 1, k)] -
                                               t[Moments::at(i - 1, j, k - 1)] - t[Moments::at(i, j - 1, k - 1)] +
                                               t[Moments::at(i - 1, j - 1, k - 1)];
    }
    // Sized in full at the start, so the references handed to split stay valid while boxes are
    // added.
    std::vector<Box> boxes(256);
    std::array<double, 256> spread{};
    boxes[0] = {0, 32, 0, 32, 0, 32};
    int count = 1;
    for (int next = 0; count < 256;) {
        // `next` keeps the lower part and the new box at `count` takes the upper one. Both get a
        // fresh spread, since the old one was for the undivided box.
        if (split(boxes[std::size_t(next)], boxes[std::size_t(count)], m)) {
            auto score = [&](const Box& c) {
                int cells = (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0);
                return cells > 1 ? variance(c, m) : 0.0;
            };
            spread[std::size_t(next)] = score(boxes[std::size_t(next)]);
            spread[std::size_t(count)] = score(boxes[std::size_t(count)]);
            ++count;
        } else {
            // A box that cannot be cut is never picked again, which lets the loop come to an end.
            spread[std::size_t(next)] = 0;
        }
        next = 0;
        for (int i = 1; i < count; ++i)
            if (spread[std::size_t(i)] > spread[std::size_t(next)]) next = i;
        // Nothing left has any spread, so the picture makes do with fewer than 256 entries.
        if (spread[std::size_t(next)] <= 0) break;
    }
    Picture p = blank(in.width, in.height);
    for (int i = 0; i < count; ++i) {
        const Box& c = boxes[std::size_t(i)];
        std::int64_t w = volume(c, m.w);
        if (w == 0) continue;
        // Entry i belongs to box i; the search below relies on the two sharing their number.
        p.palette[std::size_t(i) * 3] = as_dac_shows(volume(c, m.r), w);
        p.palette[std::size_t(i) * 3 + 1] = as_dac_shows(volume(c, m.g), w);
        p.palette[std::size_t(i) * 3 + 2] = as_dac_shows(volume(c, m.b), w);
    }
    // Each colour to its nearest entry (the first of equals), looked up once.
    std::unordered_map<std::uint32_t, std::uint8_t> nearest;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* s = &in.rgb[3 * i];
        std::uint32_t key = std::uint32_t(s[0] << 16 | s[1] << 8 | s[2]);
        auto it = nearest.find(key);
        if (it == nearest.end()) {
            int best = 0;
            // -1 means no entry has been tried yet. The whole palette is searched, not just the
            // pixel's own box, because the entry of a neighbouring box can lie closer to the
            // colour.
            std::int64_t best_d = -1;
            for (int e = 0; e < count; ++e) {
                if (volume(boxes[std::size_t(e)], m.w) == 0) continue;
                std::int64_t d = 0;
                for (int k = 0; k < 3; ++k) {
                    std::int64_t q = std::int64_t(s[k]) - p.palette[std::size_t(e) * 3 + std::size_t(k)];
                    d += q * q;
                }
                if (best_d < 0 || d < best_d) {
                    best_d = d;
                    best = e;
                }
            }
            it = nearest.emplace(key, std::uint8_t(best)).first;
        }
        p.pixels[i] = it->second;
    }
    return p;
}

}  // namespace pictures
