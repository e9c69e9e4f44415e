/*
 * Turns a PCX, or a truecolour picture already in memory, into a PCX coded by encode_pcx, with
 * fitting and quantising on the way. engine_pcx_from_pcx asks engine_problems first and copies a
 * file that has none; any other goes through rgb_of_pcx to an RgbPicture and on to engine_pcx.
 * rgb_of_pcx unpacks three planes here, and leaves a single plane to decode_pcx before looking its
 * indices up in the palette. A failure travels up as false with the reason in `error`.
 */
#include "tools/picture_convert.h"

#include "tools/fit_screen.h"
#include "tools/pcx_codec.h"
#include "tools/quantise.h"

namespace pictures {

std::vector<std::uint8_t> engine_pcx(const RgbPicture& in, bool fit) {
    return encode_pcx(quantise(fit ? fit_screen(in) : in));
}

namespace {

// 24 bits: each line is red, green and blue planes of bytesperline bytes,
// run-length coded as one stream.
bool rgb_of_planes(const std::vector<std::uint8_t>& f, const Header& h, RgbPicture& out, std::string& error) {
    const int w = h.xend - h.xstart + 1, ht = h.yend - h.ystart + 1;
    // flush reads columns 0 to w - 1 of each plane, so a plane shorter than w would mix in bytes
    // of the next one. A longer plane is fine: its extra bytes are padding and are skipped.
    if (w <= 0 || ht <= 0 || std::int64_t(w) * ht > MAX_CONVERT_PIXELS || h.bytesperline < w) {
        error = "a 24-bit PCX of an impossible size (" + std::to_string(w) + " x " + std::to_string(ht) + ")";
        return false;
    }
    const std::size_t line = std::size_t(h.bytesperline) * 3;
    const std::uint64_t wanted = std::uint64_t(line) * std::uint64_t(ht);
    // A cheap bound from the file size alone, before any data is walked: 320 x 200 wants 960 x 200
    // = 192000 bytes, which takes at least 6096 bytes of run-length data (3048 runs of 63).
    if (wanted > most_coded(f.size() - 128)) {
        error = "the picture data ends early";
        return false;
    }
    if (!codes_at_least(f, 128, f.size(), wanted, error)) return false;
    out.width = w;
    out.height = ht;
    out.rgb.assign(std::size_t(w) * std::size_t(ht) * 3, 0);
    std::vector<std::uint8_t> row(line);
    std::size_t p = 128, n = 0;
    int y = 0;
    // Gathers one decoded line into pixels. With bytesperline 322, the pixel at x = 5 takes
    // row[5], row[327] and row[649].
    auto flush = [&] {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(c)] =
                    row[std::size_t(c) * std::size_t(h.bytesperline) + std::size_t(x)];
        n = 0;
        ++y;
    };
    while (y < ht) {
        if (p >= f.size()) {
            error = "the picture data ends early";
            return false;
        }
        std::uint8_t k = f[p++], v = k;
        std::size_t count = 1;
        if (k >= 192) {
            if (p >= f.size()) {
                error = "the picture data ends inside a run";
                return false;
            }
            count = k - 192u;
            v = f[p++];
        }
        // Only n decides where a line ends, so a run may cross from one plane or line into the
        // next. What a run codes past the last line is dropped, and a code of 192 repeats its
        // value zero times.
        while (count-- > 0 && y < ht) {
            row[n++] = v;
            if (n == line) flush();
        }
    }
    return true;
}

}  // namespace

bool rgb_of_pcx(const std::vector<std::uint8_t>& f, RgbPicture& out, std::string& error) {
    Header h;
    if (!parse_header(f, h) || h.id != 10) {
        error = "not a PCX file";
        return false;
    }
    if (h.bpp == 8 && h.planes == 3) return rgb_of_planes(f, h, out, error);
    if (h.bpp != 8 || h.planes != 1) {
        error = "a PCX of " + std::to_string(h.bpp) + " bits in " + std::to_string(h.planes) +
                " planes (8 bits in one plane, or 24 bits in three, can be read)";
        return false;
    }
    if (std::int64_t(h.xend - h.xstart + 1) * (h.yend - h.ystart + 1) > MAX_CONVERT_PIXELS) {
        error = "more pixels than a picture to convert may have";
        return false;
    }
    Picture p;
    if (!decode_pcx(f, p, error)) return false;
    out.width = p.width;
    out.height = p.height;
    out.rgb.resize(p.pixels.size() * 3);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) out.rgb[3 * i + c] = p.palette[std::size_t(p.pixels[i]) * 3 + c];
    return true;
}

bool engine_pcx_from_pcx(const std::vector<std::uint8_t>& f, std::vector<std::uint8_t>& out, std::string& error) {
    if (engine_problems(f).empty()) {
        out = f;
        return true;
    }
    RgbPicture rgb;
    if (!rgb_of_pcx(f, rgb, error)) return false;
    out = engine_pcx(rgb, true);
    return true;
}

}  // namespace pictures
