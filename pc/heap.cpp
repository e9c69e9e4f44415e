#include "pc/heap.h"

#include <cstdlib>

void* Heap::allocate(std::size_t bytes) {
    if (budget_ >= 0 && (long long)(in_use_ + bytes) > budget_) return nullptr;
    // Zeroed, so that a run never depends on what the host left in memory.
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) return nullptr;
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
