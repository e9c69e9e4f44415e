#include "tools/icon_region.h"

#include <charconv>

namespace pictures {

namespace {

// One decimal number of `text` from `at`, up to `stop` (or the end when
// `stop` is 0); numbers too large for an int are refused, not wrapped.
bool number(const std::string& text, std::size_t& at, char stop, int& value) {
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    if (first == last || *first < '0' || *first > '9') return false;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc()) return false;
    at = std::size_t(end - text.data());
    if (stop == 0) return at == text.size();
    if (at >= text.size() || text[at] != stop) return false;
    ++at;
    return true;
}

}  // namespace

bool parse_region(const std::string& text, IconRegion& region) {
    int x = 0, y = 0, w = 0;
    std::size_t at = 0;
    if (!number(text, at, ',', x) || !number(text, at, ',', y) || !number(text, at, 0, w)) return false;
    // Each bound on its own, so no sum can wrap: the width first, then
    // where the square starts against what is left of the frame.
    if (w < 12 || w > 320) return false;
    const IconRegion r{x, y, w};
    if (x > 320 - w || y > 200 - r.h()) return false;
    region = r;
    return true;
}

Picture icon_of(const Picture& frame, const IconRegion& region) {
    Picture icon = blank(256, 256);
    icon.palette = frame.palette;
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            icon.at(u, v) = frame.at(region.x + u * region.w / 256, region.y + v * region.h() / 256);
    return icon;
}

}  // namespace pictures
