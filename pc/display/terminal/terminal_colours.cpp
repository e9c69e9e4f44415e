#include "pc/display/terminal/terminal_colours.h"

#include "pc/display/terminal/terminfo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};

// xterm's 16 colours.
constexpr int SIXTEEN[16][3] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                                {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

ColourDepth detect_colour_depth(bool answered_direct) {
    const char* ct = std::getenv("COLORTERM");
    if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) return ColourDepth::True;
    if (terminfo_flag("RGB") || terminfo_flag("Tc")) return ColourDepth::True;
    // Inside tmux: tmux takes 24-bit colour and reduces it for the terminal
    // outside as that terminal needs (it answers no colour questions itself).
    const char* program = std::getenv("TERM_PROGRAM");
    if ((std::getenv("TMUX") && *std::getenv("TMUX")) || (program && std::strcmp(program, "tmux") == 0))
        return ColourDepth::True;
    if (answered_direct) return ColourDepth::True;
    int colours = terminfo_number("colors");
    if (colours >= 256) return ColourDepth::C256;
    return ColourDepth::C16;
}

namespace {

// OKLab: distances in it follow what the eye sees far better than distances
// in RGB (navy stays navy, not a grey of the same brightness).
struct Lab {
    float l, a, b;
};

float linear(int v) {
    const float c = float(v) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Lab oklab(int r, int g, int b) {
    const float lr = linear(r), lg = linear(g), lb = linear(b);
    const float l = std::cbrt(0.4122214708f * lr + 0.5363325363f * lg + 0.0514459929f * lb);
    const float m = std::cbrt(0.2119034982f * lr + 0.6806995451f * lg + 0.1073969566f * lb);
    const float s = std::cbrt(0.0883024619f * lr + 0.2817188376f * lg + 0.6299787005f * lb);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float lab_distance(const Lab& x, const Lab& y) {
    const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

// The terminal palette's colours, 0-255 (0-15 xterm's, then the cube and the greys).
const std::array<Lab, 256>& palette_lab() {
    static const std::array<Lab, 256> lab = [] {
        std::array<Lab, 256> p{};
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = terminal_palette_rgb(i);
            p[std::size_t(i)] = oklab(int(c >> 16), int(c >> 8 & 255), int(c & 255));
        }
        return p;
    }();
    return lab;
}

int nearest_of(std::uint32_t c, int from, int to) {
    const Lab x = oklab(int(c >> 16), int((c >> 8) & 255), int(c & 255));
    const std::array<Lab, 256>& p = palette_lab();
    int best = from;
    float best_d = lab_distance(x, p[std::size_t(from)]);
    for (int i = from + 1; i < to; ++i) {
        const float d = lab_distance(x, p[std::size_t(i)]);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Each answer kept, by the colour's top six bits a channel (the DAC's own
// precision): a cell's colour is looked up, not searched for, after the first time.
int cached(std::uint32_t c, int from, int to, std::atomic<std::uint8_t>* table) {
    const std::size_t key = (c >> 18 & 0x3F) << 12 | (c >> 10 & 0x3F) << 6 | (c >> 2 & 0x3F);
    std::uint8_t v = table[key].load(std::memory_order_relaxed);
    if (v == 0) {
        // The colour the key stands for, as the DAC's 6 bits scale to 8.
        const auto eight = [](std::uint32_t six) { return six << 2 | six >> 4; };
        const std::uint32_t centre = eight(key >> 12) << 16 | eight(key >> 6 & 0x3F) << 8 | eight(key & 0x3F);
        v = std::uint8_t(nearest_of(centre, from, to) - from + 1);  // 0: not yet known
        table[key].store(v, std::memory_order_relaxed);
    }
    return from + v - 1;
}

}  // namespace

int nearest_256(std::uint32_t c) {
    static std::array<std::atomic<std::uint8_t>, 1 << 18> table{};
    return cached(c, 16, 256, table.data());
}

int nearest_16(std::uint32_t c) {
    static std::array<std::atomic<std::uint8_t>, 1 << 18> table{};
    return cached(c, 0, 16, table.data());
}

std::uint32_t terminal_palette_rgb(int i) {
    const auto rgb = [](int r, int g, int b) {
        return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
    };
    if (i < 16) return rgb(SIXTEEN[i][0], SIXTEEN[i][1], SIXTEEN[i][2]);
    if (i < 232) return rgb(LEVELS[(i - 16) / 36], LEVELS[(i - 16) / 6 % 6], LEVELS[(i - 16) % 6]);
    const int v = 8 + 10 * (std::min(i, 255) - 232);
    return rgb(v, v, v);
}

std::uint32_t colour_code(ColourDepth depth, std::uint32_t rgb) {
    switch (depth) {
    case ColourDepth::True: return rgb;
    case ColourDepth::C256: return std::uint32_t(nearest_256(rgb));
    default: return std::uint32_t(nearest_16(rgb));
    }
}

void append_sgr(std::string& out, ColourDepth depth, bool foreground, std::uint32_t code) {
    char buf[32];
    if (depth == ColourDepth::True)
        std::snprintf(buf, sizeof buf, "\x1b[%d;2;%u;%u;%um", foreground ? 38 : 48, code >> 16, (code >> 8) & 255,
                      code & 255);
    else if (depth == ColourDepth::C256) std::snprintf(buf, sizeof buf, "\x1b[%d;5;%um", foreground ? 38 : 48, code);
    else
        std::snprintf(buf, sizeof buf, "\x1b[%um",
                      (code < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100)) + code % 8);
    out += buf;
}
