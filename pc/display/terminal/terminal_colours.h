// Colours a terminal can show: 24-bit where it has them, else the nearest of
// the xterm 256-colour palette (its 6 x 6 x 6 cube and grey ramp), else the
// nearest of the 16 standard colours, nearest as the eye sees it (OKLab).
#pragma once

#include <cstdint>
#include <string>

enum class ColourDepth { True, C256, C16 };

// What the terminal has: COLORTERM, terminfo's RGB flag, tmux (which takes
// 24-bit colour whatever is outside it), the terminal's own answer
// (`answered_direct`: it kept a direct colour when asked), then terminfo's colours.
ColourDepth detect_colour_depth(bool answered_direct = false);

int nearest_256(std::uint32_t rgb);  // 0xRRGGBB to 16-255
int nearest_16(std::uint32_t rgb);   // 0xRRGGBB to 0-15
// The colour (0xRRGGBB) xterm shows for palette entry 0-255.
std::uint32_t terminal_palette_rgb(int index);

// The colour as the terminal gets it at this depth: comparable codes, so
// that two colours that show the same need no new escape sequence.
std::uint32_t colour_code(ColourDepth depth, std::uint32_t rgb);
// The escape sequence that sets it as the foreground or background.
void append_sgr(std::string& out, ColourDepth depth, bool foreground, std::uint32_t code);
