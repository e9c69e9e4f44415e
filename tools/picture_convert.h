// Any picture to the one kind of PCX the engine reads as it stands (8 bits,
// one plane, 320 x 200 when fitted): the road the page and the picture tool
// share, so that both make the same file of the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rgb_picture.h"

namespace pictures {

// The most pixels a picture to convert may have (a 48-megapixel photo).
constexpr std::int64_t MAX_CONVERT_PIXELS = 48LL * 1000 * 1000;

// Fitted to the screen when `fit`, reduced to 256 colours, coded as PCX.
std::vector<std::uint8_t> engine_pcx(const RgbPicture& in, bool fit);

// A PCX of 8 bits in one plane (with its palette) or 24 bits in three, as
// truecolour; false with the reason for any other.
bool rgb_of_pcx(const std::vector<std::uint8_t>& file, RgbPicture& out, std::string& error);

// A PCX the engine shows as it stands is kept byte for byte; any other PCX
// it can read is fitted and reduced.
bool engine_pcx_from_pcx(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace pictures
