// Rectangle blits between screens. Positions are 16-bit offsets that wrap
// within the 64 KiB window; each row is copied left to right in rising
// addresses, so an overlapping copy inside one buffer repeats bytes exactly
// as a byte-at-a-time forward copy does.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"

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
            std::uint64_t x = sv ^ pattern;                                // 0 where the byte is `skip`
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

template <bool Transparent>
void blit(byte* dest, const byte* src, std::int16_t w, std::int16_t h, std::int16_t x, std::int16_t y,
          std::int16_t xdest, std::int16_t ydest, byte skip) {
    width = std::uint16_t(w);
    height = std::uint16_t(h);
    std::uint16_t s = std::uint16_t(y * 320 + x);
    std::uint16_t d = std::uint16_t(ydest * 320 + xdest);
    // The product in 16 bits, as the machine formed it (never a signed overflow).
    std::uint32_t remaining = std::uint16_t(std::uint32_t(width) * std::uint32_t(height));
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

}  // namespace

void copyimm(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x,
             std::int16_t y, std::int16_t xdest, std::int16_t ydest) {
    blit<false>(destscreen, srcscreen, w, h, x, y, xdest, ydest, 0);
}

void copyimmtrasp(byte* destscreen, const byte* srcscreen, std::int16_t w, std::int16_t h, std::int16_t x,
                  std::int16_t y, std::int16_t xdest, std::int16_t ydest, std::int8_t coltrasp) {
    blit<true>(destscreen, srcscreen, w, h, x, y, xdest, ydest, byte(coltrasp));
}
