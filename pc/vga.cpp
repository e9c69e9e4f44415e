#include "pc/vga.h"

#include "kernels/saturate.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

void Vga::reset() {
    memory_.fill(0);
    for (auto& e : dac_) e = {0, 0, 0};
    rgb_stale_ = true;
    mask_ = 0xFF;
    mode_ = 3;
    write_index_ = read_index_ = 0;
    write_step_ = read_step_ = 0;
    reading_ = false;
}

void Vga::set_mode(std::uint8_t al) {
    int mode = al & 0x7F;
    bool keep_memory = (al & 0x80) != 0;
    if (mode == 0x13) {
        if (!keep_memory) memory_.fill(0);
        dac_ = bios_default_palette();
        rgb_stale_ = true;
        mask_ = 0xFF;
    }
    mode_ = mode;
}

std::string Vga::registers() const {
    return "mask " + std::to_string(mask_) + ", write " + std::to_string(write_index_) + "." +
           std::to_string(write_step_) + ", read " + std::to_string(read_index_) + "." + std::to_string(read_step_) +
           (reading_ ? ", reading" : ", writing") + ", latch " + std::to_string(latch_ & 0xFF) + " " +
           std::to_string(latch_ >> 8 & 0xFF) + " " + std::to_string(latch_ >> 16 & 0xFF);
}

namespace {

// The CPU's widest vectors, for the DAC's bulk copies.
#ifdef __SSE2__
const bool has_avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

// `n` bytes from `from` to `to`, each cut to the DAC's six bits, the same way.
#ifdef __SSE2__
__attribute__((target("avx512f,avx512bw"))) void copy_6bit_avx512(std::uint8_t* to, const std::uint8_t* from,
                                                                  std::size_t n) {
    const __m512i six = _mm512_set1_epi8(0x3F);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(to + i, _mm512_and_si512(_mm512_loadu_si512(from + i), six));
    if (i < n) {
        const __mmask64 tail = (~0ull) >> (64 - (n - i));
        _mm512_mask_storeu_epi8(to + i, tail, _mm512_and_si512(_mm512_maskz_loadu_epi8(tail, from + i), six));
    }
}

__attribute__((target("avx2"))) void copy_6bit_avx2(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    const __m256i six = _mm256_set1_epi8(0x3F);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), six));
    for (; i < n; ++i) to[i] = from[i] & 0x3F;
}
#endif

void copy_6bit(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
#ifdef __SSE2__
    if (has_avx512) return copy_6bit_avx512(to, from, n);
    if (has_avx2) return copy_6bit_avx2(to, from, n);
#endif
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i] & 0x3F;
}

}  // namespace

void Vga::write_entries(std::uint8_t first, const std::uint8_t* rgb, int count) {
    if (count <= 0) return;
    // As runs of entries side by side, round the DAC (a run of more than 256
    // goes round again, the later values written over the earlier).
    auto* dac = reinterpret_cast<std::uint8_t*>(&dac_);
    int at = first;
    for (int done = 0; done < count;) {
        const int run = std::min(count - done, 256 - at);
        copy_6bit(dac + std::size_t(at) * 3, rgb + std::size_t(done) * 3, std::size_t(run) * 3);
        at = (at + run) & 255;
        done += run;
    }
    const std::uint8_t last = std::uint8_t(first + count - 1);
    // The latch from the values themselves, not read back from what was just stored.
    const std::uint8_t* l = rgb + std::size_t(count - 1) * 3;
    set_latch({std::uint8_t(l[0] & 0x3F), std::uint8_t(l[1] & 0x3F), std::uint8_t(l[2] & 0x3F)});
    mask_ = 0xFF;
    write_index_ = std::uint8_t(last + 1);
    write_step_ = 0;
    reading_ = false;
    rgb_stale_ = true;
}

namespace {
// A component `visits` times one less, down to 0 (without a branch: the
// components of a palette are as good as random, so one mispredicted often).
std::uint8_t faded(std::uint8_t c, int visits) { return std::uint8_t(std::max(int(c) - visits, 0)); }
}  // namespace

