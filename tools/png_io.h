// PNG in and out for the picture tool (libpng).
#pragma once

#include <string>

#include "tools/pcx_codec.h"

namespace pictures {
bool png_supported();
// Indexed PNG with the picture's palette.
bool save_png(const std::string& path, const Picture& p, std::string& error);
// An indexed PNG keeps its indices; an RGB one is indexed by its colours
// (at most 256 of them).
bool load_png(const std::string& path, Picture& p, std::string& error);
}  // namespace pictures
