// One scanout: what the display showed at the start of a retrace.
#pragma once

#include <array>
#include <cstdint>

struct Frame {
    static constexpr int W = 320, H = 200;
    std::array<std::uint8_t, std::size_t(W) * H> index{};  // pixel bytes after the DAC mask
    std::array<std::uint8_t, std::size_t(256) * 3> rgb{};  // DAC entries scaled to 8 bits
    std::uint64_t number = 0;                              // retraces since boot
    std::uint64_t dot = 0;                                 // time of the retrace, in pixel clocks
    // False for the picture the display held when the program left mode 13h,
    // after the last retrace: it keeps that retrace's number, not its picture.
    bool at_retrace = true;
    // Counts what a display would show (the picture and the pointer): it
    // changes exactly when that changes, so that a display tells a new one
    // from a repeated one without keeping a copy to compare.
    std::uint64_t version = 0;
    // Counts the pictures alone (mode, pixels, palette), for recorders, which
    // draw no pointer: it changes exactly when the picture does.
    std::uint64_t picture_version = 0;
    int mode = 3;                      // 0x13 graphics, 3 text
    bool pointer_visible = false;      // mouse pointer, drawn by hosts
    int pointer_x = 0, pointer_y = 0;  // in screen pixels

    // Whether both are the same picture (the pointer and time aside).
    bool same_picture(const Frame& o) const { return mode == o.mode && index == o.index && rgb == o.rgb; }
    // Whether both have the pointer in the same place, or both none.
    bool same_pointer(const Frame& o) const {
        return pointer_visible == o.pointer_visible && pointer_x == o.pointer_x && pointer_y == o.pointer_y;
    }

    // Colour of the pixel at (x, y), 8-bit components.
    const std::uint8_t* colour(int x, int y) const {
        return &rgb[std::size_t(index[std::size_t(y) * W + std::size_t(x)]) * 3];
    }
};

// 6-bit DAC component to 8 bits, rounded.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) { return std::uint8_t((v * 255 + 31) / 63); }
