#include "pc/record/gif_coding.h"

#include <algorithm>

#include "pc/record/gif_lzw.h"

GifCoding::GifCoding() {
    unsigned cores = std::thread::hardware_concurrency();
    // One core is the PC's; the rest, up to four, code.
    unsigned n = cores > 1 ? std::min(cores - 1, 4u) : 0;
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

GifCoding::~GifCoding() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

std::vector<std::uint8_t> GifCoding::code_now(const std::vector<std::uint8_t>& pixels, int width, int code_size) {
    thread_local GifLzw lzw;
    lzw.begin(code_size);
    for (std::size_t at = 0; at < pixels.size(); at += std::size_t(width))
        lzw.put(&pixels[at], int(std::min<std::size_t>(std::size_t(width), pixels.size() - at)));
    return lzw.finish();
}

std::future<std::vector<std::uint8_t>> GifCoding::code(std::vector<std::uint8_t> pixels, int width, int code_size) {
    if (workers_.empty()) {
        std::promise<std::vector<std::uint8_t>> done;
        done.set_value(code_now(pixels, width, code_size));
        return done.get_future();
    }
    Job job{std::move(pixels), width, code_size, {}};
    auto result = job.done.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return result;
}

void GifCoding::work() {
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing waits
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job.done.set_value(code_now(job.pixels, job.width, job.code_size));
    }
}
