// What the terminal can do, asked once at the start: real pixels (kitty's
// graphics, and whether its images can be edited in part, or sixels), its
// cell size, and kitty's keyboard protocol.
#pragma once

#include <string>

enum class PixelProtocol { None, Kitty, Sixels };

// A cell's size in pixels is believed only below this, whoever tells it.
constexpr int MAX_CELL = 1000;

struct TerminalAbilities {
    PixelProtocol protocol = PixelProtocol::None;
    int cell_w = 0, cell_h = 0;  // 0: not told
    bool kitty_keys = false;
    bool kitty_edits = false;    // kitty graphics whose pixels can be edited in part
    int sixel_registers = 0;     // colour registers for sixels (0: not told)
    bool direct_colour = false;  // it kept a 24-bit colour when asked (DECRQSS)
    // Everything read while asking, answers and anything typed meanwhile,
    // for the keys to read (they eat the answers); and whether the answers
    // were all in by the deadline (the device attributes came).
    std::string read;
    bool answered = false;
};

// What the terminal answers, on a terminal in raw mode, within `timeout_ms`
// however it keeps sending: a kitty graphics query, its cell size in pixels
// (CSI 16 t), kitty's keyboard protocol (CSI ? u), the sixels' colour
// registers (CSI ? 1 ; 1 ; 0 S), whether it keeps a 24-bit colour (DECRQSS),
// and the device
// attributes, which every terminal answers last.
TerminalAbilities query_terminal(int in_fd, int out_fd, int timeout_ms);
