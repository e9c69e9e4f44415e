// The picture in a terminal as real pixels: sixels or the kitty graphics
// protocol. Sixels are written from the picture's own indices and palette
// (every pixel exactly its colour, each pixel a block of whole terminal
// pixels), or by chafa where the terminal has fewer than 256 colour
// registers. For kitty the 320 x 200 picture is made sharp at the size of
// its cells (whole-pixel blocks, then one smooth step, at 4:3). After
// the first picture only the rectangle of cells that changed is sent: as a
// sixel image of those cells, or as an edit of the kitty image's pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/display/terminal/terminal_query.h"

// Sixels for a terminal with this many colour registers (0: not told, taken
// as enough): from the picture's indices, or quantised by chafa (where built with it).
bool sixels_available(int registers = 0);

class TerminalPicture {
public:
    // `edits`: kitty's images can be edited in part (else each changed
    // picture is sent whole).
    explicit TerminalPicture(PixelProtocol protocol, bool edits = true, int sixel_registers = 0);
    ~TerminalPicture();
    TerminalPicture(const TerminalPicture&) = delete;
    TerminalPicture& operator=(const TerminalPicture&) = delete;

    // Escape sequences that draw `rgb` (320 x 200, 0xRRGGBB) into the cells
    // from (left, top), 0-based, `cols` x `rows` of them, each cell_w x
    // cell_h pixels. `index` and `palette` (320 x 200 indices, 256 x 3
    // bytes), where given, are the same picture: sixels are written from them.
    std::string draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, int cell_w, int cell_h,
                     const std::uint8_t* index = nullptr, const std::uint8_t* palette = nullptr);
    // The screen was cleared: the next picture is sent whole.
    void forget();
    // What removes the picture from the terminal's memory (kitty keeps its
    // images until told).
    static const char* remove_sequence(PixelProtocol protocol);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