void Vga::fade_entries(std::uint8_t first, int count, bool latch) {
    if (count <= 0) return;
    if (count == 1) return fade_entry(first, dac_[first], 1);  // not worth a pass
    // Entries first, first + 1, ... round the DAC, each component one less
    // (down to 0) at each visit. A run of more than 256 goes round again:
    // every entry is visited `rounds` times and the `rest` from `first` on
    // once more, so each is one saturating subtract of its visits.
    static_assert(sizeof dac_ == 768, "the DAC's entries lie side by side");
    // The latch: the last entry as it will be, worked out before and in
    // registers (read back just after the vector stores, or stored byte by
    // byte and read as a word, it would wait on the stores).
    const std::uint8_t last = std::uint8_t(first + count - 1);
    if (latch) {
        const int visits = std::min((count - 1) / 256 + 1, 64);
        latch_ = faded(dac_[last][0], visits) | faded(dac_[last][1], visits) << 8 |
                 std::uint32_t(faded(dac_[last][2], visits)) << 16;
    }
    subtract_visits(reinterpret_cast<std::uint8_t*>(&dac_), first, count / 256, count % 256);
    faded_up_to(last);
}

void Vga::fade_entry(std::uint8_t index, const std::array<std::uint8_t, 3>& was, int visits) {
    const int v = std::min(visits, 64);
    const std::uint8_t r = faded(was[0], v), g = faded(was[1], v), b = faded(was[2], v);
    dac_[index] = {r, g, b};
    latch_ = r | g << 8 | std::uint32_t(b) << 16;
    faded_up_to(index);
}

void Vga::faded_up_to(std::uint8_t last) {
    mask_ = 0xFF;
    read_index_ = write_index_ = std::uint8_t(last + 1);
    read_step_ = write_step_ = 0;
    reading_ = false;
    rgb_stale_ = true;
}

std::uint8_t Vga::in(std::uint16_t port) {
    switch (port) {
    case MASK: return mask_;
    case READ_INDEX: return reading_ ? 3 : 0;  // DAC state
    case WRITE_INDEX: return write_index_;
    case DATA: {
        std::uint8_t v = dac_[read_index_][read_step_];
        if (++read_step_ == 3) {
            ++read_index_;
            read_step_ = 0;
        }
        return v;
    }
    default: return 0xFF;  // nothing answers on an unused port
    }
}

void Vga::scanout(Frame& frame) const {
    frame.mode = mode_;
    if (mode_ != 0x13) {
        frame.index.fill(0);
        frame.rgb.fill(0);
        return;
    }
    if (mask_ == 0xFF) {
        std::memcpy(frame.index.data(), memory_.data(), frame.index.size());
    } else {
        for (std::size_t i = 0; i < frame.index.size(); ++i) frame.index[i] = memory_[i] & mask_;
    }
    if (rgb_stale_) {
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) rgb_[std::size_t(i) * 3 + std::size_t(c)] = dac_to_8bit(dac_[i][c]);
        rgb_stale_ = false;
    }
    std::memcpy(frame.rgb.data(), rgb_.data(), rgb_.size());
}

std::array<std::array<std::uint8_t, 3>, 256> bios_default_palette() {
    std::array<std::array<std::uint8_t, 3>, 256> p{};
    // 0-15: the sixteen text colours.
    // clang-format off
    static const std::uint8_t cga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[i] = {cga[i][0], cga[i][1], cga[i][2]};
    // 16-31: a grey ramp.
    static const std::uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = {grey[i], grey[i], grey[i]};
    // 32-247: nine blocks of 24 hues (three brightnesses, three saturations).
    const int tops[3] = {63, 28, 16};
    int n = 32;
    for (int top : tops) {
        const int lows[3] = {0, top / 2, top * 3 / 4 + 1};
        for (int lo : lows) {
            // Walk round the colour wheel: blue, magenta, red, yellow, green, cyan.
            for (int h = 0; h < 24; ++h) {
                int seg = h / 4, k = h % 4;
                int up = lo + (top - lo) * k / 4, down = top - (top - lo) * k / 4;
                int r, g, b;
                switch (seg) {
                case 0: r = up; g = lo; b = top; break;
                case 1: r = top; g = lo; b = down; break;
                case 2: r = top; g = up; b = lo; break;
                case 3: r = down; g = top; b = lo; break;
                case 4: r = lo; g = top; b = up; break;
                default: r = lo; g = down; b = top; break;
                }
                p[n++] = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
            }
        }
    }
    // clang-format on
    // 248-255 stay black.
    return p;
}
