/*
 * Builds the picture from the palette and the index bytes, then lays the pointer over it; a frame
 * in another mode is only blanked and gets no pointer.
 */
#include "pc/display/frame_rgb.h"

#include <cstring>

#include "pc/display/pointer.h"

void frame_to_rgb(const Frame& f, std::uint32_t* dest, int pitch, PixelFormat format, bool dim) {
    const std::uint32_t alpha = format == PixelFormat::Rgb ? 0 : 0xFF000000u;
    if (f.mode != 0x13) {
        for (int y = 0; y < Frame::H; ++y)
            for (int x = 0; x < Frame::W; ++x) dest[y * pitch + x] = alpha;
        return;
    }
    // The palette as words once, then one look-up a pixel.
    std::uint32_t words[256];
    for (int i = 0; i < 256; ++i) {
        std::uint32_t r = f.rgb[std::size_t(i) * 3], g = f.rgb[std::size_t(i) * 3 + 1],
                      b = f.rgb[std::size_t(i) * 3 + 2];
        // Shifted before packing, so no channel's low bits spill into its neighbour: 255 becomes
        // 63.
        if (dim) r >>= 2, g >>= 2, b >>= 2;
        words[i] = alpha | (format == PixelFormat::RgbaBytes ? b << 16 | g << 8 | r : r << 16 | g << 8 | b);
    }
    for (int y = 0; y < Frame::H; ++y) {
        const std::uint8_t* row = &f.index[std::size_t(y) * Frame::W];
        std::uint32_t* out = dest + std::size_t(y) * std::size_t(pitch);
        for (int x = 0; x < Frame::W; ++x) out[x] = words[row[x]];
    }
    // Last, or the pixels would cover it; it bypasses the word table, so it is given alpha and dim
    // itself.
    if (f.pointer_visible) draw_pointer(dest, pitch, f.pointer_x, f.pointer_y, alpha, dim);
}
