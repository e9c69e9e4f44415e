#include "pc/display/terminal/terminal_cells.h"

#include <algorithm>
#include <cstdio>

namespace {

// Quadrants by their parts (1 upper left, 2 upper right, 4 lower left,
// 8 lower right) drawn in the foreground.
constexpr std::uint32_t QUADRANTS[16] = {0x20,   0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
                                         0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588};

// Sextants by their parts (bit k: row k / 2, column k % 2) drawn in the
// foreground. The block runs in order of the bits, leaving out the two
// halves that Block Elements already has.
std::uint32_t sextant(unsigned bits) {
    if (bits == 0) return 0x20;
    if (bits == 63) return 0x2588;
    if (bits == 21) return 0x258C;  // left column
    if (bits == 42) return 0x2590;  // right column
    return 0x1FB00 + bits - 1 - (bits > 21) - (bits > 42);
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 63));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 63));
        out += char(0x80 | (c & 63));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 63));
        out += char(0x80 | (c >> 6 & 63));
        out += char(0x80 | (c & 63));
    }
}

std::uint32_t mean_of(const unsigned sum[3], unsigned n) {
    return (sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n);
}

}  // namespace

namespace {

// The split of a cell's parts into two groups with the least squared
// difference from the parts: the parts' own sum of squares less
// |S1|^2 / n1 + |S0|^2 / n0 (S: a group's sum), so the best split makes that
// largest. Part 0 stays in the background group, so each split is tried
// once; 0 is the whole cell in one colour. Bit k: part k in the foreground.
unsigned best_split(const int c[6][3], unsigned n) {
    unsigned total[3] = {0, 0, 0};
    for (unsigned k = 0; k < n; ++k)
        for (int ch = 0; ch < 3; ++ch) total[ch] += unsigned(c[k][ch]);
    unsigned best_bits = 0;
    double best = double(total[0]) * total[0] / n + double(total[1]) * total[1] / n + double(total[2]) * total[2] / n;
    for (unsigned bits = 2; bits < (1u << n); bits += 2) {
        int s1[3] = {0, 0, 0};
        unsigned n1 = 0;
        for (unsigned k = 1; k < n; ++k)
            if (bits >> k & 1) {
                ++n1;
                for (int ch = 0; ch < 3; ++ch) s1[ch] += c[k][ch];
            }
        double score = 0;
        for (int ch = 0; ch < 3; ++ch) {
            double s0 = double(int(total[ch]) - s1[ch]);
            score += double(s1[ch]) * s1[ch] / n1 + s0 * s0 / (n - n1);
        }
        if (score > best + 1e-9) {
            best = score;
            best_bits = bits;
        }
    }
    return best_bits;
}

void split_channels(std::uint32_t rgb, int out[3]) {
    out[0] = int(rgb >> 16);
    out[1] = int(rgb >> 8 & 255);
    out[2] = int(rgb & 255);
}

}  // namespace

TerminalCells::Cell TerminalCells::encode(const std::uint32_t* parts) const {
    Cell cell;
    if (shape_ == CellShape::HalfBlocks) {
        cell.glyph = 0x2580;  // upper half block
        cell.fg = colour_code(depth_, parts[0]);
        cell.bg = colour_code(depth_, parts[1]);
        return cell;
    }
    const unsigned n = shape_ == CellShape::Quadrants ? 4 : 6;
    int c[6][3];
    for (unsigned k = 0; k < n; ++k) split_channels(parts[k], c[k]);
    unsigned best_bits = best_split(c, n);
    unsigned s0[3] = {0, 0, 0}, s1[3] = {0, 0, 0}, n1 = 0;
    for (unsigned k = 0; k < n; ++k)
        for (int ch = 0; ch < 3; ++ch) (best_bits >> k & 1 ? s1 : s0)[ch] += unsigned(c[k][ch]);
    for (unsigned k = 0; k < n; ++k) n1 += best_bits >> k & 1;
    cell.bg = colour_code(depth_, mean_of(s0, n - n1));
    cell.fg = n1 ? colour_code(depth_, mean_of(s1, n1)) : cell.bg;
    if (n1 && cell.fg == cell.bg) best_bits = 0;  // one colour at this depth
    cell.glyph = shape_ == CellShape::Quadrants ? QUADRANTS[best_bits] : sextant(best_bits);
    if (best_bits == 0) cell.fg = cell.bg;
    return cell;
}

