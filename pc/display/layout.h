// Where the 320 x 200 picture goes in a window or a terminal: shown at 4:3
// (each pixel 1 wide and 1.2 high), letterboxed.
#pragma once

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The picture in a window of w x h, centred: the largest 4:3 (or, square,
// 16:10) rectangle (smooth); or with whole multiples of window pixels
// (integer): both ways where the shape allows it, else down the rows with
// the width fitted to the shape.
Rect fit_picture(int w, int h, bool integer, bool square = false);

// The window's first size: the largest multiple of 320 x 240 (square:
// 320 x 200) that fits the usable screen, at least 1.
int initial_scale(int screen_w, int screen_h, bool square = false);

// The integer factors of the sharp first step: each picture pixel becomes
// kx x ky before the smooth fit to `dest`.
void sharp_factors(const Rect& dest, int& kx, int& ky);

// The picture in a terminal of cols x rows cells, in text: a grid of two
// square parts a cell, one above the other (a half block; quadrants and
// sextants split each cell further), above a status row: its size in
// those parts and its top-left cell. A terminal reporting an absurd size gets a picture of at
// most a few times 320 x 200, which is all the detail there is.
struct TerminalGrid {
    int cols = 80, rows = 25;  // the terminal, as used
    int pw = 80, ph = 60;      // picture in terminal pixels (ph even)
    int left = 0, top = 0;     // first cell, 0-based
};
// Cells of cell_w x cell_h pixels (as the terminal reports them; 1 x 2, a
// square half cell, where nothing is known) give the picture its shape: 4:3,
// or 16:10 with square pixels.
TerminalGrid terminal_grid(int cols, int rows, int cell_w = 1, int cell_h = 2, bool square = false);
