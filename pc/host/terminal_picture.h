// The picture in a terminal through chafa: real pixels (the kitty graphics
// protocol or sixels) or Unicode sextants or quadrants, in the colours the
// terminal can show. The 320 x 200 picture is first made sharp at the size
// chafa draws (whole-pixel blocks, then one smooth step, at 4:3), so chafa
// draws it without scaling again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/terminal_colours.h"

enum class TerminalMode { Auto, Pixels, Sextants, Quadrants, HalfBlocks };
enum class PixelProtocol { None, Kitty, Sixels };

// What the terminal answers, on a terminal in raw mode within `timeout_ms`:
// a kitty graphics query, its cell size in pixels (CSI 16 t), and the device
// attributes, which every terminal answers last.
struct TerminalAbilities {
    PixelProtocol protocol = PixelProtocol::None;
    int cell_w = 0, cell_h = 0;  // 0: not told
};
TerminalAbilities query_terminal(int in_fd, int out_fd, int timeout_ms);
bool chafa_available();  // built with chafa

class TerminalPicture {
public:
    TerminalPicture(TerminalMode mode, PixelProtocol protocol, ColourDepth depth);
    ~TerminalPicture();
    TerminalPicture(const TerminalPicture&) = delete;
    TerminalPicture& operator=(const TerminalPicture&) = delete;

    // Escape sequences that draw `rgb` (320 x 200, 0xRRGGBB) into the cells
    // from (left, top), 0-based, `cols` x `rows` of them, each cell_w x
    // cell_h pixels (pixel modes only).
    std::string draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, int cell_w, int cell_h);
    // The screen was cleared: the next picture is sent whole.
    void forget();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
