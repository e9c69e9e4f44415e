#include "pc/record/gif_lzw.h"

#include <algorithm>

GifLzw::GifLzw()
    : slots_(TABLE), run_length_(MAX_CODE + 1), run_pixel_(MAX_CODE + 1), run_code_(256), longest_run_(256) {
    filled_.reserve(MAX_CODE + 1);
}

void GifLzw::clear_table() {
    // Only the slots filled since the last clear are emptied: most images
    // fill a few hundred of the table's 65,536.
    for (const std::uint32_t slot : filled_) slots_[slot] = 0;
    filled_.clear();
    next_code_ = end_ + 1;
    bits_ = code_size_ + 1;
    for (int v = 0; v < clear_; ++v) {
        run_length_[std::size_t(v)] = 1;  // each pixel alone is its run of one
        run_pixel_[std::size_t(v)] = std::uint8_t(v);
        run_code_[std::size_t(v)].assign(2, std::uint16_t(v));
        longest_run_[std::size_t(v)] = 1;
    }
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
    accumulator_ |= std::uint64_t(code) << accumulated_;
    accumulated_ += bits_;
    if (accumulated_ >= 32) {  // four bytes at a time, low bits first
        const std::uint8_t four[4] = {std::uint8_t(accumulator_), std::uint8_t(accumulator_ >> 8),
                                      std::uint8_t(accumulator_ >> 16), std::uint8_t(accumulator_ >> 24)};
        bytes_.insert(bytes_.end(), four, four + 4);
        accumulator_ >>= 32;
        accumulated_ -= 32;
    }
    // Wider codes once the next code needs them (as the decoder reads them).
    if (next_code_ >= (1 << bits_) && bits_ < 12) ++bits_;
}

void GifLzw::put(const std::uint8_t* pixels, int count) {
    int i = 0;
    if (current_ < 0 && count > 0) current_ = pixels[i++];
    while (i < count) {
        if (run_length_[std::size_t(current_)] && pixels[i] == run_pixel_[std::size_t(current_)]) {
            i = run_on(pixels, count, i);
            continue;
        }
        const std::uint32_t key = std::uint32_t(current_) << 8 | pixels[i];  // 20 bits
        // The pixel over the top of the prefix's 12 bits: a shift and an
        // exclusive or, on the chain from one pixel to the next.
        std::uint32_t slot = (std::uint32_t(pixels[i]) << (TABLE_BITS - 8) ^ std::uint32_t(current_)) & (TABLE - 1);
        std::uint32_t found;
        while ((found = slots_[slot]) != 0 && (found & 0xFFFFF) != key) slot = (slot + 1) & (TABLE - 1);
        if (found != 0) {
            current_ = int(found >> 20);  // the string goes on
            ++i;
            continue;
        }
        output(current_);
        if (next_code_ >= MAX_CODE) {
            // The table is full: start again, as the decoder will.
            output(clear_);
            clear_table();
        } else {
            run_length_[std::size_t(next_code_)] = 0;  // a string that ends in another pixel is no run
            slots_[slot] = std::uint32_t(next_code_++) << 20 | key;
            filled_.push_back(slot);
        }
        current_ = pixels[i++];
    }
}

// The string so far is a run of pixel v, and pixels[i] is v again: the run
// goes on as far as the table has runs of v, then (as the pixel by pixel
// coding would) its code goes out, the run one longer becomes a new code,
// and a run begins again with v alone; until the pixels are not v.
int GifLzw::run_on(const std::uint8_t* pixels, int count, int i) {
    const std::uint8_t v = pixels[i];
    int left = 0;  // the pixels of v from i on
    while (i + left < count && pixels[i + left] == v) ++left;
    int length = run_length_[std::size_t(current_)];
    std::vector<std::uint16_t>& codes = run_code_[v];
    while (left > 0) {
        const int further = std::min(longest_run_[v] - length, left);
        length += further;
        left -= further;
        i += further;
        if (left == 0) break;
        // One more v, and the run one longer is not in the table.
        output(codes[std::size_t(length)]);
        if (next_code_ >= MAX_CODE) {
            output(clear_);
            clear_table();
        } else {
            const int code = next_code_++;
            if (codes.size() < std::size_t(length) + 2) codes.resize(std::size_t(length) + 2);
            codes[std::size_t(length) + 1] = std::uint16_t(code);
            longest_run_[v] = length + 1;
            run_length_[std::size_t(code)] = std::uint16_t(length + 1);
            run_pixel_[std::size_t(code)] = v;
        }
        length = 1;  // v alone
        --left;
        ++i;
    }
    current_ = codes[std::size_t(length)];
    return i;
}

const std::vector<std::uint8_t>& GifLzw::finish() {
    if (current_ >= 0) output(current_);
    output(end_);
    for (; accumulated_ > 0; accumulated_ -= 8, accumulator_ >>= 8) bytes_.push_back(std::uint8_t(accumulator_));
    accumulator_ = 0;
    accumulated_ = 0;
    blocks_.clear();
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
        blocks_.push_back(std::uint8_t(n));
        blocks_.insert(blocks_.end(), bytes_.begin() + long(at), bytes_.begin() + long(at + n));
    }
    return blocks_;
}
