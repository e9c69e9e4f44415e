// The CRT look (--look=crt): scanlines that follow the picture's 200 rows at
// any size, an aperture grille of red, green and blue columns every three
// pixels, and a little bloom (bright colours fill the gaps between lines).
// A pass over a picture already scaled sharp, on the CPU: cheap enough for
// every frame of a window (16-bit arithmetic the compiler vectorises), and
// the same in screenshots, PNG frames and video.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/frame.h"

class CrtLook {
public:
    enum class Layout {
        Xrgb32,  // 32-bit 0xXXRRGGBB words (the window's, a texture's); X is left undefined
        Rgb24    // the bytes R, G, B (a PNG's row, a video frame)
    };
    // The picture's size in pixels: its 200 rows and 320 columns spread over w x h.
    void resize(int w, int h, Layout layout);
    // Whether there is room to draw it: at least 2 pixels a row (below that,
    // the picture stays sharp). The grille needs 3 pixels a column.
    bool active() const { return active_; }
    // `pixels`: h rows, `pitch` bytes apart. Sixteen bytes at a time where
    // the CPU has SSE2; apply_portable is the same, a byte at a time.
    void apply(std::uint8_t* pixels, std::ptrdiff_t pitch) const;
    void apply_portable(std::uint8_t* pixels, std::ptrdiff_t pitch) const;

private:
    struct Row {
        std::uint16_t beam, bloom;  // 128 is 1: the colour's own weight, and that of its square
    };
    std::vector<Row> rows_;
    std::vector<std::uint16_t> mask_;  // per byte of a row, 128 is 1
    int w_ = 0, h_ = 0, bytes_ = 0;
    bool active_ = false;
};

// The frame enlarged to width x height (nearest pixel) in the CRT look, as
// RGB bytes: what screenshots and recordings hold.
std::vector<std::uint8_t> crt_rgb(const Frame& frame, int width, int height);
