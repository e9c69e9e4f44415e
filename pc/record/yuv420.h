// RGB to the 4:2:0 YUV that browsers play, exactly: BT.709, limited range
// (Y 16-235, U and V 16-240), each pixel's Y its own and each 2 x 2 block's
// U and V those of the block's mean colour, rounded to the nearest. A
// general-purpose scaler's chroma filter reaches past the block and blurs
// the colour at the edges of the picture's whole-pixel blocks; this does not.
#pragma once

#include <cstdint>

// `rgb`: w x h pixels of R, G, B bytes, rows packed; w and h even. The
// planes: Y (w x h), U and V (w/2 x h/2), each with its stride in bytes.
void rgb_to_yuv420_bt709(const std::uint8_t* rgb, int w, int h, std::uint8_t* const planes[3], const int strides[3]);

// The same, byte for byte, straight from a 320 x 200 picture of palette
// indices enlarged to w x h (the pixel at (x, y) is index (y * 200 / h) *
// 320 + x * 320 / w) and its 256 colours (R, G, B bytes): each colour's
// light and colour differences worked out once, not once a pixel.
void indexed_to_yuv420_bt709(const std::uint8_t* index, const std::uint8_t* palette, int w, int h,
                             std::uint8_t* const planes[3], const int strides[3]);
