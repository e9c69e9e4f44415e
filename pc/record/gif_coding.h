// GIF images coded on the coding threads while the PC goes on: each image's
// pixels go in, and its coded blocks come out in the order they went in,
// for the one thread that writes the file.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "pc/record/coding_threads.h"

class GifCoding {
public:
    // An image of `width`-pixel rows, all its pixels in `pixels`, each below 1 << code_size.
    std::future<std::vector<std::uint8_t>> code(std::vector<std::uint8_t> pixels, int width, int code_size = 8);
    // Any job on the same threads (an image made whole there), in the same order.
    std::future<CodingThreads::Bytes> run(std::function<CodingThreads::Bytes()> job) {
        return threads_.run(std::move(job));
    }
    // How many images may be on their way at once.
    std::size_t capacity() const { return threads_.capacity(); }

private:
    static std::vector<std::uint8_t> code_now(const std::vector<std::uint8_t>& pixels, int width, int code_size);

    CodingThreads threads_{2};  // coding a GIF is about three times the program's own work
};
