/*
 * Chooses how many colours the terminal is given, reduces 0xRRGGBB to a code for that depth, and
 * writes the code as an SGR sequence. A code means something only with the depth it was made for,
 * so colour_code and append_sgr must be given the same one.
 */
#include "pc/display/terminal_colours.h"

#include "pc/display/terminfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Squared, as only comparisons are needed; `a` must have a zero top byte.
int distance(std::uint32_t a, int r, int g, int b) {
    int dr = int(a >> 16) - r, dg = int((a >> 8) & 255) - g, db = int(a & 255) - b;
    return dr * dr + dg * dg + db * db;
}

constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};

// A tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives index 1.
int level_index(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(LEVELS[i] - v) < std::abs(LEVELS[best] - v)) best = i;
    return best;
}

// xterm's 16 colours.
constexpr int SIXTEEN[16][3] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                                {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

// COLORTERM is believed before terminfo. An absent "colors" is -1, so it ends at 16 colours.
ColourDepth detect_colour_depth() {
    const char* ct = std::getenv("COLORTERM");
    if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) return ColourDepth::True;
    if (terminfo_flag("RGB") || terminfo_flag("Tc")) return ColourDepth::True;
    int colours = terminfo_number("colors");
    if (colours >= 256) return ColourDepth::C256;
    return ColourDepth::C16;
}

// The better of the nearest cube colour and the nearest grey. 0x808080 has cube colour 102 (135
// each, distance 147) and grey 244 (128 each, distance 0), so 244 is returned.
int nearest_256(std::uint32_t c) {
    int r = int(c >> 16), g = int((c >> 8) & 255), b = int(c & 255);
    int ri = level_index(r), gi = level_index(g), bi = level_index(b);
    int cube = 16 + 36 * ri + 6 * gi + bi;
    int cube_d = distance(c, LEVELS[ri], LEVELS[gi], LEVELS[bi]);
    // The grey ramp: 232-255 are 8, 18, ..., 238.
    int mean = (r + g + b) / 3;
    // Adding 5 rounds to the nearest step; the upper bound keeps 243 and above from giving step
    // 24, past the ramp's end.
    int gi2 = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
    int grey = 8 + 10 * gi2;
    // On a tie the cube colour wins.
    return distance(c, grey, grey, grey) < cube_d ? 232 + gi2 : cube;
}

int nearest_16(std::uint32_t c) {
    int best = 0, best_d = distance(c, SIXTEEN[0][0], SIXTEEN[0][1], SIXTEEN[0][2]);
    for (int i = 1; i < 16; ++i) {
        int d = distance(c, SIXTEEN[i][0], SIXTEEN[i][1], SIXTEEN[i][2]);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

std::uint32_t colour_code(ColourDepth depth, std::uint32_t rgb) {
    switch (depth) {
    case ColourDepth::True: return rgb;
    case ColourDepth::C256: return std::uint32_t(nearest_256(rgb));
    default: return std::uint32_t(nearest_16(rgb));
    }
}

// In 16 colours, codes 8-15 use the bright range: 9 as foreground gives 90 + 1 = 91.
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
