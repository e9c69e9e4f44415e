// The mouse driver's pointer, drawn by the hosts over the scanout: an arrow
// with its tip at the pointer's pixel, white with a black edge.
#pragma once

#include <cstdint>

// Draws into a 320 x 200 buffer of 0xRRGGBB pixels.
void draw_pointer(std::uint32_t* pixels, int x, int y);
