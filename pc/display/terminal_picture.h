// The picture in a terminal as real pixels: sixels (encoded by chafa) or the
// kitty graphics protocol. The 320 x 200 picture is first made sharp at the
// size of its cells (whole-pixel blocks, then one smooth step, at 4:3). After
// the first picture only the rectangle of cells that changed is sent: as a
// sixel image of those cells, or as an edit of the kitty image's pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/display/terminal_query.h"

bool sixels_available();  // built with chafa

class TerminalPicture {
public:
    // `edits`: kitty's images can be edited in part (else each changed
    // picture is sent whole).
    explicit TerminalPicture(PixelProtocol protocol, bool edits = true);
    ~TerminalPicture();
    TerminalPicture(const TerminalPicture&) = delete;
    TerminalPicture& operator=(const TerminalPicture&) = delete;

    // Escape sequences that draw `rgb` (320 x 200, 0xRRGGBB) into the cells
    // from (left, top), 0-based, `cols` x `rows` of them, each cell_w x
    // cell_h pixels.
    std::string draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, int cell_w, int cell_h);
    // The screen was cleared: the next picture is sent whole.
    void forget();
    // What removes the picture from the terminal's memory (kitty keeps its
    // images until told).
    static const char* remove_sequence(PixelProtocol protocol);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
