/*
 * Codes pixels as GIF LZW. begin() starts an image, put() may follow any number of times, and
 * finish() closes the bit stream and cuts it into blocks. The string matched so far stays in
 * current_ between calls, so it can run on from one row to the next.
 */
#include "pc/record/gif_lzw.h"

#include <algorithm>

GifLzw::GifLzw() : slots_(TABLE) {}

void GifLzw::clear_table() {
    std::fill(slots_.begin(), slots_.end(), 0u);
    next_code_ = end_ + 1;
    bits_ = code_size_ + 1;
}

void GifLzw::begin(int code_size) {
    code_size_ = std::clamp(code_size, 2, 8);
    // Code size 2 gives clear 4, end 5, first free code 6 and codes of 3 bits.
    clear_ = 1 << code_size_;
    end_ = clear_ + 1;
    bytes_.clear();
    accumulator_ = 0;
    accumulated_ = 0;
    current_ = -1;
    clear_table();
    output(clear_);
}

void GifLzw::output(int code) {
    accumulator_ |= std::uint32_t(code) << accumulated_;
    accumulated_ += bits_;
    while (accumulated_ >= 8) {
        bytes_.push_back(std::uint8_t(accumulator_));
        accumulator_ >>= 8;
        accumulated_ -= 8;
    }
    // Wider codes once the next code needs them (as the decoder reads them).
    if (next_code_ >= (1 << bits_) && bits_ < 12) ++bits_;
}

void GifLzw::put(const std::uint8_t* pixels, int count) {
    int i = 0;
    if (current_ < 0 && count > 0) current_ = pixels[i++];
    for (; i < count; ++i) {
        // The key is the string's code (12 bits) and the next pixel (8). A slot holds the new code
        // above it, and 0 marks an empty slot, since new codes start above end_.
        const std::uint32_t key = std::uint32_t(current_) << 8 | pixels[i];  // 20 bits
        std::uint32_t slot = ((key + 1) * 2654435761u) >> (32 - TABLE_BITS);
        std::uint32_t found;
        while ((found = slots_[slot]) != 0 && (found & 0xFFFFF) != key) slot = (slot + 1) & (TABLE - 1);
        if (found != 0) {
            current_ = int(found >> 20);  // the string goes on
            continue;
        }
        output(current_);
        if (next_code_ >= MAX_CODE) {
            // The table is full: start again, as the decoder will.
            output(clear_);
            // Only after the clear code is out, because that code still has the old width.
            clear_table();
        } else {
            slots_[slot] = std::uint32_t(next_code_++) << 20 | key;
        }
        current_ = pixels[i];
    }
}

const std::vector<std::uint8_t>& GifLzw::finish() {
    if (current_ >= 0) output(current_);
    output(end_);
    // The last bits go out as a byte filled up with zeros.
    if (accumulated_ > 0) bytes_.push_back(std::uint8_t(accumulator_));
    accumulator_ = 0;
    accumulated_ = 0;
    blocks_.clear();
    // A block holds at most 255 bytes after its length byte: 600 bytes make 255, 255 and 90. The
    // empty block that ends GIF image data is not added here.
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
        blocks_.push_back(std::uint8_t(n));
        blocks_.insert(blocks_.end(), bytes_.begin() + long(at), bytes_.begin() + long(at + n));
    }
    return blocks_;
}
