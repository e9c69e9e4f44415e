// The LZW coding of a GIF image's pixels (codes of the image's colour table
// size, 2 to 8 bits), in the data sub-blocks the file holds. Strings are found
// with a hash table small enough to clear at every clear code, keyed by
// prefix code and pixel: the coding giflib does, several times faster.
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

    static constexpr int MAX_CODE = 4095, TABLE_BITS = 14, TABLE = 1 << TABLE_BITS;
    int code_size_ = 8, clear_ = 256, end_ = 257;
    // Each slot: the code (12 bits, never 0) above its key, prefix << 8 | pixel (20 bits); 0: empty.
    std::vector<std::uint32_t> slots_;
    int next_code_ = 0, bits_ = 0, current_ = -1;
    std::uint32_t accumulator_ = 0;
    int accumulated_ = 0;
    std::vector<std::uint8_t> bytes_, blocks_;
};
