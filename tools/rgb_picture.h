// Truecolour pictures on their way to the engine's 256 colours: what a PNG,
// JPEG or 24-bit PCX holds before it is fitted and reduced.
#pragma once

#include <cstdint>
#include <vector>

namespace pictures {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width x height pixels, three bytes each
};

}  // namespace pictures
