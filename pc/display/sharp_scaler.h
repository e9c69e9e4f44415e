// The window's sharp scaling done on the CPU, for renderers that have no GPU
// behind them: each picture pixel becomes a block of kx x ky (the largest
// whole multiples that fit), then one linear step fits the blocks to the
// rectangle, as the GPU path draws it. A pair of source pixels and a weight
// is computed once per column and per row.
#pragma once

#include <cstdint>
#include <vector>

class SharpScaler {
public:
    // The rectangle the picture fills, in window pixels.
    void resize(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }
    // `src`: 320 x 200 pixels 0xRRGGBB. `dst`: h rows of `pitch` pixels;
    // each pixel written as 0xFFRRGGBB.
    void scale(const std::uint32_t* src, std::uint32_t* dst, int pitch);

private:
    struct Tap {
        std::uint16_t a, b;  // the two source pixels (columns or rows)
        std::uint16_t wb;    // the weight of b, 0 to 256
    };
    static std::vector<Tap> taps(int source, int dest);
    std::vector<Tap> cols_, rows_;
    std::vector<std::uint32_t> across_;  // each source row scaled across: 200 x w
    int w_ = 0, h_ = 0;
};
