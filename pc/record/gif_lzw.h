// The LZW coding of a GIF image's pixels (codes of the image's colour table
// size, 2 to 8 bits), in the data sub-blocks the file holds: the coding
// giflib does, several times faster. Strings are found with a hash table
// keyed by prefix code and pixel, except the strings that are one pixel
// over and over, which the recorded pictures are mostly made of (the pixels
// left as they were): for each pixel, the codes of its runs of each length
// are kept in order, so that a run is coded by counting its pixels and
// looking up how far the table already goes.
#pragma once

#include <cstdint>
#include <vector>

class GifLzw {
public:
    GifLzw();
    void begin(int code_size = 8);                    // a new image, its pixels below 1 << code_size
    void put(const std::uint8_t* pixels, int count);  // its pixels, in order
    // The coded image: sub-blocks of at most 255 bytes, each with its length
    // first, without the terminating empty block.
    const std::vector<std::uint8_t>& finish();

private:
    void output(int code);
    void clear_table();
    int run_on(const std::uint8_t* pixels, int count, int i);

    static constexpr int MAX_CODE = 4095, TABLE_BITS = 16, TABLE = 1 << TABLE_BITS;
    int code_size_ = 8, clear_ = 256, end_ = 257;
    // Each slot: the code (12 bits, never 0) above its key, prefix << 8 | pixel (20 bits); 0: empty.
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> filled_;  // the slots filled, to empty at a clear
    // For each code, the length of the run it stands for (0: not a run of
    // one pixel) and that pixel; for each pixel, its runs' codes by length
    // (from 1, the pixel itself) and how long the longest in the table is.
    std::vector<std::uint16_t> run_length_;
    std::vector<std::uint8_t> run_pixel_;
    std::vector<std::vector<std::uint16_t>> run_code_;
    std::vector<int> longest_run_;
    int next_code_ = 0, bits_ = 0, current_ = -1;
    std::uint64_t accumulator_ = 0;
    int accumulated_ = 0;
    std::vector<std::uint8_t> bytes_, blocks_;
};
