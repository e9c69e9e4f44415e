/*
 * Wraps the LZW coder as a job for the coding threads, one job an image.
 */
#include "pc/record/gif_coding.h"

#include <algorithm>
#include <memory>

#include "pc/record/gif_lzw.h"

std::vector<std::uint8_t> GifCoding::code_now(const std::vector<std::uint8_t>& pixels, int width, int code_size) {
    // Each thread keeps one coder and its table from image to image; begin() resets it, and the
    // return copies the blocks out before the next image overwrites them.
    thread_local GifLzw lzw;
    lzw.begin(code_size);
    // width must be above 0, or the loop would not advance.
    for (std::size_t at = 0; at < pixels.size(); at += std::size_t(width))
        lzw.put(&pixels[at], int(std::min<std::size_t>(std::size_t(width), pixels.size() - at)));
    return lzw.finish();
}

std::future<std::vector<std::uint8_t>> GifCoding::code(std::vector<std::uint8_t> pixels, int width, int code_size) {
    // Shared, so that the job stays copyable for std::function without copying the pixels.
    auto image = std::make_shared<std::vector<std::uint8_t>>(std::move(pixels));
    return threads_.run([image, width, code_size] { return code_now(*image, width, code_size); });
}
