// A frame as the colours a display shows: 320 x 200 pixels, the mouse
// pointer drawn over them, written straight into where they go (a texture,
// the terminal's buffer, the page's RGBA bytes). Outside mode 13h, black.
#pragma once

#include <cstdint>

#include "pc/frame.h"

enum class PixelFormat {
    Rgb,       // 0x00RRGGBB words
    Argb,      // 0xFFRRGGBB words (an ARGB8888 texture)
    RgbaBytes  // the bytes R, G, B, 255 (a canvas's ImageData)
};

// `pitch`: pixels from one row to the next in `dest`. `dim`: a quarter of
// the light (the PC is paused).
void frame_to_rgb(const Frame& frame, std::uint32_t* dest, int pitch, PixelFormat format, bool dim = false);
