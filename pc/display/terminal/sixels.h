// Sixels written straight from a picture's colour indices: a colour
// register for each palette entry the image uses, so every pixel is exactly
// its colour, and run-length coded bands of six rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SixelWriter {
public:
    static constexpr std::uint16_t NONE = 256;  // a pixel left as the screen has it

    // A DCS sixel image of `w` x `h` pixels (row by row, `stride` apart:
    // palette indices, or NONE) onto `out`. `rgb`: 256 entries of 8-bit R, G, B.
    void write(const std::uint16_t* pixels, int w, int h, int stride, const std::uint8_t* rgb, std::string& out);

private:
    std::vector<std::uint8_t> bits_;  // per colour, per column: the band's six rows
    std::vector<int> first_, last_;   // per colour: its columns in the band
    std::vector<std::uint16_t> used_;
};
