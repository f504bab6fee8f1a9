/*
 * Hands out zeroed blocks against a byte limit, recording each requested size so that freeing
 * returns exactly what was charged.
 */
#include "machine/heap.h"

#include <cstdlib>

#include "machine/machine.h"

void* heap_alloc(size_t n) {
    Heap& h = mach().heap;
    h.allocations++;
    // The min stops the subtraction wrapping when the limit is below what is in use.
    bool refused = n > h.limit - std::min(h.used, h.limit);
    // Starting from 2, two requests pass this test, then each later one is refused while it stays
    // 0.
    if (h.fail_after == 0) refused = true;
    if (h.fail_after > 0) h.fail_after--;
    if (refused) {
        h.failures++;
        return nullptr;
    }
    void* p = std::calloc(1, n ? n : 1);
    if (!p) {
        h.failures++;
        return nullptr;
    }
    h.blocks[p] = n;
    h.used += n;
    return p;
}

void heap_free(void* p) {
    if (!p) return;
    Heap& h = mach().heap;
    auto it = h.blocks.find(p);
    if (it == h.blocks.end()) return;  // not ours: a program fault the real DOS would also ignore
    h.used -= it->second;
    h.blocks.erase(it);
    std::free(p);
}

void heap_release_all() {
    Heap& h = mach().heap;
    for (auto& [p, n] : h.blocks) std::free(p);
    h.blocks.clear();
    h.used = 0;
}
