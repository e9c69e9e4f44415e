// The icon's square of a frame, as `tredici-pictures icon --region` names it.
#pragma once

#include <string>

#include "tools/pcx_codec.h"

namespace pictures {

// A square of the frame as a 4:3 screen shows it: `w` columns and w * 5 / 6
// rows from (x, y). The whole height, 240 columns in the middle, by default.
struct IconRegion {
    int x = 40, y = 0, w = 240;
    int h() const { return w * 5 / 6; }
};

// "X,Y,W" (decimal, nothing else) of a square that lies inside the
// 320 x 200 frame, at least 12 pixels wide; any other text is refused.
bool parse_region(const std::string& text, IconRegion& region);

// The region of a 320 x 200 frame at 256 x 256, nearest pixel.
Picture icon_of(const Picture& frame, const IconRegion& region);

}  // namespace pictures
