// The program's heap, with a budget so that an allocation can be made to fail
// exactly where a test (or TREDICI_HEAP) wants it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>

class Heap {
public:
    void reset(long long budget) {
        release_all();
        budget_ = budget;
    }
    void* allocate(std::size_t bytes);
    void release(void* block);
    void set_budget(long long bytes) { budget_ = bytes; }
    std::size_t in_use() const { return in_use_; }

    // It owns its blocks: moved, never copied; a heap assigned to gives its
    // own blocks back first.
    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    Heap(Heap&& o) noexcept { *this = std::move(o); }
    Heap& operator=(Heap&& o) noexcept {
        if (this == &o) return *this;
        release_all();
        budget_ = o.budget_;
        in_use_ = std::exchange(o.in_use_, 0);
        blocks_ = std::move(o.blocks_);
        o.blocks_.clear();
        return *this;
    }
    ~Heap() { release_all(); }

private:
    void release_all();
    long long budget_ = -1;  // -1: no limit
    std::size_t in_use_ = 0;
    std::unordered_map<void*, std::size_t> blocks_;
};