TerminalCells::Cell TerminalCells::encode_codes(const std::uint32_t* codes) const {
    Cell cell;
    if (shape_ == CellShape::HalfBlocks) {
        cell.glyph = 0x2580;
        cell.fg = codes[0];
        cell.bg = codes[1];
        return cell;
    }
    const unsigned n = shape_ == CellShape::Quadrants ? 4 : 6;
    int c[6][3];
    for (unsigned k = 0; k < n; ++k) split_channels(terminal_palette_rgb(int(codes[k])), c[k]);
    unsigned bits = best_split(c, n);
    // Each group shows the entry of its own closest to the group's mean: an
    // entry the dithering chose, never a new nearest colour, which would
    // lose the hue the dithering kept.
    const auto pick = [&](unsigned want) {
        int sum[3] = {0, 0, 0}, count = 0;
        for (unsigned k = 0; k < n; ++k)
            if ((bits >> k & 1) == want) {
                ++count;
                for (int ch = 0; ch < 3; ++ch) sum[ch] += c[k][ch];
            }
        std::uint32_t best = 0;
        long best_d = -1;
        for (unsigned k = 0; k < n; ++k) {
            if ((bits >> k & 1) != want) continue;
            long d = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const long e = long(c[k][ch]) * count - sum[ch];
                d += e * e;
            }
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = codes[k];
            }
        }
        return best;
    };
    cell.bg = pick(0);
    cell.fg = bits ? pick(1) : cell.bg;
    if (cell.fg == cell.bg) bits = 0;
    cell.glyph = shape_ == CellShape::Quadrants ? QUADRANTS[bits] : sextant(bits);
    return cell;
}

void TerminalCells::draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, std::string& out) {
    if (cols <= 0 || rows <= 0) return;
    const int sx = shape_ == CellShape::HalfBlocks ? 1 : 2, sy = shape_ == CellShape::Sextants ? 3 : 2;
    const int gw = cols * sx, gh = rows * sy;
    if (cols != cols_ || rows != rows_) {
        cols_ = cols;
        rows_ = rows;
        shown_.clear();
    }
    shown_.resize(std::size_t(cols) * std::size_t(rows), Cell{0xFFFFFFFFu, 0, 0});
    // Each part's mean colour: the picture's pixels under it.
    parts_.resize(std::size_t(gw) * std::size_t(gh));
    for (int y = 0; y < gh; ++y) {
        int y0 = y * 200 / gh, y1 = std::max(y0 + 1, (y + 1) * 200 / gh);
        for (int x = 0; x < gw; ++x) {
            int x0 = x * 320 / gw, x1 = std::max(x0 + 1, (x + 1) * 320 / gw);
            unsigned sum[3] = {0, 0, 0};
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx) {
                    std::uint32_t p = rgb[yy * 320 + xx];
                    sum[0] += p >> 16;
                    sum[1] += p >> 8 & 255;
                    sum[2] += p & 255;
                }
            const std::uint32_t mean = mean_of(sum, unsigned((x1 - x0) * (y1 - y0)));
            parts_[std::size_t(y) * gw + x] =
                depth_ == ColourDepth::True ? mean : std::uint32_t(dither_.code(mean, x, y));
        }
    }
    std::uint32_t fg = 0xFFFFFFFFu, bg = 0xFFFFFFFFu;
    char pos[32];
    for (int row = 0; row < rows; ++row) {
        int last_x = -2;
        for (int col = 0; col < cols; ++col) {
            std::uint32_t cell_parts[6];
            for (int py = 0; py < sy; ++py)
                for (int px = 0; px < sx; ++px)
                    cell_parts[py * sx + px] = parts_[std::size_t(row * sy + py) * gw + std::size_t(col) * sx + px];
            Cell cell = depth_ == ColourDepth::True ? encode(cell_parts) : encode_codes(cell_parts);
            Cell& shown = shown_[std::size_t(row) * cols + col];
            if (cell == shown) continue;
            shown = cell;
            if (last_x != col - 1) {
                std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + row + 1, left + col + 1);
                out += pos;
            }
            // A cell of one colour is a space on its background.
            if (cell.glyph != 0x20 && cell.fg != fg) {
                append_sgr(out, depth_, true, cell.fg);
                fg = cell.fg;
            }
            if (cell.bg != bg) {
                append_sgr(out, depth_, false, cell.bg);
                bg = cell.bg;
            }
            append_utf8(out, cell.glyph);
            last_x = col;
        }
    }
    if (fg != 0xFFFFFFFFu || bg != 0xFFFFFFFFu) out += "\x1b[0m";
}
