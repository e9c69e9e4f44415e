// PNG in and out for the picture tool (libpng).
#pragma once

#include <string>

#include "tools/pcx_codec.h"
#include "tools/picture_convert.h"

namespace pictures {
bool png_supported();
// Indexed PNG with the picture's palette.
bool save_png(const std::string& path, const Picture& p, std::string& error);
// An indexed PNG keeps its indices; an RGB one is indexed by its colours
// (at most 256 of them).
bool load_png(const std::string& path, Picture& p, std::string& error);
// Any PNG as truecolour, transparency shown over black.
bool load_png_rgb(const std::string& path, RgbPicture& p, std::string& error);
}  // namespace pictures
