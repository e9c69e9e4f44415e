// The picture in terminal cells: half blocks (two colours a cell, one above
// the other), quadrants (2 x 2) or sextants (2 x 3). Each part of a cell
// gets the mean colour of the picture's pixels under it; a cell of quadrants
// or sextants then shows the split of its parts into two colours that is
// closest to them (least squared difference), each colour the mean of its
// parts. With 256 or 16 colours each part is first dithered to a palette
// entry, and a cell's two colours are entries its parts show. Only cells
// that changed since the last picture are sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/display/terminal/terminal_colours.h"
#include "pc/display/terminal/terminal_dither.h"

enum class CellShape { HalfBlocks, Quadrants, Sextants };

class TerminalCells {
public:
    TerminalCells(CellShape shape, ColourDepth depth) : shape_(shape), depth_(depth), dither_(depth) {}

    // Appends to `out` what draws `rgb` (320 x 200, 0xRRGGBB) into `cols` x
    // `rows` cells from (left, top), 0-based.
    void draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, std::string& out);
    // The screen was cleared: the next picture is sent whole.
    void forget() { shown_.clear(); }

    struct Cell {
        std::uint32_t glyph = 0, fg = 0, bg = 0;  // glyph: a code point
        bool operator==(const Cell&) const = default;
    };
    // One cell from its parts' colours (row by row, 2, 4 or 6 of them).
    Cell encode(const std::uint32_t* parts) const;
    // One cell from its parts' palette entries (at 256 or 16 colours).
    Cell encode_codes(const std::uint32_t* codes) const;
    // The cells last drawn, row by row.
    const std::vector<Cell>& shown() const { return shown_; }

private:
    CellShape shape_;
    ColourDepth depth_;
    OrderedDither dither_;
    int cols_ = 0, rows_ = 0;
    std::vector<Cell> shown_;
    std::vector<std::uint32_t> parts_;  // the part grid's mean colours
};
