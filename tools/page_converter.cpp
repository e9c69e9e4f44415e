// The picture converter as the page calls it: the same code as the picture
// tool's from-png --fit, so that the page and the tool make the same file.
#include <emscripten.h>

#include <string>
#include <vector>

#include "tools/picture_convert.h"

namespace {
std::vector<std::uint8_t> result;
std::string error;
}  // namespace

extern "C" {

// RGBA pixels, w x h: fitted, reduced and coded; the size of the PCX, or -1.
EMSCRIPTEN_KEEPALIVE int convert_rgba(const std::uint8_t* rgba, int w, int h) {
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > pictures::MAX_CONVERT_PIXELS) {
        error = "more pixels than a picture to convert may have";
        return -1;
    }
    pictures::RgbPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 3)};
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
        for (std::size_t c = 0; c < 3; ++c) p.rgb[3 * i + c] = rgba[4 * i + c];
    result = pictures::engine_pcx(p, true);
    return int(result.size());
}

// A PCX file of n bytes: kept when the engine shows it as it stands, else
// converted; the size of the PCX, or -1.
EMSCRIPTEN_KEEPALIVE int convert_pcx(const std::uint8_t* bytes, int n) {
    std::vector<std::uint8_t> file(bytes, bytes + n);
    if (!pictures::engine_pcx_from_pcx(file, result, error)) return -1;
    return int(result.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* convert_result() { return result.data(); }
EMSCRIPTEN_KEEPALIVE const char* convert_error() { return error.c_str(); }
}
