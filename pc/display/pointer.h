// The mouse driver's pointer, drawn by the hosts over the scanout: an arrow
// with its tip at the pointer's pixel, white with a black edge.
#pragma once

#include <cstdint>

// Draws into a 320 x 200 picture of 32-bit pixels, rows `pitch` apart;
// `alpha` goes into every pixel drawn (white and black read the same in any
// byte order), `dim` as the picture under it.
void draw_pointer(std::uint32_t* pixels, int pitch, int x, int y, std::uint32_t alpha = 0, bool dim = false);
