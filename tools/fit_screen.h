// Fits a picture of square pixels to the 320 x 200 screen as it is seen, at
// 4:3 (each screen pixel 5/6 as tall as it is wide): as large as fits, its
// own proportions kept, centred on black. A picture of the screen's own
// shape, 16:10 (320 x 200, 1280 x 800), fills it.
#pragma once

#include "tools/rgb_picture.h"

namespace pictures {

// Each screen pixel is the exact area average of the part of the picture it
// covers (integer weights, the same result in every build).
RgbPicture fit_screen(const RgbPicture& in);

}  // namespace pictures
