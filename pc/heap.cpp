#include "pc/heap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

void* Heap::allocate(std::size_t bytes) {
    if (budget_ >= 0 && (long long)in_use_ + (long long)bytes > budget_) return nullptr;
    // Screen-sized blocks start on a page: two windows 16 bytes past a multiple
    // of 4096 apart make the processor stall a copy between them (4K aliasing).
    std::size_t align = bytes >= 4096 ? 4096 : alignof(std::max_align_t);
    std::size_t size = (std::max<std::size_t>(bytes, 1) + align - 1) / align * align;
    void* p = std::aligned_alloc(align, size);
    if (!p) return nullptr;
    std::memset(p, 0, size);  // zeroed, so that a run never depends on what the host left in memory
    blocks_[p] = bytes;
    in_use_ += bytes;
    return p;
}

void Heap::release(void* block) {
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return;  // not ours, or already freed: ignore
    in_use_ -= it->second;
    blocks_.erase(it);
    std::free(block);
}

void Heap::release_all() {
    for (auto& [p, n] : blocks_) std::free(p);
    blocks_.clear();
    in_use_ = 0;
}
