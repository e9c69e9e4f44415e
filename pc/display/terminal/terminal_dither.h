// Ordered dithering for terminals with a poor palette (256 or 16 colours):
// each colour becomes a plan of sixteen palette entries whose mean is that
// colour, and a part of the picture shows the plan's entry its place in a
// 4 x 4 threshold pattern picks. The pattern is fixed to the place, so a
// picture that stays stays, and nothing crawls from one picture to the next;
// a navy sky is navy made of blue and black, not the nearest grey.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/display/terminal/terminal_colours.h"

class OrderedDither {
public:
    explicit OrderedDither(ColourDepth depth) : depth_(depth) {}
    // The palette entry (a colour code at this depth) that shows `rgb`
    // (0xRRGGBB) at part (x, y) of the picture.
    int code(std::uint32_t rgb, int x, int y);

private:
    using Plan = std::array<std::uint8_t, 16>;
    const Plan& plan(std::uint32_t rgb);
    ColourDepth depth_;
    // Plans by the colour's top six bits a channel, made when first needed.
    std::vector<Plan> plans_;
    std::vector<bool> known_;
};
