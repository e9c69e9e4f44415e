#include "pc/display/terminal/sixels.h"

#include <algorithm>

namespace {

void append_number(std::string& out, int n) {
    char buf[12];
    int at = sizeof buf;
    unsigned v = unsigned(n);
    do buf[--at] = char('0' + v % 10);
    while (v /= 10);
    out.append(buf + at, sizeof buf - std::size_t(at));
}

// `count` columns of sixel `c`: as a repeat where that is shorter.
void append_run(std::string& out, char c, int count) {
    if (count > 3) {
        out += '!';
        append_number(out, count);
        out += c;
    } else {
        out.append(std::size_t(count), c);
    }
}

// 0-255 as the 0-100 percent a sixel colour is given in.
int percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

}  // namespace

void SixelWriter::write(const std::uint16_t* pixels, int w, int h, int stride, const std::uint8_t* rgb,
                        std::string& out) {
    if (w <= 0 || h <= 0) return;
    // Kept zero between images: each band clears what it set.
    if (bits_.size() != std::size_t(256) * std::size_t(w)) bits_.assign(std::size_t(256) * std::size_t(w), 0);
    first_.assign(256, -1);
    last_.assign(256, -1);
    // Each register the image uses is set (a terminal with registers of its
    // own for each image needs each one).
    // Registers are set before any pixel: registers set between bands came
    // out in the wrong colours in xterm (lines across the image).
    bool used[256] = {};
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* row = pixels + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < w; ++x)
            if (row[x] < NONE) used[row[x]] = true;
    }
    // P2 = 1: bits that are 0 leave the screen as it is; 1:1 pixels, w x h.
    out += "\x1bP9;1q\"1;1;";
    append_number(out, w);
    out += ';';
    append_number(out, h);
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) continue;
        out += '#';
        append_number(out, c);
        out += ";2;";
        const std::uint8_t* entry = rgb + std::size_t(3) * std::size_t(c);
        append_number(out, percent(entry[0]));
        out += ';';
        append_number(out, percent(entry[1]));
        out += ';';
        append_number(out, percent(entry[2]));
    }
    for (int y0 = 0; y0 < h; y0 += 6) {
        used_.clear();
        const int rows = std::min(6, h - y0);
        for (int r = 0; r < rows; ++r) {
            const std::uint16_t* row = pixels + std::size_t(y0 + r) * std::size_t(stride);
            for (int x = 0; x < w; ++x) {
                const std::uint16_t v = row[x];
                if (v >= NONE) continue;
                if (first_[v] < 0) {
                    used_.push_back(v);
                    first_[v] = x;
                    last_[v] = x;
                }
                first_[v] = std::min(first_[v], x);
                last_[v] = std::max(last_[v], x);
                bits_[std::size_t(v) * std::size_t(w) + std::size_t(x)] |= std::uint8_t(1u << r);
            }
        }
        // Each colour of the band in one pass from the left edge, runs coded.
        for (std::size_t k = 0; k < used_.size(); ++k) {
            const std::uint16_t v = used_[k];
            std::uint8_t* b = &bits_[std::size_t(v) * std::size_t(w)];
            out += '#';
            append_number(out, v);
            append_run(out, '?', first_[v]);
            for (int x = first_[v]; x <= last_[v];) {
                int n = 1;
                while (x + n <= last_[v] && b[x + n] == b[x]) ++n;
                append_run(out, char(63 + b[x]), n);
                x += n;
            }
            std::fill(b + first_[v], b + last_[v] + 1, std::uint8_t(0));
            first_[v] = last_[v] = -1;
            if (k + 1 < used_.size()) out += '$';  // back to the band's left edge
        }
        if (y0 + 6 < h) out += '-';  // the next band
    }
    out += "\x1b\\";
}
