// Reduces a truecolour picture to a palette of at most 256 colours, the same
// way wherever it runs (the picture tool, the page): integer arithmetic and
// plain doubles only, so every build gives the same bytes.
#pragma once

#include "tools/pcx_codec.h"
#include "tools/rgb_picture.h"

namespace pictures {

// A picture of 256 colours or fewer keeps them exactly, in the order they
// first appear. Otherwise the colours are cut into 256 boxes of least
// variance (Wu's method on a 32-level histogram), each box's mean becomes an
// entry, rounded to what the VGA's 6-bit DAC shows, and each pixel takes the
// nearest entry.
Picture quantise(const RgbPicture& in);

}  // namespace pictures
