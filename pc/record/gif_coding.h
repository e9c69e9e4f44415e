// GIF images coded on threads of their own while the PC goes on: each
// image's pixels go in, and its coded blocks come out in the order they went
// in, for the one thread that writes the file. Where the machine has a
// single core, the coding is done at once instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class GifCoding {
public:
    GifCoding();
    ~GifCoding();
    GifCoding(const GifCoding&) = delete;
    GifCoding& operator=(const GifCoding&) = delete;

    // An image of `width`-pixel rows, all its pixels in `pixels`, each below 1 << code_size.
    std::future<std::vector<std::uint8_t>> code(std::vector<std::uint8_t> pixels, int width, int code_size = 8);
    // How many images may be on their way at once.
    std::size_t capacity() const { return workers_.empty() ? 1 : workers_.size() * 2; }

private:
    struct Job {
        std::vector<std::uint8_t> pixels;
        int width;
        int code_size;
        std::promise<std::vector<std::uint8_t>> done;
    };
    static std::vector<std::uint8_t> code_now(const std::vector<std::uint8_t>& pixels, int width, int code_size);
    void work();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
};
